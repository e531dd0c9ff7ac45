// End-to-end runs of the real program on the example decks, checked as a user
// sees them: the console, the file set, the order of what the files received.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/korva_process.h"
#include "textio/number_text.h"

namespace korva::testing {
namespace {

const std::vector<std::string> kResultExtensions = {".av1", ".av2", ".cct", ".csf", ".cob",
                                                    ".dst", ".rcb", ".out", ".tun", ".min",
                                                    ".max"};

void copyExample(const fs::path& folder, const std::string& name) {
  fs::copy_file(sourcePath("examples/" + name), folder / name);
}

// The deck with one value line replaced: the first line that holds exactly
// `oldLine` (leading and trailing blanks aside) becomes `newLine`.
std::string withLine(const std::string& deck, const std::string& oldLine,
                     const std::string& newLine) {
  std::istringstream in(deck);
  std::string line, out;
  bool done = false;
  while (std::getline(in, line)) {
    const std::size_t first = line.find_first_not_of(' ');
    const std::size_t last = line.find_last_not_of(' ');
    if (!done && first != std::string::npos && line.substr(first, last - first + 1) == oldLine) {
      line = newLine;
      done = true;
    }
    out += line + "\n";
  }
  EXPECT_TRUE(done) << oldLine;
  return out;
}

// Rows (time, concentration) of the tundish history the slab stage echoes
// to the .cob file after "uofil -- tundv(i,1),tundv(i,2)".
std::vector<std::pair<double, double>> tundvEcho(const std::string& cob) {
  std::vector<std::pair<double, double>> rows;
  std::size_t at = cob.find("uofil -- tundv(i,1),tundv(i,2)");
  if (at == std::string::npos) return rows;
  std::istringstream in(cob.substr(cob.find('\n', at) + 1));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int i;
    double t, c;
    if (!(fields >> i >> t >> c)) break;
    rows.emplace_back(t, c);
  }
  return rows;
}

TEST(ExampleRun, CompleteRunEndsInTheSummaryBoxAndWritesTheFileSet) {
  TempFolder dir;
  copyExample(dir.path, "slb1.inp");
  ProgramResult r = runKorva(dir.path, "'slb1'\n");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.console.find("runtime error"), std::string::npos) << r.console;

  // The dialogue asks for the identifier and, for a new job, nothing else.
  EXPECT_NE(r.console.find(" KORVA Version 2.3d: Enter a Job-identifier:"), std::string::npos);
  EXPECT_EQ(r.console.find("EXIST"), std::string::npos);

  // The summary box, then the stop, end the console.
  const std::regex summary(
      R"( ==========================================================\n)"
      R"( \| Final simulation results are:                          \|\n)"
      R"( \|                                                        \|\n)"
      R"( \| Mixing length is        From old cut= [ \-0-9]{4}\.\d\d m        \|\n)"
      R"( \| [ \-0-9]{3}\.\d\d\d m \(total\)         To new cut= [ \-0-9]{4}\.\d\d m        \|\n)"
      R"( \|                                                        \|\n)"
      R"( \| relative to transition point                           \|\n)"
      R"( ==========================================================\n)"
      R"(Stop - Program terminated.\n$)");
  EXPECT_TRUE(std::regex_search(r.console, summary)) << r.console.substr(r.console.size() - 800);

  for (const std::string& ext : kResultExtensions) {
    EXPECT_TRUE(fs::exists(dir.path / ("slb1" + ext))) << ext;
  }
  // Never created: the names that only take part in the overwrite question.
  for (const char* ext : {".ech", ".ckb", ".thc", ".chk"}) {
    EXPECT_FALSE(fs::exists(dir.path / (std::string("slb1") + ext))) << ext;
  }

  // The header lines come after what the files received before the strand and
  // slab stage: in .dst the element message of the deck stands above it.
  const std::string dst = readFile(dir.path / "slb1.dst");
  const std::size_t message = dst.find("Element 'Cr    ' in old heat is always in spec");
  const std::size_t header = dst.find("KORVA Intermixing Range and Locations");
  ASSERT_NE(message, std::string::npos);
  ASSERT_NE(header, std::string::npos);
  EXPECT_LT(message, header);
  // .cob: the derived volume-fraction rows, then both header lines in order.
  const std::string cob = readFile(dir.path / "slb1.cob");
  const std::size_t tundishHeader = cob.find("#KORVA Intermediate Results of Tundish Composition");
  const std::size_t boxHeader = cob.find("#KORVA Intermediate Reults from Backmixing Model");
  ASSERT_NE(tundishHeader, std::string::npos);
  ASSERT_NE(boxHeader, std::string::npos);
  EXPECT_GT(tundishHeader, 0u);
  EXPECT_LT(tundishHeader, boxHeader);

