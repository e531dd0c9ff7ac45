// The sweep's table and JSON as written from rows: varied values as the
// shortest decimals of their floats, text fields quoted and guarded as CSV
// writes them, one line per row, and a result that is no number written as
// none.
#include "sweep/sweep_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "result/verdict.h"
#include "support/temp_folder.h"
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

  // Read back as the whole sweep of a grid of these two variants.
  SweepHeader two = header();
  two.ranges = {{"boxLen2", 2, 2.1, 2}};
  two.variants = 2;
  SweepHeader h;
  std::vector<SweepRow> back;
  std::string error;
  ASSERT_TRUE(readSweepJson(sweepJson(two, rs), "slb1-sweep.json", &h, &back, &error)) << error;
  EXPECT_EQ(sweepCsv(h, back), sweepCsv(two, rs));
}

// Shard K of N of a grid of `variants` values of boxLen2 as korva writes it:
// its rows the variants of the shard, each with the grid's value, a result
// and `warning` as its one warning.
SweepHeader shardHeader(std::int64_t k, std::int64_t n, int variants = 4) {
  SweepHeader h;
  h.jobId = "slb1";
  h.ranges = {{"boxLen2", 2, 2.3, variants}};
  h.variants = variants;
  h.shard = Shard{k, n};
  h.deckFingerprint = "00000000000000d1";
  return h;
}

std::vector<SweepRow> shardRows(const SweepHeader& h, const std::string& warning = "a note") {
  Grid g;
  g.ranges = h.ranges;
  std::vector<SweepRow> out;
  for (std::int64_t v : shardVariants(g, h.shard)) {
    SweepRow r;
    r.variant = v;
    r.values = g.values(v);
    r.ok = true;
    r.selected = 3;
    r.criteria[2] = {1.5f, 7.25f, 5.75f, 58.8f};
    r.heatb = static_cast<float>(v);
    r.warnings = {warning};
    out.push_back(r);
  }
  return out;
}

std::string shardText(std::int64_t k, std::int64_t n) {
  const SweepHeader h = shardHeader(k, n);
  return sweepJson(h, shardRows(h));
}

