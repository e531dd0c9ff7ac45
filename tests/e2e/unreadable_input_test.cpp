// Every input of every command outside the dialogue (the deck of run, check,
// fit and calibrate, the curve of fit, the samples of calibrate, the
// reports a band samples, the history database of history report and
// calibrate --history) refused
// before a byte of it is read when it is not a regular file or is over the
// input bound: status 1, the file named in the message, the folder left as
// it was. The dialogue's deck (files_test), the result report reads again
// (report_command_test) and the deck and shards of a sweep (sweep_test) meet
// the same inputs in their own tests. Every bounded input, those included,
// is read at exactly the bound (InputAtTheBound).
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
  // false: an input without the size bound (a history database grows as it
  // is used); a file over the bound is read, and refused for what it holds.
  bool sizeBounded = true;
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
  for (const char* f :
       {"slb1.inp", "slb1-tracer.csv", "slb1-samples.csv", "slb1-orders.csv", "slb1-log.csv"}) {
    fs::copy_file(sourcePath(std::string("examples/") + f), dir.path / f);
  }
  forEachUnreadableInput(dir.path / c.input, c.input, [&](const std::string& refusal) {
    const std::set<std::string> before = entries(dir.path);
    const CommandResult r = runKorvaCommand(dir.path, c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    // A history over the bound is read as one, and refused as no history.
    const bool unbounded =
        !c.sizeBounded && refusal.ends_with(" is larger than 16 MiB (16777216 bytes)");
    const std::string says =
        unbounded ? c.input + std::string(": not a korva history (") : refusal + "\n";
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_EQ(entries(dir.path), before);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UnreadableInput,
    ::testing::Values(
        CommandInput{"RunDeck", {"run", "slb1"}, "slb1.inp"},
        CommandInput{"CheckDeck", {"check", "slb1"}, "slb1.inp"},
        CommandInput{"FitCurve",
                     {"fit", "slb1-tracer.csv", "--volume", "30", "--flow", "1"},
                     "slb1-tracer.csv"},
        CommandInput{"FitDeck", {"fit", "slb1-tracer.csv", "--deck", "slb1"}, "slb1.inp"},
        CommandInput{"CalibrateSamples",
                     {"calibrate", "slb1", "slb1-samples.csv", "--fit", "rho"},
                     "slb1-samples.csv"},
        CommandInput{
            "CalibrateDeck", {"calibrate", "slb1", "slb1-samples.csv", "--fit", "rho"}, "slb1.inp"},
        CommandInput{"PlanDeck", {"plan", "slb1", "--length", "4:12"}, "slb1.inp"},
        CommandInput{"PlanOrders",
                     {"plan", "slb1", "--length", "4:12", "--orders", "slb1-orders.csv"},
                     "slb1-orders.csv"},
        CommandInput{"HistoryDeck", {"history", "h.db", "add", "slb1"}, "slb1.inp"},
        CommandInput{"HistorySamples",
                     {"history", "h.db", "samples", "slb1", "slb1-samples.csv"},
                     "slb1-samples.csv"},
        CommandInput{
            "BandDeck", {"band", "slb1", "--vary", "rho=normal:10", "--samples", "4"}, "slb1.inp"},
        CommandInput{"BandShard",
                     {"band", "slb1", "--vary", "rho=normal:10", "--samples", "4", "--merge"},
                     "slb1-band-1-of-1.json"},
        CommandInput{"PlanBand",
                     {"plan", "slb1", "--length", "4:12", "--band", "slb1-band.json"},
                     "slb1-band.json"},
        CommandInput{"DeckDeck", {"deck", "slb1", "--log", "slb1-log.csv"}, "slb1.inp"},
        CommandInput{"DeckLog", {"deck", "slb1", "--log", "slb1-log.csv"}, "slb1-log.csv"},
        CommandInput{"BandFractions", {"band", "slb1", "--fractions", "fit.json"}, "fit.json"},
        CommandInput{"BandCalibration", {"band", "slb1", "--calibration", "cal.json"}, "cal.json"},
        CommandInput{"HistoryReportDb", {"history", "h.db", "report"}, "h.db", false},
        CommandInput{"CalibrateHistoryDb",
                     {"calibrate", "--history", "h.db", "--fit", "boxLen2"},
                     "h.db",
                     false}),
    [](const ::testing::TestParamInfo<CommandInput>& info) {
      return std::string(info.param.name);
    });

// Every bounded input at the bound's edge: padded with blank lines (which
// every reader passes over) to exactly 16 MiB it is read and the command
// completes; one byte more and it is refused by name with the bound.
struct BoundInput {
  const char* name;
  void (*prepare)(const fs::path& dir);  // beyond the examples; may be null
  std::vector<std::string> args;
  const char* input;  // the file padded to the bound
};

void PrintTo(const BoundInput& c, std::ostream* os) { *os << c.name; }

void padTo(const fs::path& at, std::uintmax_t size) {
  std::string text = readFile(at);
  ASSERT_LE(text.size(), size);
  text.append(size - text.size(), '\n');
  writeFile(at, text);
}

class InputAtTheBound : public ::testing::TestWithParam<BoundInput> {};

TEST_P(InputAtTheBound, IsReadAndOneByteMoreIsRefused) {
  const BoundInput& c = GetParam();
  TempFolder dir;
  for (const char* f :
       {"slb1.inp", "slb1-tracer.csv", "slb1-samples.csv", "slb2.inp", "slb2model.dat"}) {
    fs::copy_file(sourcePath(std::string("examples/") + f), dir.path / f);
  }
  if (c.prepare != nullptr) c.prepare(dir.path);
  const fs::path input = dir.path / c.input;
  // One byte over first: a refused input leaves nothing a later run guards.
  padTo(input, kOverTheBound);
  const CommandResult over = runKorvaCommand(dir.path, c.args);
  EXPECT_EQ(over.status, 1) << over.err;
  EXPECT_NE(over.err.find(std::string(c.input) + " is larger than 16 MiB (16777216 bytes)\n"),
            std::string::npos)
      << over.err;
  std::string text = readFile(input);
  text.pop_back();
  writeFile(input, text);
  ASSERT_EQ(fs::file_size(input), kOverTheBound - 1);
  const CommandResult at = runKorvaCommand(dir.path, c.args);
  EXPECT_EQ(at.status, 0) << at.err;
  EXPECT_EQ(at.err.find("larger than"), std::string::npos) << at.err;
}

void runExample(const fs::path& dir) {
  ASSERT_EQ(runKorvaCommand(dir, {"run", "-q", "slb1"}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, InputAtTheBound,
    ::testing::Values(
        BoundInput{"RunDeck", nullptr, {"run", "-q", "slb1"}, "slb1.inp"},
        BoundInput{"CheckDeck", nullptr, {"check", "-q", "slb1"}, "slb1.inp"},
        BoundInput{"ModelSection", nullptr, {"check", "-q", "slb2"}, "slb2model.dat"},
        BoundInput{"StoredTundishResult",
                   [](const fs::path& dir) {
                     runExample(dir);
                     std::string deck = readFile(dir / "slb1.inp");
                     const std::string computes = " -1        tundish stage switch\n";
                     ASSERT_NE(deck.find(computes), std::string::npos);
                     deck.replace(deck.find(computes), computes.size(),
                                  " 1         tundish stage switch\n");
                     writeFile(dir / "slb1.inp", deck);
                   },
                   {"check", "-q", "slb1"},
                   "slb1.tun"},
        BoundInput{"FitCurve",
                   nullptr,
                   {"fit", "slb1-tracer.csv", "--volume", "30", "--flow", "1"},
                   "slb1-tracer.csv"},
        BoundInput{"FitDeck", nullptr, {"fit", "slb1-tracer.csv", "--deck", "slb1"}, "slb1.inp"},
        BoundInput{"CalibrateSamples",
                   nullptr,
                   {"calibrate", "slb1", "slb1-samples.csv", "--fit", "rho"},
                   "slb1-samples.csv"},
        // A shard of a sweep is read as a stream, each of its pieces held to
        // the bound (SweepFiles.AShardOverTheInputBoundIsMergedAndAPartOverItIsRefused),
        // not the whole file.
        BoundInput{"ReportJson", runExample, {"report", "-q", "slb1"}, "slb1.json"},
        BoundInput{"PlanOrders",
                   [](const fs::path& dir) {
                     fs::copy_file(sourcePath("examples/slb1-orders.csv"), dir / "slb1-orders.csv");
                   },
                   {"plan", "slb1", "--length", "4:12", "--orders", "slb1-orders.csv", "--force"},
                   "slb1-orders.csv"}),
    [](const ::testing::TestParamInfo<BoundInput>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korva::testing
