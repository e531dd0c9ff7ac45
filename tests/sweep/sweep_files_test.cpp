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
  EXPECT_EQ(at(t->rows[2], "status"),
            "Input error: slb1.inp line 91: the box exceeds the length");
  EXPECT_NE(csv.find(",ok,\"slb1.inp line 10"), std::string::npos) << csv;

  const nlohmann::json j = nlohmann::json::parse(sweepJson(header(), rows()));
  EXPECT_EQ(j["rows"][0]["values"]["boxLen2"].dump(), "2.2");
  EXPECT_TRUE(j["rows"][0]["heatb"].is_null());
  EXPECT_EQ(j["rows"][0]["selected"]["dold"].dump(), "0.0");
}

}  // namespace
}  // namespace korva
