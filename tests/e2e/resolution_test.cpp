// korva run and check at a refined resolution: the files follow the refined
// grids, no stored tundish result is written or reused, and the option's
// value is held to its range.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "e2e/korva_process.h"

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