// A shard is read back as korva wrote it, a result that is no number
// included (written as null); each way a shard can differ from what korva
// wrote is refused by its reader with what is wrong, every count, index and
// number range-checked before it is used.
TEST(SweepFiles, AShardIsReadOnlyAsKorvaWroteIt) {
  SweepHeader h = shardHeader(1, 2);
  std::vector<SweepRow> rs = shardRows(h);
  rs[1].heatb = NAN;
  const std::string good = sweepJson(h, rs);
  SweepHeader back;
  std::vector<SweepRow> got;
  std::string error;
  ASSERT_TRUE(readSweepJson(good, "s.json", &back, &got, &error)) << error;
  EXPECT_EQ(sweepJson(back, got), good);
  EXPECT_EQ(back.deckFingerprint, "00000000000000d1");
  EXPECT_EQ(back.korvaVersion, programVersion());

  const std::string row3 = good.substr(good.find("  {\n   \"variant\": 3"));
  struct Case {
    const char* name;
    std::string from, to;  // the edit of the good text
    const char* message;
  };
  const Case cases[] = {
      {"an edited number", "\"tonnes\": 58.8", "\"tonnes\": 85.8",
       "s.json: its rows are not those korva wrote"},
      {"a row of another shard", "\"variant\": 3", "\"variant\": 2",
       "s.json: variant 2 belongs to shard 2, not to shard 1 of 2"},
      {"a row twice", "\"variant\": 3", "\"variant\": 1",
       "s.json: variant 1 where shard 1 of 2 holds variant 3"},
      {"a row missing", "  {\n   \"variant\": 3", "  {\n   \"variant\": 9",
       "variant: not a whole number from 1 to 4"},
      {"a varied value edited", "\"boxLen2\": 2.2", "\"boxLen2\": 2.25",
       "s.json: variant 3 gives boxLen2 2.25, not the grid's 2.2"},
      {"a count of 1e20", "\"count\": 4", "\"count\": 1e20",
       "vary.count: not a whole number from 1 to 10000000"},
      {"a count past int", "\"count\": 4", "\"count\": 4294967300",
       "vary.count: not a whole number from 1 to 10000000"},
      {"a variant of -2^63", "\"variant\": 1", "\"variant\": -9223372036854775808",
       "variant: not a whole number from 1 to 4"},
      {"a variant past 2^64", "\"variant\": 1", "\"variant\": 18446744073709551617",
       "variant: not a whole number from 1 to 4"},
      {"a grid that is not finite", "\"from\": 2.0", "\"from\": 1.7e308",
       "the range of boxLen2 gives a value that is not a finite number"},
      {"variants the grid does not have", "\"variants\": 4", "\"variants\": 5",
       "variants: 5, but its grid has 4"},
      {"a shard past its count", "\"index\": 1", "\"index\": 3",
       "shard.index: not a whole number from 1 to 2"},
      {"a selected criterion of 1e20", "\"criterion\": 3", "\"criterion\": 1e20",
       "selected.criterion: not a whole number from 1 to 5"},
      {"a result past a float", "\"heatb\": 1.0", "\"heatb\": 1e300",
       "heatb: outside the range of a single-precision real"},
      {"another format", "\"format\": 3", "\"format\": 2",
       "written in format 2; this korva reads format 3"},
      {"another resolution", "\"float32\"", "\"float64\"", "of resolution 'float64'"},
      {"no fingerprint of its deck", "\"deck_fingerprint\"", "\"deck\"", "deck_fingerprint"},
      {"no fingerprint of its rows", "\"rows_fingerprint\"", "\"rows_print\"",
       "'rows_print' after the rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = good;
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    error.clear();
    EXPECT_FALSE(readSweepJson(text, "s.json", &back, &got, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // A row cut out: the shard holds one row fewer than its share.
  std::string cut = good;
  cut.replace(cut.find(row3) - 2, row3.find("\n  }") + 5 + 2, "");
  ASSERT_TRUE(nlohmann::json::accept(cut)) << cut;
  EXPECT_FALSE(readSweepJson(cut, "s.json", &back, &got, &error));
  EXPECT_NE(error.find("s.json: holds 1 rows; shard 1 of 2 of its 4 variants holds 2"),
            std::string::npos)
      << error;
}

// The level of the grids: no key at the base model, so that its files stay
// as they were; above it "grid_resolution", read back and held to 2 to the
// finest level.
TEST(SweepFiles, TheLevelOfTheGridsIsWrittenAboveTheBaseModelAndReadBack) {
  SweepHeader h = shardHeader(1, 2);
  EXPECT_EQ(sweepJson(h, shardRows(h)).find("grid_resolution"), std::string::npos);
  EXPECT_EQ(sweepHeaderLine(h).find("grid_resolution"), std::string::npos);
  h.gridResolution = 2;
  const std::string good = sweepJson(h, shardRows(h));
  ASSERT_NE(good.find("\"grid_resolution\": 2"), std::string::npos);
  SweepHeader back;
  std::vector<SweepRow> got;
  std::string error;
  ASSERT_TRUE(readSweepJson(good, "s.json", &back, &got, &error)) << error;
  EXPECT_EQ(back.gridResolution, 2);
  ASSERT_TRUE(readSweepHeaderLine(sweepHeaderLine(h), &back, &error)) << error;
  EXPECT_EQ(back.gridResolution, 2);
  for (const char* level : {"1", "65", "2.5"}) {
    SCOPED_TRACE(level);
    std::string text = good;
    text.replace(text.find("\"grid_resolution\": 2"), 20,
                 std::string("\"grid_resolution\": ") + level);
    EXPECT_FALSE(readSweepJson(text, "s.json", &back, &got, &error));
    EXPECT_NE(error.find("grid_resolution: not a whole number from 2 to 64"), std::string::npos)
        << error;
  }
}

// The day of the sweep and the deck's model parameters: written after the
// other keys before the rows, read back, refused when wrong by their key; a
// merge is dated by its latest shard.
TEST(SweepFiles, TheRunDateAndTheDecksModelAreReadBackAndAMergeTakesTheLatestDay) {
  SweepHeader h = shardHeader(1, 1);
  h.runDate = "2026-12-25";
  h.deckModel = RunModel{{0.4f, 0.15f, 0.15f, 0.05f, 0.15f, 0.1f}, 2, 1.5f, 2.0f, 0.001f};
  const std::string good = sweepJson(h, shardRows(h));
  ASSERT_NE(good.find("\"run_date\": \"2026-12-25\",\n \"model_parameters\": {\n  \"fractions\": {"
                      "\n   \"rows\": 2,\n   \"ladle_open\": {\n    \"vf_m1\": 0.4,"),
            std::string::npos)
      << good;
  SweepHeader back;
  std::vector<SweepRow> got;
  std::string error;
  ASSERT_TRUE(readSweepJson(good, "s.json", &back, &got, &error)) << error;
  EXPECT_EQ(back.runDate, "2026-12-25");
  ASSERT_TRUE(back.deckModel);
  EXPECT_EQ(back.deckModel->fractionRows, 2);
  EXPECT_EQ(back.deckModel->fractions.d2, 0.1f);
  EXPECT_EQ(back.deckModel->boxLen2, 2.0f);
  EXPECT_EQ(back.deckModel->baseDispersion, 0.001f);
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } wrong[] = {
      {"\"2026-12-25\"", "\"25.12.2026\"", "run_date: expected a date YYYY-MM-DD"},
      {"[\n   1.5,\n   2.0\n  ]", "[1.5]", "model_parameters.box_lengths_m: expected two numbers"},
      {"\"vf_d1\": 0.15", "\"vf_d1\": \"0.15\"",
       "model_parameters.fractions.ladle_open.vf_d1: missing or not a number"},
  };
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.message);
    std::string text = good;
    ASSERT_NE(text.find(w.from), std::string::npos);
    text.replace(text.find(w.from), std::string(w.from).size(), w.to);
    EXPECT_FALSE(readSweepJson(text, "s.json", &back, &got, &error));
    EXPECT_NE(error.find(w.message), std::string::npos) << error;
  }

  namespace fs = std::filesystem;
  testing::TempFolder dir;
  const char* const days[] = {"2026-12-24", "2026-12-26", "2026-12-25"};
  for (std::int64_t k = 1; k <= 3; ++k) {
    SweepHeader shard = shardHeader(k, 3);
    shard.runDate = days[k - 1];
    testing::writeFile(dir.path / ("slb1-sweep-" + std::to_string(k) + "-of-3.json"),
                       sweepJson(shard, shardRows(shard)));
  }
  SweepHeader merged;
  ASSERT_TRUE(mergeShards(dir.path, "slb1", &merged, &got, &error)) << error;
  EXPECT_EQ(merged.runDate, "2026-12-26");
}

// Shards made synthetically in a folder: merged when they are one sweep's,
// refused naming both files when two of them disagree, and a folder whose
// names promise millions of shards refused with a short message.
TEST(SweepFiles, TheMergeJoinsOnlyTheShardsOfOneSweep) {
  namespace fs = std::filesystem;
  using testing::readFile;
  using testing::TempFolder;
  using testing::writeFile;
  struct Case {
    const char* name;
    void (*edit)(const fs::path& dir);
    const char* message;  // empty: merged
  };
  const Case cases[] = {
      {"one sweep", [](const fs::path&) {}, ""},
      {"a shard of another deck",
       [](const fs::path& dir) {
         SweepHeader h = shardHeader(2, 2);
         h.deckFingerprint = "00000000000000d2";
         writeFile(dir / "slb1-sweep-2-of-2.json", sweepJson(h, shardRows(h)));
       },
       "slb1-sweep-2-of-2.json and DIR/slb1-sweep-1-of-2.json were run from different decks "
       "(deck fingerprints 00000000000000d2 and 00000000000000d1)"},
      {"a shard of another korva",
       [](const fs::path& dir) {
         SweepHeader h = shardHeader(2, 2);
         h.korvaVersion = "0.0.1";
         writeFile(dir / "slb1-sweep-2-of-2.json", sweepJson(h, shardRows(h)));
       },
       "slb1-sweep-2-of-2.json was written by korva 0.0.1 (model 2.3d, float32)"},
      {"a shard of another level of the grids",
       [](const fs::path& dir) {
         SweepHeader h = shardHeader(2, 2);
         h.gridResolution = 4;
         writeFile(dir / "slb1-sweep-2-of-2.json", sweepJson(h, shardRows(h)));
       },
       "slb1-sweep-2-of-2.json was run at resolution 4, DIR/slb1-sweep-1-of-2.json at "
       "resolution 1; run every shard at one level"},
      {"a shard of another range",
       [](const fs::path& dir) {
         SweepHeader h = shardHeader(2, 2);
         h.ranges[0].to = 2.6;
         writeFile(dir / "slb1-sweep-2-of-2.json", sweepJson(h, shardRows(h)));
       },
       "slb1-sweep-2-of-2.json: is of another sweep than DIR/slb1-sweep-1-of-2.json"},
      {"the last shard missing",
       [](const fs::path& dir) { fs::remove(dir / "slb1-sweep-2-of-2.json"); },
       "the sweep of slb1 has 2 shards; missing shard file(s) 2"},
      {"shards of two splits",
       [](const fs::path& dir) {
         fs::remove(dir / "slb1-sweep-2-of-2.json");
         writeFile(dir / "slb1-sweep-2-of-3.json", shardText(2, 3));
       },
       "shard files of slb1 in DIR split the sweep in different ways (of 2 and of 3)"},
      {"two files claiming one shard",
       [](const fs::path& dir) { writeFile(dir / "slb1-sweep-02-of-2.json", shardText(2, 2)); },
       "slb1-sweep-02-of-2.json and DIR/slb1-sweep-2-of-2.json both claim shard 2 of 2"},
      {"a shard whose own count disagrees with its name",
       [](const fs::path& dir) {
         fs::remove(dir / "slb1-sweep-1-of-2.json");
         fs::remove(dir / "slb1-sweep-2-of-2.json");
         // Shard 1 of 3 under its own name with the rows of shard 1 of 2.
         writeFile(dir / "slb1-sweep-1-of-3.json", shardText(1, 2));
         writeFile(dir / "slb1-sweep-2-of-3.json", shardText(2, 3));
         writeFile(dir / "slb1-sweep-3-of-3.json", shardText(3, 3));
       },
       "slb1-sweep-1-of-3.json: holds shard 1 of 2, not the one its name says"},
      {"a stray name of ten million shards",
       [](const fs::path& dir) {
         fs::remove(dir / "slb1-sweep-2-of-2.json");
         fs::rename(dir / "slb1-sweep-1-of-2.json", dir / "slb1-sweep-1-of-10000000.json");
       },
       "the sweep of slb1 has 10000000 shards; missing shard file(s) 2, 3, 4, 5, 6 and 9999994 "
       "more"},
      {"a stray name past any sweep",
       [](const fs::path& dir) {
         writeFile(dir / "slb1-sweep-1-of-9000000000000000000.json", "{}");
       },
       "slb1-sweep-1-of-9000000000000000000.json: not a shard file name (K of N with 1 <= K <= N "
       "<= 10000000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    writeFile(dir.path / "slb1-sweep-1-of-2.json", shardText(1, 2));
    writeFile(dir.path / "slb1-sweep-2-of-2.json", shardText(2, 2));
    c.edit(dir.path);
    SweepHeader h;
    std::vector<SweepRow> rs;
    std::string error;
    const bool merged = mergeShards(dir.path, "slb1", &h, &rs, &error);
    if (std::string(c.message).empty()) {
      ASSERT_TRUE(merged) << error;
      const SweepHeader whole = shardHeader(1, 1);
      EXPECT_EQ(sweepJson(h, rs), sweepJson(whole, shardRows(whole)));
      continue;
    }
    EXPECT_FALSE(merged);
    std::string message = c.message;
    if (const std::size_t at = message.find("DIR"); at != std::string::npos)
      message.replace(at, 3, dir.path.string());
    EXPECT_NE(error.find(message), std::string::npos) << error;
    EXPECT_LT(error.size(), 400u) << error;
  }
}

// A shard of any size korva writes is merged, read as a stream: over the 16
// MiB input bound of a whole file (rows of long warnings), while one part of
// a file (here a row) over that bound is refused as no shard korva wrote.
TEST(SweepFiles, AShardOverTheInputBoundIsMergedAndAPartOverItIsRefused) {
  using testing::TempFolder;
  using testing::writeFile;
  TempFolder dir;
  const std::string warning(17000, 'w');
  std::uintmax_t biggest = 0;
  for (std::int64_t k = 1; k <= 2; ++k) {
    const SweepHeader h = shardHeader(k, 2, 2000);
    const std::filesystem::path p = dir.path / ("slb1-sweep-" + std::to_string(k) + "-of-2.json");
    writeFile(p, sweepJson(h, shardRows(h, k == 1 ? warning : "a note")));
    biggest = std::max(biggest, std::filesystem::file_size(p));
  }
  ASSERT_GT(biggest, 16u * 1024 * 1024);
  SweepHeader h;
  std::vector<SweepRow> rs;
  std::string error;
  ASSERT_TRUE(mergeShards(dir.path, "slb1", &h, &rs, &error)) << error;
  ASSERT_EQ(rs.size(), 2000u);
  EXPECT_EQ(rs.back().variant, 2000);
  EXPECT_EQ(rs.front().warnings.front(), warning);

  const SweepHeader one = shardHeader(1, 1, 1);
  const std::filesystem::path big = dir.path / "big.json";
  writeFile(big, sweepJson(one, shardRows(one, std::string(17u * 1024 * 1024, 'w'))));
  EXPECT_FALSE(readSweepJsonFile(big, "big.json", &h, &rs, &error));
  EXPECT_EQ(error,
            "big.json holds a part (its header or a row) larger than 16 MiB (16777216 bytes)");
}

// Each message keeps its kind through the JSON ("warning_kinds"), so that a
// page drawn from merged shards lists notes apart; a file written before the
// kinds were kept reads as warnings only, and kinds that do not match the
// messages are refused.
TEST(SweepFiles, MessageKindsReadBackFromTheJson) {
  const SweepHeader shard = shardHeader(1, 1);
  std::vector<SweepRow> rs = shardRows(shard);
  rs[0].warnings = {"slb1.inp line 10: Element 'Cr', always in spec", "-a second"};
  rs[0].kinds = {MessageKind::Note, MessageKind::Warning};
  rs[1].warnings.clear();
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(sweepJson(shard, rs));
  EXPECT_EQ(j["rows"][0]["warning_kinds"], nlohmann::ordered_json({"note", "warning"}));
  EXPECT_EQ(j["rows"][1]["warning_kinds"], nlohmann::ordered_json::array());
  SweepHeader h;
  std::vector<SweepRow> back;
  std::string error;
  ASSERT_TRUE(readSweepJson(j.dump(), "slb1-sweep.json", &h, &back, &error)) << error;
  EXPECT_TRUE(back[0].isNote(0));
  EXPECT_FALSE(back[0].isNote(1));

  nlohmann::ordered_json older = j;
  older["rows"][0].erase("warning_kinds");
  ASSERT_TRUE(readSweepJson(older.dump(), "slb1-sweep.json", &h, &back, &error)) << error;
  EXPECT_FALSE(back[0].isNote(0));
  EXPECT_FALSE(back[0].isNote(1));

  for (const nlohmann::ordered_json& kinds :
       {nlohmann::ordered_json({"note"}), nlohmann::ordered_json({"note", "remark"})}) {
    nlohmann::ordered_json broken = j;
    broken["rows"][0]["warning_kinds"] = kinds;
    EXPECT_FALSE(readSweepJson(broken.dump(), "slb1-sweep.json", &h, &back, &error)) << kinds;
    EXPECT_EQ(error.rfind("slb1-sweep.json: not a sweep file of korva: ", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace korva
