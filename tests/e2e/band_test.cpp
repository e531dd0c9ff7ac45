// korva band through the real binary: the band's percent points against
// the decks edited by hand to the input's own percent points, the same
// bytes on any number of workers, the sampling error falling with the
// samples, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "e2e/korva_process.h"
#include "sweep/hand_edit.h"

namespace korva::testing {
namespace {

using Json = nlohmann::json;

std::string exampleDeck() { return readFile(sourcePath("examples/slb1.inp")); }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

Json bandOf(const fs::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"band", "slb1"});
  args.push_back("--json");
  args.push_back("--force");
  const CommandResult r = runKorvaCommand(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? Json::parse(r.out) : Json::object();
}

// The result of slb1.inp with one quantity typed in.
Json runOfEditedDeck(const std::string& name, double value) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", handEdited(exampleDeck(), name, value));
  const CommandResult r = runKorvaCommand(dir.path, {"run", "slb1", "-q"});
  EXPECT_EQ(r.status, 0) << r.err;
  return Json::parse(readFile(dir.path / "slb1.json"));
}

// A run's profile at position t: linear between its positions, constant
// past its ends.
double profileAt(const Json& run, const Json& values, double t) {
  const std::vector<double> x = run["profiles"]["ds_m"].get<std::vector<double>>();
  const std::vector<double> v = values.get<std::vector<double>>();
  if (t <= x.front()) return v.front();
  if (t >= x.back()) return v.back();
  std::size_t i = 1;
  while (x[i] < t) ++i;
  return v[i - 1] + (v[i] - v[i - 1]) * (t - x[i - 1]) / (x[i] - x[i - 1]);
}

// One normal input on which the cuts are monotone: the band's 5 and 95 %
// points of each cut are the cuts of the deck typed at the input's own 5
// and 95 % points, within three of the sampling errors the band states.
TEST(Band, PercentPointsOfTheCutsAreThoseOfTheDeckAtTheInputsPercentPoints) {
  const struct {
    const char* name;
    double deck, sd;
  } cases[] = {{"openContent", 55, 1}, {"speedScale", 1, 0.02}, {"boxLen2", 2, 0.1}};
  const double z95 = 1.6448536269514722;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
    const Json band = bandOf(
        dir.path,
        {"--vary", std::string(c.name) + "=normal:" + std::to_string(c.sd), "--samples", "512"});
    ASSERT_FALSE(band.empty());
    ASSERT_EQ(band["inputs"][0]["deck"].get<double>(), c.deck);
    const Json lowRun = runOfEditedDeck(c.name, c.deck - z95 * c.sd);
    const Json highRun = runOfEditedDeck(c.name, c.deck + z95 * c.sd);
    auto cutsOf = [](const Json& j) {
      return std::pair{j["selected"]["dold"].get<double>(), j["selected"]["dnew"].get<double>()};
    };
    const auto low = cutsOf(lowRun), high = cutsOf(highRun);
    const std::pair<const char*, std::pair<double, double>> cuts[] = {
        {"dold", {low.first, high.first}}, {"dnew", {low.second, high.second}}};
    for (const auto& [key, atInput] : cuts) {
      const Json& s = band["selected"][key];
      const double from = std::min(atInput.first, atInput.second);
      const double to = std::max(atInput.first, atInput.second);
      EXPECT_NEAR(s["p5"].get<double>(), from, 3 * s["p5_error"].get<double>() + 1e-4) << key;
      EXPECT_NEAR(s["p95"].get<double>(), to, 3 * s["p95_error"].get<double>() + 1e-4) << key;
    }
    // The deciding profiles' 5 and 95 % points at each position are the
    // edited decks' profiles there, within a tenth of their span (three
    // sampling errors of a 5 % point of 512 samples) and a bin and a half
    // of the composition step.
    const Json& elements = band["profiles"]["elements"];
    ASSERT_EQ(elements.size(), lowRun["profiles"]["elements"].size());
    for (std::size_t e = 0; e < elements.size(); ++e) {
      const Json& a = lowRun["profiles"]["elements"][e];
      const Json& b = highRun["profiles"]["elements"][e];
      const Json& heats = lowRun["case"]["elements"][e];
      const double bin =
          std::fabs(heats["new_heat"].get<double>() - heats["old_heat"].get<double>()) / 2000;
      for (const Json& p : elements[e]["profiles"]) {
        const std::string which = p["profile"];
        for (std::size_t i = 0; i < p["p5"].size(); ++i) {
          const double t = band["profiles"]["positions"][i].get<double>();
          const double x = profileAt(lowRun, a[which], t), y = profileAt(highRun, b[which], t);
          const double tolerance = 0.1 * std::fabs(y - x) + 1.5 * bin;
          EXPECT_NEAR(p["p5"][i].get<double>(), std::min(x, y), tolerance) << which << " " << i;
          EXPECT_NEAR(p["p95"][i].get<double>(), std::max(x, y), tolerance) << which << " " << i;
        }
      }
    }
  }
}

