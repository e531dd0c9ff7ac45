// The tundish stage inside the real program, on the example deck: computed
// and stored, then read back by a second run of the same job.
#include <gtest/gtest.h>

#include <string>

#include "e2e/korva_process.h"

namespace korva {
namespace {

using namespace korva::testing;

TEST(TundishRun, ComputeThenReuseTheStoredResult) {
  TempFolder folder;
  const std::string deck = readFile(sourcePath("examples/slb1.inp"));
  writeFile(folder.path / "slb1.inp", deck);

  const ProgramResult first = runKorva(folder.path, "slb1\n");
  EXPECT_EQ(first.status, 0) << first.console;
  EXPECT_NE(first.console.find(" Tundmix running\n"), std::string::npos);
  EXPECT_NE(first.console.find(" Tundish steady mean residence time = "), std::string::npos);
  EXPECT_NE(first.console.find(" Mass balance check on old grade in tundish\n"), std::string::npos);
  const std::string stored = readFile(folder.path / "slb1.tun");
  EXPECT_EQ(stored.rfind("# Dimensionless concentration out of tundish\n\n100  ntendtds", 0), 0u);

  // Same job, tundish switch 1: no model, no question, the file unchanged.
  std::string reuse = deck;
  const std::string mode = "\n -1        tundish stage switch\n";
  const auto at = reuse.find(mode, reuse.find("Next value: tundish stage switch"));
  ASSERT_NE(at, std::string::npos);
  reuse.replace(at, mode.size(), "\n 1\n");
  writeFile(folder.path / "slb1.inp", reuse);
  const ProgramResult second = runKorva(folder.path, "slb1\ny\n");
  EXPECT_EQ(second.status, 0) << second.console;
  EXPECT_EQ(second.console.find("Tundmix running"), std::string::npos);
  EXPECT_EQ(second.console.find("slb1.tun  EXISTS"), std::string::npos);
  EXPECT_EQ(readFile(folder.path / "slb1.tun"), stored);

  // Without the stored result the reuse run stops.
  fs::remove(folder.path / "slb1.tun");
  const ProgramResult third = runKorva(folder.path, "slb1\ny\n");
  EXPECT_EQ(third.status, 1);
  EXPECT_NE(
      third.console.find(" Error: Can not find data file slb1.tun\nStop - Program terminated.\n"),
      std::string::npos)
      << third.console;
}

// korva run and korva check hold a reused history to the deck: the one the
// deck gives is reused; one stored for a tundish of 55 t is refused for a
// deck whose tundish holds 35 t, unless run --force, which reuses it as it
// stands.
TEST(TundishRun, StoredHistoryOfAnotherTundishIsRefusedUnlessForced) {
  TempFolder computed, same, other;
  const std::string deck = readFile(sourcePath("examples/slb1.inp"));
  writeFile(computed.path / "slb1.inp", deck);
  ASSERT_EQ(runKorvaCommand(computed.path, {"run", "-q", "slb1"}).status, 0);
  const std::string stored = readFile(computed.path / "slb1.tun");

  std::string reuse = deck;
  const std::string computes = " -1        tundish stage switch\n";
  const auto at = reuse.find(computes);
  ASSERT_NE(at, std::string::npos);
  reuse.replace(at, computes.size(), " 1         tundish stage switch\n");
  writeFile(same.path / "slb1.inp", reuse);
  writeFile(same.path / "slb1.tun", stored);
  EXPECT_EQ(runKorvaCommand(same.path, {"check", "-q", "slb1"}).status, 0);
  const CommandResult fits = runKorvaCommand(same.path, {"run", "slb1"});
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_NE(fits.out.find("Downgraded: 58.8 t"), std::string::npos) << fits.out;

  std::string smaller = reuse;
  for (const char* line : {">  1030.0   55.0", ">  1034.0   45.0", ">  1044.0   45.0",
                           ">  1050.0   55.0", "*  1100.0   55.0"}) {
    const auto l = smaller.find(line);
    ASSERT_NE(l, std::string::npos) << line;
    smaller.replace(l + 11, 4, "35.0");
  }
  writeFile(other.path / "slb1.inp", smaller);
  writeFile(other.path / "slb1.tun", stored);
  const std::string refusal =
      "Error: the stored tundish result slb1.tun is not the history this deck gives: its outlet "
      "concentration at ";
  for (const char* command : {"check", "run"}) {
    const CommandResult r = runKorvaCommand(other.path, {command, "slb1"});
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find(refusal), std::string::npos) << command << ": " << r.err;
    EXPECT_NE(r.err.find("korva run --force reuses it as it stands"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(other.path / "slb1.json"));
  const CommandResult forced = runKorvaCommand(other.path, {"run", "--force", "slb1"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.out.find("Downgraded: 58.8 t"), std::string::npos) << forced.out;
  EXPECT_EQ(readFile(other.path / "slb1.tun"), stored);

  // Computed for the smaller tundish, the answer is another.
  std::string compute = smaller;
  const std::string reuses = " 1         tundish stage switch\n";
  compute.replace(compute.find(reuses), reuses.size(), computes);
  writeFile(other.path / "slb1.inp", compute);
  const CommandResult recomputed = runKorvaCommand(other.path, {"run", "--force", "slb1"});
  EXPECT_EQ(recomputed.status, 0) << recomputed.err;
  EXPECT_EQ(recomputed.out.find("Downgraded: 58.8 t"), std::string::npos) << recomputed.out;
}

}  // namespace
}  // namespace korva
