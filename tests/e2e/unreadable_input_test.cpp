// Every input of every command outside the dialogue (the deck of run, check,
// fit and calibrate, the curve of fit, the samples of calibrate) refused
// before a byte of it is read when it is not a regular file or is over the
// input bound: status 1, the file named in the message, the folder left as
// it was. The dialogue's deck (files_test), the result report reads again
// (report_command_test) and the deck and shards of a sweep (sweep_test) meet
// the same inputs in their own tests.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "e2e/korva_process.h"
#include "support/unreadable_inputs.h"

namespace korva::testing {
namespace {

struct CommandInput {
  const char* name;               // the test's name
  std::vector<std::string> args;  // the command line, run in a folder with the examples
  const char* input;              // the file made unreadable
};

void PrintTo(const CommandInput& c, std::ostream* os) { *os << c.name; }

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class UnreadableInput : public ::testing::TestWithParam<CommandInput> {};

TEST_P(UnreadableInput, IsRefusedByNameAndLeavesTheFolderAsItWas) {
  const CommandInput& c = GetParam();
  TempFolder dir;
  for (const char* f : {"slb1.inp", "slb1-tracer.csv", "slb1-samples.csv"}) {
    fs::copy_file(sourcePath(std::string("examples/") + f), dir.path / f);
  }
  forEachUnreadableInput(dir.path / c.input, c.input, [&](const std::string& refusal) {
    const std::set<std::string> before = entries(dir.path);
    const CommandResult r = runKorvaCommand(dir.path, c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(refusal + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(entries(dir.path), before);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UnreadableInput,
    ::testing::Values(CommandInput{"RunDeck", {"run", "slb1"}, "slb1.inp"},
                      CommandInput{"CheckDeck", {"check", "slb1"}, "slb1.inp"},
                      CommandInput{"FitCurve",
                                   {"fit", "slb1-tracer.csv", "--volume", "30", "--flow", "1"},
                                   "slb1-tracer.csv"},
                      CommandInput{
                          "FitDeck", {"fit", "slb1-tracer.csv", "--deck", "slb1"}, "slb1.inp"},
                      CommandInput{"CalibrateSamples",
                                   {"calibrate", "slb1", "slb1-samples.csv", "--fit", "rho"},
                                   "slb1-samples.csv"},
                      CommandInput{"CalibrateDeck",
                                   {"calibrate", "slb1", "slb1-samples.csv", "--fit", "rho"},
                                   "slb1.inp"}),
    [](const ::testing::TestParamInfo<CommandInput>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace korva::testing
