// The example decks run by the real program as the README says, and a case
// run in memory that writes, file for file, what the dialogue writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/korva_process.h"
#include "run/case_in_memory.h"

namespace korva::testing {
namespace {

TEST(Examples, Slb1RunsAsTheReadmeSays) {
  TempFolder tmp;
  fs::copy_file(sourcePath("examples/slb1.inp"), tmp.path / "slb1.inp");
  const ProgramResult r = runKorva(tmp.path, "'slb1'\n");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find(" Element 'Cr    ' in old heat is always in spec"), std::string::npos);
  EXPECT_NE(r.console.find(" time (sec)   casting speed (m/sec)\n"), std::string::npos);
  EXPECT_EQ(r.console.find("Input error"), std::string::npos) << r.console;
  const std::string dst = readFile(tmp.path / "slb1.dst");
  EXPECT_NE(dst.find("KORVA Intermixing Range and Locations\n"), std::string::npos);
}

// The bloom example reads and runs without a warning.
TEST(Examples, Blm1RunsWithoutAWarning) {
  TempFolder tmp;
  fs::copy_file(sourcePath("examples/blm1.inp"), tmp.path / "blm1.inp");
  const ProgramResult run = runKorva(tmp.path, "'blm1'\n");
  EXPECT_EQ(run.status, 0) << run.console;
  for (const char* warning : {"Input error", "ERROR", "WARNING", "in spec", "scope"}) {
    EXPECT_EQ(run.console.find(warning), std::string::npos) << warning << "\n" << run.console;
  }
  EXPECT_NE(run.console.find("Final simulation results"), std::string::npos);
}

TEST(RunResult, InMemoryRunWritesTheFilesOfTheDialogueAndNoneToTheFolder) {
  TempFolder dir;
  for (const char* f : {"slb2.inp", "slb2model.dat"}) {
    fs::copy_file(sourcePath(std::string("examples/") + f), dir.path / f);
  }
  CaseInput in;
  in.jobId = "slb2";
  in.deckText = readFile(dir.path / "slb2.inp");
  in.folder = dir.path;  // the model section is read from slb2model.dat here
  const CaseOutcome out = runCaseInMemory(in);
  ASSERT_EQ(out.status, 0) << out.stopMessage;

  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++entries;
  EXPECT_EQ(entries, 2u);

  // The same files, byte for byte, as the dialogue writes for the same deck.
  ProgramResult dialogue = runKorva(dir.path, "'slb2'\n");
  ASSERT_EQ(dialogue.status, 0);
  for (const char* ext : {".av1", ".av2", ".cct", ".csf", ".cob", ".dst", ".rcb", ".out", ".min",
                          ".max", ".csv", ".json"}) {
    const std::string name = std::string("slb2") + ext;
    ASSERT_TRUE(out.files.contains(name)) << name;
    EXPECT_EQ(out.files.at(name), readFile(dir.path / name)) << name;
  }
}

// A deck, its model-section file and a stored tundish result saved with
// CR LF line ends (as editors on Windows save them) are read as the same
// lines: the run writes the same files, byte for byte, and a stored history
// with CR LF is reused as the deck's own.
TEST(Examples, CrLfLineEndsAreReadAsTheSameLines) {
  TempFolder lf, crlf;
  for (const char* f : {"slb2.inp", "slb2model.dat"}) {
    const std::string text = readFile(sourcePath(std::string("examples/") + f));
    writeFile(lf.path / f, text);
    writeFile(crlf.path / f, withCrLf(text));
  }
  ASSERT_EQ(runKorvaCommand(lf.path, {"run", "-q", "slb2"}).status, 0);
  const CommandResult r = runKorvaCommand(crlf.path, {"run", "-q", "slb2"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t compared = 0;
  for (const auto& e : fs::directory_iterator(lf.path)) {
    const std::string name = e.path().filename().string();
    if (name == "slb2.inp" || name == "slb2model.dat") continue;
    EXPECT_EQ(readFile(crlf.path / name), readFile(e.path())) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 14u);

  const std::string computes = " -1        tundish stage switch\r\n";
  std::string model = readFile(crlf.path / "slb2model.dat");
  ASSERT_NE(model.find(computes), std::string::npos);
  model.replace(model.find(computes), computes.size(), " 1         tundish stage switch\r\n");
  writeFile(crlf.path / "slb2model.dat", model);
  writeFile(crlf.path / "slb2.tun", withCrLf(readFile(crlf.path / "slb2.tun")));
  const CommandResult reused = runKorvaCommand(crlf.path, {"check", "slb2"});
  EXPECT_EQ(reused.status, 0) << reused.err;
  EXPECT_NE(reused.out.find("slb2.inp: runs to its end"), std::string::npos) << reused.out;
}

}  // namespace
}  // namespace korva::testing
