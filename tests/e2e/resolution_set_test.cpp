// The commands that run the model many times at one level of the grids:
// a sweep whose response is smooth once refined, a converged sweep that
// finds one level for every variant and keeps it in its files, shards of
// different levels refused by the merge, and a calibration of the bloom's
// dispersion from a far start that reaches the truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "e2e/korva_process.h"
#include "heavy_tests.h"

namespace korva {
namespace {

using namespace korva::testing;
using Json = nlohmann::json;

// The selected criterion's intermixed length of every row of a sweep.
std::vector<double> lengths(const Json& sweep) {
  std::vector<double> out;
  for (const Json& row : sweep["rows"]) out.push_back(row["selected"]["dist"].get<double>());
  return out;
}

struct Smoothness {
  bool rises = true;
  double ratio = 0;  // largest second difference over the largest first difference
};

Smoothness smoothness(const std::vector<double>& v) {
  Smoothness s;
  double first = 0, second = 0;
  for (std::size_t i = 1; i < v.size(); ++i) {
    s.rises = s.rises && v[i] > v[i - 1];
    first = std::max(first, std::fabs(v[i] - v[i - 1]));
    if (i >= 2) second = std::max(second, std::fabs(v[i] - 2 * v[i - 1] + v[i - 2]));
  }
  s.ratio = first > 0 ? second / first : 0;
  return s;
}

Json sweepOfBloom(const std::string& vary, const std::string& level, std::string* err = nullptr) {
  TempFolder dir;
  writeFile(dir.path / "blm1.inp", readFile(sourcePath("examples/blm1.inp")));
  const CommandResult sweep =
      runKorvaCommand(dir.path, {"sweep", "-q", "blm1", "--vary", vary, "--resolution", level});
  EXPECT_EQ(sweep.status, 0) << sweep.err;
  if (err) *err = sweep.err;
  return Json::parse(readFile(dir.path / "blm1-sweep.json"));
}

// The base model's strand steps make the bloom's intermixed length jagged
// in its dispersion (second differences near the first ones every 1e-4);
// refined the length rises at every step and no second difference exceeds
// 0.15 times the largest first one. Here 8 steps of 1e-4 at N = 4.
TEST(ResolutionSet, TheBloomsIntermixedLengthRisesSmoothlyWithItsDispersionWhenRefined) {
  const std::string vary = "baseDispersion=0.003:0.0037:8";
  const Smoothness base = smoothness(lengths(sweepOfBloom(vary, "1")));
  EXPECT_GT(base.ratio, 0.15);
  const Json refined = sweepOfBloom(vary, "4");
  EXPECT_EQ(refined["grid_resolution"], 4);
  const Smoothness s = smoothness(lengths(refined));
  EXPECT_TRUE(s.rises);
  EXPECT_LT(s.ratio, 0.15);
}

// The whole range of the issue, 0.0003 to 0.009 in 40 steps, at the level
// the sweep finds for all of them.
TEST(ResolutionSet, AConvergedSweepOfTheBloomsDispersionIsSmooth) {
  if (!kHeavyTests) GTEST_SKIP() << "a heavy case: -DKORVA_HEAVY_TESTS=ON";
  std::string err;
  const Json sweep = sweepOfBloom("baseDispersion=0.0003:0.009:40", "converged", &err);
  std::smatch level;
  ASSERT_TRUE(std::regex_search(err, level, std::regex("resolution (\\d+) for every variant")))
      << err;
  EXPECT_EQ(sweep["grid_resolution"], std::stoi(level[1]));
  const Smoothness s = smoothness(lengths(sweep));
  EXPECT_TRUE(s.rises);
  EXPECT_LT(s.ratio, 0.15);
}

// A converged sweep says its level and whose it is on standard error and
// keeps it in its JSON; a shard run at another level is not merged with it.
TEST(ResolutionSet, AConvergedSweepKeepsItsOneLevelAndShardsOfTwoLevelsDoNotMerge) {
  TempFolder dir;
  writeFile(dir.path / "v100.inp", readFile(sourcePath("tests/reference/v100/v100.inp")));
  const std::vector<std::string> sweep = {"sweep", "-q", "v100", "--vary", "boxLen2=1.5:2.5:3"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = sweep;
    args.insert(args.end(), more.begin(), more.end());
    return runKorvaCommand(dir.path, args);
  };
  const CommandResult first = with({"--shard", "1/2", "--resolution", "converged"});
  ASSERT_EQ(first.status, 0) << first.err;
  std::smatch level;
  ASSERT_TRUE(std::regex_search(first.err, level,
                                std::regex("korva sweep: resolution (\\d+) for every variant, the "
                                           "finest converged level of the deck as written and "
                                           "3 variants;")))
      << first.err;
  const int n = std::stoi(level[1]);
  ASSERT_GT(n, 1);
  const Json shard = Json::parse(readFile(dir.path / "v100-sweep-1-of-2.json"));
  EXPECT_EQ(shard["grid_resolution"], n);
  EXPECT_EQ(shard["resolution"], "float32");
  ASSERT_EQ(with({"--shard", "2/2"}).status, 0);
  const CommandResult merge = runKorvaCommand(dir.path, {"sweep", "v100", "--merge"});
  EXPECT_EQ(merge.status, 1);
  EXPECT_NE(merge.err.find("v100-sweep-2-of-2.json was run at resolution 1, "), std::string::npos)
      << merge.err;
  EXPECT_NE(merge.err.find("run every shard at one level (--resolution N)"), std::string::npos);
  // The second shard at the first one's level: merged.
  ASSERT_EQ(with({"--shard", "2/2", "--force", "--resolution", std::to_string(n)}).status, 0);
  const CommandResult merged = runKorvaCommand(dir.path, {"sweep", "-q", "v100", "--merge"});
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(Json::parse(readFile(dir.path / "v100-sweep.json"))["grid_resolution"], n);
}

// A band runs its samples and the deck as written at the level given: its
// deterministic answer is korva run's at that level. A plan plans on the
// run at the level: its hand plan's cuts are the run's rounded outward to
// the 0.01 m grid.
TEST(ResolutionSet, ABandAndAPlanRunTheDeckAsWrittenAtTheLevelGiven) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", readFile(sourcePath("examples/slb1.inp")));
  const CommandResult band =
      runKorvaCommand(dir.path, {"band", "slb1", "--vary", "boxLen2=normal:0.1", "--samples", "4",
                                 "--resolution", "2", "--json"});
  ASSERT_EQ(band.status, 0) << band.err;
  const CommandResult plan = runKorvaCommand(
      dir.path, {"plan", "slb1", "--length", "4:10", "--resolution", "2", "--json"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  ASSERT_EQ(runKorvaCommand(dir.path, {"run", "-q", "slb1", "--resolution", "2"}).status, 0);
  const Json deck = Json::parse(band.out)["deterministic"];
  const Json run = Json::parse(readFile(dir.path / "slb1.json"))["selected"];
  EXPECT_EQ(run["dold"], deck["dold"]);
  EXPECT_EQ(run["dnew"], deck["dnew"]);
  const Json hand = Json::parse(plan.out)["hand_plan"];
  const double dold = run["dold"], dnew = run["dnew"];
  EXPECT_LE(hand["old_cut_m"].get<double>(), dold);
  EXPECT_GT(hand["old_cut_m"].get<double>(), dold - 0.0101);
  EXPECT_GE(hand["new_cut_m"].get<double>(), dnew);
  EXPECT_LT(hand["new_cut_m"].get<double>(), dnew + 0.0101);

  // The shards of a band at one level do not merge with one at another.
  auto shard = [&](const char* k, const char* level) {
    return runKorvaCommand(dir.path, {"band", "slb1", "--vary", "boxLen2=normal:0.1", "--samples",
                                      "4", "--resolution", level, "--shard", k, "--force"});
  };
  ASSERT_EQ(shard("1/2", "2").status, 0);
  ASSERT_EQ(shard("2/2", "1").status, 0);
  const CommandResult merged =
      runKorvaCommand(dir.path, {"band", "slb1", "--vary", "boxLen2=normal:0.1", "--samples", "4",
                                 "--resolution", "2", "--merge", "--force"});
  EXPECT_EQ(merged.status, 1);
  EXPECT_NE(merged.err.find("slb1-band-2-of-2.json: is a shard of another band (its "
                            "grid_resolution null, this band's 2)"),
            std::string::npos)
      << merged.err;
}

// Samples of the bloom's carbon (centreline and average) from a run with
// its dispersion at 0.004 (the deck's 0.001 four times) at `level`, with a
// scatter of up to 0.002 that repeats; the samples every fourth point.
std::string bloomSamples(const std::string& level) {
  TempFolder dir;
  std::string deck = readFile(sourcePath("examples/blm1.inp"));
  const std::string line = " 0.001     base dispersion coefficient (m2/s)\n";
  deck.replace(deck.find(line), line.size(), " 0.004     base dispersion coefficient (m2/s)\n");
  writeFile(dir.path / "blm1.inp", deck);
  const CommandResult run = runKorvaCommand(dir.path, {"run", "-q", "blm1", "--resolution", level});
  EXPECT_EQ(run.status, 0) << run.err;
  const Json p = Json::parse(readFile(dir.path / "blm1.json"))["profiles"];
  const Json& carbon = p["elements"][0];
  EXPECT_EQ(carbon["name"], "C");
  std::string csv = "position_m,element,where,value\n";
  int k = 0;
  for (std::size_t i = 0; i < p["ds_m"].size(); i += 4) {
    for (const char* where : {"centreline", "avg16"}) {
      ++k;
      const double scatter = ((k * 7919) % 13 - 6) / 6.0 * 0.002;
      char row[96];
      std::snprintf(row, sizeof row, "%.3f,C,%s,%.5f\n", p["ds_m"][i].get<double>(), where,
                    carbon[where][i].get<double>() + scatter);
      csv += row;
    }
  }
  return csv;
}

// The fitted dispersion within two standard errors of the truth, from a
// start near the top of its bounds.
void expectTruthReached(const CommandResult& fit) {
  const Json doc = Json::parse(fit.out);
  const Json& p = doc["parameters"][0];
  EXPECT_EQ(p["name"], "baseDispersion");
  const double se = p["standard_error"].get<double>();
  EXPECT_GT(se, 0);
  EXPECT_LT(std::fabs(p["fitted"].get<double>() - 0.004), 2 * se) << p.dump();
}

// At a low fixed level and twenty runs: far from settled, the fit is
// already at the truth.
TEST(ResolutionSet, ACalibrationOfTheBloomsDispersionFromAFarStartReachesTheTruth) {
  TempFolder dir;
  writeFile(dir.path / "blm1.inp", readFile(sourcePath("examples/blm1.inp")));
  writeFile(dir.path / "s.csv", bloomSamples("2"));
  const CommandResult fit = runKorvaCommand(
      dir.path, {"calibrate", "blm1", "s.csv", "--fit", "baseDispersion=0.0003:0.02@0.015",
                 "--resolution", "2", "--max-runs", "20", "--json"});
  EXPECT_NE(fit.err.find("limit of 20 runs"), std::string::npos) << fit.err;
  expectTruthReached(fit);
  // Every run at the level: the cuts before are korva run's at N = 2.
  ASSERT_EQ(runKorvaCommand(dir.path, {"run", "-q", "blm1", "--resolution", "2"}).status, 0);
  const Json run = Json::parse(readFile(dir.path / "blm1.json"))["selected"];
  const Json before = Json::parse(fit.out)["selected_criterion"]["before"];
  EXPECT_EQ(before["dold"].get<float>(), run["dold"].get<float>());
  EXPECT_EQ(before["dnew"].get<float>(), run["dnew"].get<float>());
}

// The same fit to its end at the converged level, on samples of a run at
// that level: the level said at the start and at the fitted values.
TEST(ResolutionSet, AConvergedCalibrationOfTheBloomsDispersionReachesTheTruth) {
  if (!kHeavyTests) GTEST_SKIP() << "a heavy case: -DKORVA_HEAVY_TESTS=ON";
  TempFolder dir;
  writeFile(dir.path / "blm1.inp", readFile(sourcePath("examples/blm1.inp")));
  writeFile(dir.path / "s.csv", bloomSamples("converged"));
  const CommandResult fit = runKorvaCommand(
      dir.path, {"calibrate", "blm1", "s.csv", "--fit", "baseDispersion=0.0003:0.02@0.015",
                 "--resolution", "converged", "--json"});
  EXPECT_EQ(fit.status, 0) << fit.err;
  EXPECT_NE(fit.err.find("korva calibrate: at the start values: resolution "), std::string::npos)
      << fit.err;
  EXPECT_NE(fit.err.find("korva calibrate: at the fitted values: resolution "), std::string::npos);
  expectTruthReached(fit);
}

}  // namespace
}  // namespace korva