  // Sixty profile rows in .rcb after its header.
  const std::string rcb = readFile(dir.path / "slb1.rcb");
  std::istringstream rows(rcb);
  std::string line;
  int dataRows = 0;
  while (std::getline(rows, line)) {
    if (!line.empty() && line[0] != '#') ++dataRows;
  }
  EXPECT_EQ(dataRows, 60);
}

TEST(ExampleRun, RerunAsksBeforeOverwritingAndReuseReproducesTheTundishHistory) {
  TempFolder dir;
  copyExample(dir.path, "slb1.inp");
  ProgramResult first = runKorva(dir.path, "'slb1'\n");
  ASSERT_EQ(first.status, 0) << first.console;
  const std::string firstCob = readFile(dir.path / "slb1.cob");
  const std::string storedTun = readFile(dir.path / "slb1.tun");

  // A rerun asks about the result files and about the stored tundish result.
  ProgramResult again = runKorva(dir.path, "'slb1'\ny\ny\n");
  ASSERT_EQ(again.status, 0) << again.console;
  EXPECT_NE(again.console.find("The following output file(s) EXIST(S)"), std::string::npos);
  EXPECT_NE(again.console.find("                    slb1.dst"), std::string::npos);
  EXPECT_NE(again.console.find(" The file slb1.tun  EXISTS."), std::string::npos);

  // Reuse: the stored history is read back, not recomputed.
  const std::string deck = readFile(dir.path / "slb1.inp");
  writeFile(dir.path / "slb1.inp", withLine(deck, "-1        tundish stage switch", " 1"));
  ProgramResult reuse = runKorva(dir.path, "'slb1'\ny\n");
  ASSERT_EQ(reuse.status, 0) << reuse.console;
  EXPECT_EQ(reuse.console.find("Tundmix running"), std::string::npos);
  EXPECT_EQ(readFile(dir.path / "slb1.tun"), storedTun);

  auto computed = tundvEcho(firstCob);
  auto reused = tundvEcho(readFile(dir.path / "slb1.cob"));
  ASSERT_EQ(computed.size(), 100u);
  ASSERT_EQ(reused.size(), computed.size());
  for (std::size_t i = 0; i < computed.size(); ++i) {
    EXPECT_NEAR(reused[i].first, computed[i].first, 1e-6 * (1 + std::fabs(computed[i].first)));
    EXPECT_NEAR(reused[i].second, computed[i].second, 1e-6);
  }
}

TEST(ExampleRun, ModelSectionInASeparateFileGivesTheSameResults) {
  TempFolder one, two;
  copyExample(one.path, "slb1.inp");
  copyExample(two.path, "slb2.inp");
  copyExample(two.path, "slb2model.dat");
  ASSERT_EQ(runKorva(one.path, "'slb1'\n").status, 0);
  ProgramResult r = runKorva(two.path, "'slb2'\n");
  ASSERT_EQ(r.status, 0) << r.console;
  for (const char* ext : {".rcb", ".av1", ".av2", ".cct", ".csf", ".dst", ".tun", ".min", ".max"}) {
    EXPECT_EQ(readFile(one.path / (std::string("slb1") + ext)),
              readFile(two.path / (std::string("slb2") + ext)))
        << ext;
  }
}

TEST(ExampleRun, AnswerNoRepeatsTheDialogueForAnotherJob) {
  TempFolder dir;
  copyExample(dir.path, "slb1.inp");
  writeFile(dir.path / "slb1.ech", "left over\n");
  copyExample(dir.path, "slb2.inp");
  copyExample(dir.path, "slb2model.dat");
  // slb1 has a leftover file: "no" goes back to the identifier; slb2 is new.
  ProgramResult r = runKorva(dir.path, "'slb1'\nno\n'slb2'\n");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("                    slb1.ech"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path / "slb1.dst"));
  EXPECT_TRUE(fs::exists(dir.path / "slb2.dst"));
  EXPECT_EQ(readFile(dir.path / "slb1.ech"), "left over\n");
}

TEST(ExampleRun, MissingDeckStopsBeforeAnyFileIsCreated) {
  TempFolder dir;
  ProgramResult r = runKorva(dir.path, "'none'\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("Error: Can not find input file none.inp"), std::string::npos);
  EXPECT_NE(r.console.find("Stop - Program terminated."), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir.path));
}

