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

}  // namespace
}  // namespace korva
