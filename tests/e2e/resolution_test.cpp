// korva run and check at a refined resolution: the files follow the refined
// grids, no stored tundish result is written or reused, and the option's
// value is held to its range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/korva_process.h"
#include "heavy_tests.h"

namespace korva {
namespace {

using namespace korva::testing;

int lineCount(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

// The example computes its tundish history. Refined, it writes the profiles
// at 59 r + 1 points (r = 2 for N = 2 and 4), leaves a stored .tun as it
// was, and moves the answer; at N = 1 it writes the 60 points and the .tun.
TEST(Resolution, RefinedRunWritesRefinedFilesAndNoStoredHistory) {
  const std::string deck = readFile(sourcePath("examples/slb1.inp"));
  struct Level {
    int n;
    int points;
  };
  double previous = 0;
  for (const Level level : {Level{1, 60}, Level{2, 119}, Level{4, 119}}) {
    SCOPED_TRACE(level.n);
    TempFolder dir;
    writeFile(dir.path / "slb1.inp", deck);
    if (level.n > 1) writeFile(dir.path / "slb1.tun", "kept\n");
    const CommandResult run =
        runKorvaCommand(dir.path, {"run", "-q", "slb1", "--resolution", std::to_string(level.n)});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(readFile(dir.path / "slb1.json"));
    EXPECT_EQ(doc["resolution"], level.n);
    EXPECT_EQ(doc["profiles"]["ds_m"].size(), static_cast<std::size_t>(level.points));
    // The .rcb's seven heading lines, then one row per point.
    EXPECT_EQ(lineCount(readFile(dir.path / "slb1.rcb")), 7 + level.points);
    if (level.n == 1) {
      EXPECT_NE(readFile(dir.path / "slb1.tun").find("100  ntendtds"), std::string::npos);
    } else {
      EXPECT_EQ(readFile(dir.path / "slb1.tun"), "kept\n");
      EXPECT_EQ(doc["tundish_outlet"]["time_s"].size(), 99u * level.n + 1);
    }
    const double tonnes = doc["downgraded"]["tonnes"];
    if (level.n > 1) {
      EXPECT_NE(tonnes, previous);
    }
    previous = tonnes;
  }
}

// A deck that reuses its stored history runs at N = 1 only: refined, run
// and check refuse it with a message naming the file, and run changes no
// file.
TEST(Resolution, RefinedRunRefusesADeckThatReusesTheStoredHistory) {
  TempFolder dir;
  const std::string deck = readFile(sourcePath("examples/slb1.inp"));
  writeFile(dir.path / "slb1.inp", deck);
  ASSERT_EQ(runKorvaCommand(dir.path, {"run", "-q", "slb1"}).status, 0);
  std::string reuse = deck;
  const std::string mode = "\n -1        tundish stage switch\n";
  const auto at = reuse.find(mode, reuse.find("Next value: tundish stage switch"));
  ASSERT_NE(at, std::string::npos);
  reuse.replace(at, mode.size(), "\n 1        tundish stage switch\n");
  writeFile(dir.path / "slb1.inp", reuse);
  const std::string json = readFile(dir.path / "slb1.json");
  const CommandResult run =
      runKorvaCommand(dir.path, {"run", "slb1", "--force", "--resolution", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("reuses the stored tundish result slb1.tun"), std::string::npos)
      << run.err;
  EXPECT_EQ(readFile(dir.path / "slb1.json"), json);
  const CommandResult check = runKorvaCommand(dir.path, {"check", "slb1", "--resolution", "2"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("holds the outlet history of resolution 1 only"), std::string::npos)
      << check.out;
  EXPECT_EQ(runKorvaCommand(dir.path, {"check", "-q", "slb1"}).status, 0);
}

// The example's tonnes with its end time tendbm set to `endTime` s, run at
// `level` ("converged" or N).
double tonnesAtEndTime(int endTime, const std::string& level) {
  std::string deck = readFile(sourcePath("examples/slb1.inp"));
  const std::string line = "\n 3000.0    end time (s)\n";
  const auto at = deck.find(line);
  EXPECT_NE(at, std::string::npos);
  deck.replace(at, line.size(), "\n " + std::to_string(endTime) + ".0    end time (s)\n");
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", deck);
  const CommandResult run = runKorvaCommand(dir.path, {"run", "-q", "slb1", "--resolution", level});
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(readFile(dir.path / "slb1.json"))["downgraded"]["tonnes"];
}

// An end time only has to be long enough: at N = 1 the example's tonnes
// move by 4 t between 1500 and 12000 s (the history's rows and the strand's
// step stretch with it); refined the spread falls like 1 / N, and at the
// converged level the four end times agree within 0.1 t.
TEST(Resolution, TonnesNoLongerDependOnTheEndTimeWhenRefined) {
  const double spread1 = tonnesAtEndTime(12000, "1") - tonnesAtEndTime(1500, "1");
  const double spread4 = tonnesAtEndTime(12000, "4") - tonnesAtEndTime(1500, "4");
  EXPECT_GT(spread1, 3.0);
  EXPECT_LT(std::fabs(spread4), spread1 / 3);
}

TEST(Resolution, TonnesAtTheConvergedLevelAgreeForEveryEndTime) {
  if (!kHeavyTests) GTEST_SKIP() << "a heavy case: -DKORVA_HEAVY_TESTS=ON";
  double lo = 1e9, hi = -1e9;
  for (int endTime : {1500, 3000, 6000, 12000}) {
    const double t = tonnesAtEndTime(endTime, "converged");
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  EXPECT_LT(hi - lo, 0.1);
}

TEST(Resolution, ValuesOutsideOneTo64AreUsageErrors) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", readFile(sourcePath("examples/slb1.inp")));
  for (const char* value : {"0", "65", "-1", "2.5", "x", "0x2"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(runKorvaCommand(dir.path, {"check", "slb1", "--resolution", value}).status, 2);
  }
}

}  // namespace
}  // namespace korva