// The counter at ladle open, from the deck's line or --counter-at-open: the
// cuts are also given as counter readings (the page's cuts from the meniscus
// at ladle open plus the counter, to the digit), and every file of the
// dialogue stays as the deck without the line makes it.
TEST(ExampleRun, CounterAtOpenGivesTheCutsAsCounterReadings) {
  using nlohmann::json;
  TempFolder plain, counted;
  copyExample(plain.path, "slb1.inp");
  const std::string deck = readFile(sourcePath("examples/slb1.inp"));
  writeFile(counted.path / "slb1.inp", deck + "counterAtOpen 1234.5\n");
  const CommandResult asIs = runKorvaCommand(plain.path, {"run", "slb1"});
  const CommandResult withLine = runKorvaCommand(counted.path, {"run", "slb1"});
  ASSERT_EQ(asIs.status, 0) << asIs.err;
  ASSERT_EQ(withLine.status, 0) << withLine.err;
  for (const std::string& ext : kResultExtensions) {
    EXPECT_EQ(readFile(counted.path / ("slb1" + ext)), readFile(plain.path / ("slb1" + ext)))
        << ext;
  }
  // The answer box's cuts from the meniscus at ladle open, as the page gives them.
  auto boxCut = [](const std::string& page, const std::string& key) {
    std::smatch m;
    const std::regex item("<div class=\"k\">" + key + R"(</div><div class="v">(-?[0-9.]+) m<)");
    EXPECT_TRUE(std::regex_search(page, m, item)) << key;
    return m.empty() ? 0.0 : std::stod(m[1]);
  };
  auto checkReadings = [&](const fs::path& folder, const CommandResult& run, double counter) {
    const json doc = json::parse(readFile(folder / "slb1.json"));
    const std::string page = readFile(folder / "slb1.html");
    const double oldCut = boxCut(page, R"(Old cut \(end of old grade\))");
    const double newCut = boxCut(page, R"(New cut \(start of new grade\))");
    const double oldReading = doc["selected"]["dold_counter_m"].get<double>();
    const double newReading = doc["selected"]["dnew_counter_m"].get<double>();
    EXPECT_EQ(fixedText(oldReading, 2), fixedText(oldCut + counter, 2));
    EXPECT_EQ(fixedText(newReading, 2), fixedText(newCut + counter, 2));
    const std::string line = "Old cut at counter " + fixedText(oldReading, 2) +
                             " m, new cut at counter " + fixedText(newReading, 2) + " m\n";
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    EXPECT_NE(
        page.find(">" + fixedText(oldReading, 2) + " m / " + fixedText(newReading, 2) + " m<"),
        std::string::npos);
    return line;
  };
  const std::string line = checkReadings(counted.path, withLine, 1234.5);
  const std::string pageAt1234 = readFile(counted.path / "slb1.html");
  // The console is the deck's without the line but for the line itself, and
  // JOB.json but for its two keys.
  std::string console = withLine.out;
  console.erase(console.find(line), line.size());
  EXPECT_EQ(console, asIs.out);
  json doc = json::parse(readFile(counted.path / "slb1.json"));
  doc["selected"].erase("dold_counter_m");
  doc["selected"].erase("dnew_counter_m");
  EXPECT_EQ(doc, json::parse(readFile(plain.path / "slb1.json")));
  EXPECT_FALSE(
      json::parse(readFile(plain.path / "slb1.json"))["selected"].contains("dold_counter_m"));

  const CommandResult overridden =
      runKorvaCommand(counted.path, {"run", "slb1", "--force", "--counter-at-open", "200.25"});
  ASSERT_EQ(overridden.status, 0) << overridden.err;
  checkReadings(counted.path, overridden, 200.25);

  // korva report draws the page again with the readings of its option, in
  // place of those JOB.json holds (or of none): the page of a run given it.
  const std::string pageAt200 = readFile(counted.path / "slb1.html");
  for (const auto& [folder, counter, page] :
       {std::tuple{counted.path, "1234.5", pageAt1234}, {plain.path, "200.25", pageAt200}}) {
    const CommandResult redrawn =
        runKorvaCommand(folder, {"report", "slb1", "--counter-at-open", counter});
    ASSERT_EQ(redrawn.status, 0) << redrawn.err;
    EXPECT_EQ(readFile(folder / "slb1.html"), page) << counter;
  }
}

}  // namespace
}  // namespace korva::testing