TEST(Band, SameBytesOnOneWorkerAndOnEight) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  const std::vector<std::string> vary = {"band",      "slb1",
                                         "--vary",    "openContent=normal:2",
                                         "--vary",    "speedScale=normal:1%",
                                         "--vary",    "rho=triangular:6900:7000:7200",
                                         "--samples", "100",
                                         "--margin",  "1",
                                         "--force"};
  std::vector<std::string> one = vary, eight = vary;
  one.insert(one.end(), {"-j", "1"});
  eight.insert(eight.end(), {"-j", "8", "--json"});
  const CommandResult r1 = runKorvaCommand(dir.path, one);
  ASSERT_EQ(r1.status, 0) << r1.err;
  const std::string csv = readFile(dir.path / "slb1-band.csv");
  const std::string json = readFile(dir.path / "slb1-band.json");
  const CommandResult r8 = runKorvaCommand(dir.path, eight);
  ASSERT_EQ(r8.status, 0) << r8.err;
  EXPECT_EQ(readFile(dir.path / "slb1-band.csv"), csv);
  EXPECT_EQ(readFile(dir.path / "slb1-band.json"), json);
  // --json prints the file's own text.
  EXPECT_EQ(r8.out, json);
  // One row per sample, after the header.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 101);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "sample,openContent,speedScale,rho,status,dold,dnew,total,tonnes");
}

// Three shards merged write the whole band's files byte for byte; a shard
// of another band (another seed) or a missing one is refused, naming it.
TEST(Band, ThreeShardsMergedAreTheWholeBandAndAForeignShardIsRefused) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  const std::vector<std::string> band = {"band",      "slb1",
                                         "--vary",    "openContent=normal:2",
                                         "--vary",    "rho=uniform:6900:7100",
                                         "--samples", "40",
                                         "--margin",  "1"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = band;
    args.insert(args.end(), more.begin(), more.end());
    return runKorvaCommand(dir.path, args);
  };
  const CommandResult whole = with({});
  ASSERT_EQ(whole.status, 0) << whole.err;
  std::map<std::string, std::string> files;
  for (const char* f : {"slb1-band.csv", "slb1-band.json", "slb1-band.html"}) {
    files[f] = readFile(dir.path / f);
    fs::remove(dir.path / f);
  }
  for (const char* k : {"1/3", "2/3", "3/3"}) {
    const CommandResult shard = with({"--shard", k, "-j", "2"});
    ASSERT_EQ(shard.status, 0) << shard.err;
  }
  EXPECT_NE(with({"--shard", "2/3", "--force"})
                .out.find("Shard 2 of 3 of the band of job 'slb1': "
                          "13 of 40 samples"),
            std::string::npos);
  const CommandResult merged = with({"--merge"});
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, whole.out);
  for (const auto& [name, bytes] : files) EXPECT_EQ(readFile(dir.path / name), bytes) << name;

  ASSERT_EQ(with({"--shard", "2/3", "--seed", "2", "--force"}).status, 0);
  const CommandResult foreign = with({"--merge", "--force"});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_NE(foreign.err.find("slb1-band-2-of-3.json: is a shard of another band (its seed 2, "
                             "this band's 1)"),
            std::string::npos)
      << foreign.err;
  fs::remove(dir.path / "slb1-band-2-of-3.json");
  const CommandResult missing = with({"--merge", "--force"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("the band of slb1 has 3 shards; missing shard file(s) 2"),
            std::string::npos)
      << missing.err;
  EXPECT_EQ(readFile(dir.path / "slb1-band.json"), files["slb1-band.json"]);
}

