// The end of a run: the final summary box on the console and the stop.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "run/run_sequence.h"
#include "support/temp_folder.h"

namespace korva {
namespace {

TEST(RunSequence, FinalSummaryHoldsAZeroTotalWhenTheNewCutComesFirst) {
  // Grades wide enough for both heats: the new grade is met at once and the
  // old one never left, so the new cut lies before the old cut.
  testing::TempFolder tmp;
  std::string deck = testing::readFile(testing::sourcePath("examples/slb1.inp"));
  deck = std::regex_replace(deck, std::regex(R"(([>*]  C ).*)"),
                            "$1     0.180  0.000  0.300   0.060  0.000  0.300");
  deck = std::regex_replace(deck, std::regex(R"(([>*]  (Mn|Si|Cr) ).*)"),
                            "$1    0.500  0.000  2.000   0.500  0.000  2.000");
  testing::writeFile(tmp.path / "slb1.inp", deck);
  std::istringstream answers("'slb1'\n");
  std::ostringstream console;
  ASSERT_EQ(runProgram(answers, console, tmp.path), 0) << console.str();
  const std::string text = console.str();
  const std::string dst = testing::readFile(tmp.path / "slb1.dst");
  const std::size_t box = text.find(" | Final simulation results are:");
  ASSERT_NE(box, std::string::npos) << text;
  const std::string summary = text.substr(box);
  EXPECT_NE(summary.find(" |    .000 m (total)         To new cut="), std::string::npos) << summary;
  // The report's box keeps the negative total: 7.06 m to -17.94 m.
  EXPECT_NE(dst.find("| -25.000 m (total)         To new cut=  -17.94 m"), std::string::npos);
  EXPECT_NE(summary.find("From old cut=    7.06 m"), std::string::npos);
  EXPECT_TRUE(text.ends_with(
      " | relative to transition point                           |\n"
      " ==========================================================\n"
      "Stop - Program terminated.\n"));
}

}  // namespace
}  // namespace korva
