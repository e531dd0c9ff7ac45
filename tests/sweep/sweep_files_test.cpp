// The sweep's table and JSON as written from rows: varied values as the
// shortest decimals of their floats, text fields quoted and guarded as CSV
// writes them, one line per row, and a result that is no number written as
// none.
#include "sweep/sweep_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "result/verdict.h"
#include "textio/csv.h"

namespace korva {
namespace {

SweepHeader header() {
  SweepHeader h;
  h.jobId = "slb1";
  h.ranges = {{"boxLen2", 2, 2.3, 4}};
  h.variants = 4;
  return h;
}

std::vector<SweepRow> rows() {
  SweepRow ran;
  ran.variant = 3;
  ran.values = {rangeValue(header().ranges[0], 2)};  // 2.1999999999999997
  ran.ok = true;
  ran.selected = 3;
  ran.heatb = NAN;
  ran.warnings = {"slb1.inp line 10: Element 'Cr', always in spec", "-a second"};
  SweepRow stopped;
  stopped.variant = 4;
  stopped.values = {2.3};
  stopped.error = "Input error: slb1.inp line 91: the box\nexceeds the length";
  return {ran, stopped};
}

TEST(SweepFiles, VariedValuesShortestAndTextFieldsAsCsvWritesThem) {
  const std::string csv = sweepCsv(header(), rows());
  const Result<CsvTable> t = readCsv(csv, "slb1-sweep.csv");
  ASSERT_TRUE(t.ok()) << t.error().text();
  ASSERT_EQ(t->rows.size(), 3u);  // a message's line end does not break its row
  const CsvRow& head = t->rows[0];
  const auto at = [&](const CsvRow& r, const char* name) {
    return r.fields.at(static_cast<std::size_t>(csvColumn(head, name)));
  };
  EXPECT_EQ(at(t->rows[1], "boxLen2"), "2.2");
  EXPECT_EQ(at(t->rows[1], "status"), "ok");
  EXPECT_EQ(at(t->rows[1], "heatb"), "nan");
  EXPECT_EQ(at(t->rows[1], "warnings"),
            "slb1.inp line 10: Element 'Cr', always in spec | -a second");
  EXPECT_EQ(at(t->rows[2], "status"), "Input error: slb1.inp line 91: the box exceeds the length");
  EXPECT_NE(csv.find(",ok,\"slb1.inp line 10"), std::string::npos) << csv;

  const nlohmann::json j = nlohmann::json::parse(sweepJson(header(), rows()));
  EXPECT_EQ(j["rows"][0]["values"]["boxLen2"].dump(), "2.2");
  EXPECT_TRUE(j["rows"][0]["heatb"].is_null());
  EXPECT_EQ(j["rows"][0]["selected"]["dold"].dump(), "0.0");
}

// A run whose answer does not hold keeps its numbers under the status "does
// not hold" and the codes of its answer's reasons, each once; a clipped cut
// of another criterion alone leaves the answer holding. The JSON reads back
// to the same rows.
TEST(SweepFiles, ARowWhoseAnswerDoesNotHoldKeepsItsNumbersAndItsAnswersReasons) {
  auto outcome = [](bool holds, std::vector<VerdictReason> reasons) {
    CaseOutcome run;
    run.status = 0;
    run.result.emplace();
    run.result->selected = 3;
    run.result->criteria[2].dnew = 7.06f;
    run.result->verdict = {holds, std::move(reasons)};
    return run;
  };
  const VerdictReason otherClipped{VerdictCode::MixingPastOldEnd, "old end", 1, "", false};
  std::vector<SweepRow> rs = {
      rowOfRun(1, {2},
               outcome(false, {{VerdictCode::MixingPastNewEnd, "new end", 3, "", true},
                               {VerdictCode::NewHeatOutsideGrade, "C", 0, "C", true},
                               {VerdictCode::NewHeatOutsideGrade, "Mn", 0, "Mn", true},
                               otherClipped})),
      rowOfRun(2, {2.1}, outcome(true, {otherClipped}))};
  EXPECT_FALSE(rs[0].holds);
  EXPECT_EQ(rs[0].reasons,
            (std::vector<std::string>{"mixing_past_new_end", "new_heat_outside_grade"}));
  EXPECT_TRUE(rs[1].holds);
  EXPECT_TRUE(rs[1].reasons.empty());

  const std::string csv = sweepCsv(header(), rs);
  const Result<CsvTable> t = readCsv(csv, "slb1-sweep.csv");
  ASSERT_TRUE(t.ok()) << t.error().text();
  const CsvRow& head = t->rows[0];
  // The reader drops empty fields at the end of a row (a spreadsheet's
  // trailing separators): a missing one is empty.
  const auto at = [&](std::size_t r, const char* name) {
    const auto& f = t->rows[r].fields;
    const auto i = static_cast<std::size_t>(csvColumn(head, name));
    return i < f.size() ? f[i] : std::string();
  };
  EXPECT_EQ(at(1, "status"), "does not hold");
  EXPECT_EQ(at(1, "reasons"), "mixing_past_new_end;new_heat_outside_grade");
  EXPECT_EQ(at(1, "dnew"), "7.06");
  EXPECT_EQ(at(2, "status"), "ok");
  EXPECT_EQ(at(2, "reasons"), "");

  SweepHeader h;
  std::vector<SweepRow> back;
  std::string error;
  ASSERT_TRUE(readSweepJson(sweepJson(header(), rs), "slb1-sweep.json", &h, &back, &error))
      << error;
  EXPECT_EQ(sweepCsv(h, back), csv);
}

// Each message keeps its kind through the JSON ("warning_kinds"), so that a
// page drawn from merged shards lists notes apart; a file written before the
// kinds were kept reads as warnings only, and kinds that do not match the
// messages are refused.
TEST(SweepFiles, MessageKindsReadBackFromTheJson) {
  std::vector<SweepRow> rs = rows();
  rs[0].heatb = 1.5f;  // a number, so that the row reads back
  rs[0].kinds = {MessageKind::Note, MessageKind::Warning};
  const nlohmann::json j = nlohmann::json::parse(sweepJson(header(), rs));
  EXPECT_EQ(j["rows"][0]["warning_kinds"], nlohmann::json({"note", "warning"}));
  EXPECT_EQ(j["rows"][1]["warning_kinds"], nlohmann::json::array());
  SweepHeader h;
  std::vector<SweepRow> back;
  std::string error;
  ASSERT_TRUE(readSweepJson(j.dump(), "slb1-sweep.json", &h, &back, &error)) << error;
  EXPECT_TRUE(back[0].isNote(0));
  EXPECT_FALSE(back[0].isNote(1));

  nlohmann::json older = j;
  older["rows"][0].erase("warning_kinds");
  ASSERT_TRUE(readSweepJson(older.dump(), "slb1-sweep.json", &h, &back, &error)) << error;
  EXPECT_FALSE(back[0].isNote(0));
  EXPECT_FALSE(back[0].isNote(1));

  for (const nlohmann::json& kinds :
       {nlohmann::json({"note"}), nlohmann::json({"note", "remark"})}) {
    nlohmann::json broken = j;
    broken["rows"][0]["warning_kinds"] = kinds;
    EXPECT_FALSE(readSweepJson(broken.dump(), "slb1-sweep.json", &h, &back, &error)) << kinds;
    EXPECT_EQ(error.rfind("slb1-sweep.json: not a sweep file of korva: ", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace korva