TEST(Band, SamplingErrorOfTheRiskCutFallsWithTheSamples) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  auto errorWith = [&](const char* n) {
    const Json b =
        bandOf(dir.path, {"--vary", "openContent=normal:2", "--samples", n, "--risk", "0.05"});
    return b.empty() ? 0.0 : b["risk"]["dold_error"].get<double>();
  };
  const double e64 = errorWith("64"), e1024 = errorWith("1024");
  ASSERT_GT(e1024, 0);
  // Sixteen times the samples: a quarter of the error, within the error's
  // own scatter.
  EXPECT_GT(e64 / e1024, 2.5);
}

// The shift of the ladle-open time, sampled in seconds about the deck's 0
// and truncated to the shifts the example's lists take; a sweep of it
// refuses the variant that takes the opening before the casting-speed lines
// and runs the other.
TEST(Band, TheLadleOpenTimeIsSampledWithinTheShiftsTheDeckTakes) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  const Json band = bandOf(dir.path, {"--vary", "openTime=normal:30", "--samples", "16"});
  ASSERT_FALSE(band.empty());
  const Json& input = band["inputs"][0];
  EXPECT_EQ(input["name"], "openTime");
  EXPECT_EQ(input["deck"].get<double>(), 0);
  EXPECT_EQ(input["low"].get<double>(), -1800);
  EXPECT_EQ(input["high"].get<double>(), 240);
  EXPECT_GT(band["selected"]["dnew"]["sd"].get<double>(), 0);
  std::vector<double> shifts;
  const std::vector<std::string> rows = lines(readFile(dir.path / "slb1-band.csv"));
  ASSERT_EQ(rows.size(), 17u);
  EXPECT_TRUE(rows[0].starts_with("sample,openTime,status,")) << rows[0];
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::size_t comma = rows[i].find(',');
    shifts.push_back(std::stod(rows[i].substr(comma + 1)));
    EXPECT_EQ(rows[i].compare(rows[i].find(',', comma + 1) + 1, 3, "ok,"), 0) << rows[i];
  }
  const auto [lo, hi] = std::minmax_element(shifts.begin(), shifts.end());
  EXPECT_LT(*lo, -30);
  EXPECT_GT(*hi, 30);
  EXPECT_LT(*hi, 240);

  const CommandResult sweep =
      runKorvaCommand(dir.path, {"sweep", "slb1", "--vary", "openTime=-1900:60:2", "-q"});
  EXPECT_EQ(sweep.status, 0) << sweep.err;
  const std::vector<std::string> swept = lines(readFile(dir.path / "slb1-sweep.csv"));
  ASSERT_EQ(swept.size(), 3u);
  EXPECT_NE(swept[1].find("the shift of the ladle-open time must be -1800 to 240 s"),
            std::string::npos)
      << swept[1];
  EXPECT_NE(swept[2].find(",ok,"), std::string::npos) << swept[2];
}

// A sample whose answer does not hold (its evaluated length clips the
// cuts) is counted and kept out of the statistics, its row in the CSV.
TEST(Band, SamplesThatDoNotHoldAreCountedAndLeftOut) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  const Json band = bandOf(dir.path, {"--vary", "domainLength=uniform:8:25", "--samples", "40"});
  ASSERT_FALSE(band.empty());
  const std::string csv = readFile(dir.path / "slb1-band.csv");
  int notHolding = 0, holding = 0;
  double sum = 0;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const std::size_t status = line.find(',', line.find(',') + 1) + 1;
    if (line.compare(status, 3, "ok,") == 0) {
      ++holding;
      sum += std::stod(line.substr(status + 3));
    } else {
      ++notHolding;
      EXPECT_EQ(line.compare(status, 13, "does not hold"), 0) << line;
    }
  }
  EXPECT_GT(notHolding, 0);
  EXPECT_GT(holding, 0);
  EXPECT_EQ(band["not_holding"], notHolding);
  EXPECT_NEAR(band["selected"]["dold"]["mean"].get<double>(), sum / holding, 1e-5);
}

// The example's own fit report sampled with --fractions: the report's row
// and errors in the band's JSON, every sample's row summing to 1, and a
// sample's answer that of the deck with its row typed in.
TEST(Band, TheExampleFitsFractionsAreSampledTogether) {
  TempFolder dir;
  for (const char* name : {"slb1.inp", "slb1-tracer.csv"})
    fs::copy_file(sourcePath(std::string("examples/") + name), dir.path / name);
  const CommandResult fit =
      runKorvaCommand(dir.path, {"fit", "slb1-tracer.csv", "--deck", "slb1", "--json"});
  ASSERT_EQ(fit.status, 0) << fit.err;
  writeFile(dir.path / "fit.json", fit.out);
  const Json report = Json::parse(fit.out);
  const Json band = bandOf(dir.path, {"--fractions", "fit.json", "--samples", "32"});
  ASSERT_FALSE(band.empty());
  const Json& joint = band["joint"][0];
  EXPECT_EQ(joint["option"], "fractions");
  EXPECT_EQ(joint["names"], report["row_covariance"]["of"]);
  EXPECT_EQ(joint["rank"], 3);
  EXPECT_EQ(joint["rejected"], 0);
  EXPECT_EQ(band["rejected"], 0);
  for (std::size_t i = 0; i < 6; ++i) {
    const std::string name = joint["names"][i];
    EXPECT_EQ(joint["mean"][i], report["row"][name]) << name;
    EXPECT_DOUBLE_EQ(joint["sd"][i].get<double>(),
                     std::sqrt(report["row_covariance"]["matrix"][i][i].get<double>()));
  }
  const std::vector<std::string> rows = lines(readFile(dir.path / "slb1-band.csv"));
  ASSERT_EQ(rows.size(), 33u);
  EXPECT_EQ(rows[0], "sample,vf_m1,vf_m2,vf_p1,vf_p2,vf_d1,vf_d2,status,dold,dnew,total,tonnes");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    std::vector<std::string> f;
    std::istringstream in(rows[r]);
    for (std::string cell; std::getline(in, cell, ',');) f.push_back(cell);
    ASSERT_EQ(f.size(), 12u) << rows[r];
    double sum = 0;
    for (std::size_t k = 1; k <= 6; ++k) sum += std::stod(f[k]);
    EXPECT_NEAR(sum, 1.0, 1e-6) << rows[r];
    EXPECT_EQ(f[7], "ok");
    if (r != 1) continue;
    // Sample 1's row typed into the deck in place of its own.
    const std::string own = " 0.0      0.40    0.15    0.15    0.05    0.15    0.10\n";
    std::string deck = exampleDeck();
    ASSERT_NE(deck.find(own), std::string::npos);
    deck.replace(
        deck.find(own), own.size(),
        " 0.0 " + f[1] + " " + f[2] + " " + f[3] + " " + f[4] + " " + f[5] + " " + f[6] + "\n");
    TempFolder typed;
    writeFile(typed.path / "slb1.inp", deck);
    ASSERT_EQ(runKorvaCommand(typed.path, {"run", "slb1", "-q"}).status, 0);
    const Json j = Json::parse(readFile(typed.path / "slb1.json"));
    EXPECT_EQ(std::stod(f[8]), j["selected"]["dold"].get<double>());
    EXPECT_EQ(std::stod(f[9]), j["selected"]["dnew"].get<double>());
  }
}

// Two calibrated values of correlation 1 move on one line: each sample's
// boxLen2 is the same linear function of its boxLen1. boxLen1 0.1 +/- 0.1
// puts about one sample in six at or below 0, which the deck refuses: those
// are rejected, not run, and their rows say so.
TEST(Band, PerfectlyCorrelatedCalibratedValuesLieOnALine) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  const Json calibration = {
      {"format", 2},
      {"job", "slb1"},
      {"misfit", Json::object()},
      {"parameters",
       {{{"name", "boxLen1"}, {"fitted", 0.1}, {"determined", true}},
        {{"name", "boxLen2"}, {"fitted", 2.0}, {"determined", true}}}},
      {"covariance", {{"of", {"boxLen1", "boxLen2"}}, {"matrix", {{0.01, 0.02}, {0.02, 0.04}}}}}};
  writeFile(dir.path / "cal.json", calibration.dump());
  const Json band = bandOf(dir.path, {"--calibration", "cal.json", "--samples", "24"});
  ASSERT_FALSE(band.empty());
  EXPECT_EQ(band["joint"][0]["rank"], 1);
  const std::vector<std::string> rows = lines(readFile(dir.path / "slb1-band.csv"));
  ASSERT_EQ(rows.size(), 25u);
  int rejected = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    std::istringstream in(rows[r]);
    std::string sample, a, b, status, dold;
    for (std::string* cell : {&sample, &a, &b, &status, &dold}) std::getline(in, *cell, ',');
    EXPECT_EQ(sample, std::to_string(r));
    // boxLen2 = 2 + 2 (boxLen1 - 0.1), to single precision.
    EXPECT_NEAR(std::stod(b), 2.0 + 2 * (std::stod(a) - 0.1), 1e-6) << rows[r];
    if (std::stod(a) > 0) {
      EXPECT_EQ(status, "ok") << rows[r];
      continue;
    }
    ++rejected;
    EXPECT_EQ(status, "rejected: boxLen1 " + a + " outside the values it takes") << rows[r];
    EXPECT_EQ(dold, "") << rows[r];
  }
  EXPECT_GT(rejected, 0);
  EXPECT_EQ(band["rejected"], rejected);
  EXPECT_EQ(band["joint"][0]["rejected"], rejected);
  EXPECT_EQ(band["not_holding"], 0);

  // Shards skip the rejected samples and merge into the same bytes; a shard
  // drawn from another report is of another band.
  const std::string csv = readFile(dir.path / "slb1-band.csv");
  const std::string json = readFile(dir.path / "slb1-band.json");
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"band",      "slb1", "--calibration", "cal.json",
                                     "--samples", "24",   "--force"};
    args.insert(args.end(), more.begin(), more.end());
    return runKorvaCommand(dir.path, args);
  };
  for (const char* k : {"1/2", "2/2"}) ASSERT_EQ(with({"--shard", k}).status, 0);
  const CommandResult merged = with({"--merge"});
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(readFile(dir.path / "slb1-band.csv"), csv);
  EXPECT_EQ(readFile(dir.path / "slb1-band.json"), json);
  Json other = calibration;
  other["covariance"]["matrix"] = {{0.01, 0.0}, {0.0, 0.04}};
  writeFile(dir.path / "cal.json", other.dump());
  ASSERT_EQ(with({"--shard", "2/2"}).status, 0);
  writeFile(dir.path / "cal.json", calibration.dump());
  const CommandResult foreign = with({"--merge"});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_NE(foreign.err.find("slb1-band-2-of-2.json: is a shard of another band (its joint"),
            std::string::npos)
      << foreign.err;
}

TEST(Band, RefusalsNameTheOptionAndLeaveNoFiles) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"--vary", "rho=normal:0"}, 1, "korva band: --vary rho=normal:0: the standard deviation"},
      {{"--vary", "rho=uniform:30000:40000"}, 1, "no value of the distribution lies within"},
      {{"--vary", "rho=normal:10", "--risk", "0.5"}, 1, "--risk 0.5: give a risk above 0"},
      {{"--vary", "rho=normal:10", "--margin", "-1"}, 1, "--margin -1: give 0 m or more"},
      {{"--vary", "nstrand=normal:1"}, 1, "takes whole values only"},
      {{"--samples", "10"}, 2, "korva band: give --vary NAME=DIST, --fractions FIT.json or"},
      {{"--vary", "rho=normal:10", "--shard", "1/2", "--merge"}, 1, "it takes no --shard"},
      {{"--vary", "rho=normal:10", "--shard", "3/2"}, 1, "--shard '3/2': expected K/N"},
      {{"--vary", "rho=normal:10", "--merge"}, 1, "no shard files slb1-band-K-of-N.json in"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"band", "slb1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult r = runKorvaCommand(dir.path, args);
    EXPECT_EQ(r.status, c.status) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path / "slb1-band.json")) << c.says;
  }
  ASSERT_EQ(runKorvaCommand(dir.path, {"band", "slb1", "--vary", "rho=normal:10", "--samples", "4"})
                .status,
            0);
  const CommandResult again =
      runKorvaCommand(dir.path, {"band", "slb1", "--vary", "rho=normal:10", "--samples", "4"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("exist already"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace korva::testing
