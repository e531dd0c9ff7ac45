// The command line of the real program: korva run, korva check, --help,
// --version, every option and exit status, and the files for programs read
// back as a program would.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/korva_process.h"
#include "e2e/python_check.h"

namespace korva::testing {
namespace {

using Files = std::map<std::string, std::string>;

// Every file of a folder (not descending) with its content.
Files snapshot(const fs::path& folder) {
  Files files;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.is_regular_file()) files[e.path().filename().string()] = readFile(e.path());
  }
  return files;
}

void copyInto(const fs::path& folder, const std::string& relative) {
  fs::copy_file(sourcePath(relative), folder / fs::path(relative).filename());
}

// The slb1 deck with `extra` more elements after its fourth (E1, E2, ...).
std::string slb1WithMoreElements(int extra) {
  std::istringstream in(readFile(sourcePath("examples/slb1.inp")));
  std::string line, deck;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n == 10) {
      line[0] = '>';
      deck += line + "\n";
      for (int e = 1; e <= extra; ++e) {
        deck += std::string(e == extra ? "*" : ">") + "  E" + std::to_string(e) +
                "     0.750  0.650  0.900   1.450  1.350  1.550\n";
      }
      continue;
    }
    deck += line + "\n";
  }
  return deck;
}

TEST(Command, HelpAndVersionEndWithZeroOnStandardOutput) {
  TempFolder dir;
  const CommandResult help = runKorvaCommand(dir.path, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* text : {"Usage: korva", "run", "check", "--version", "Exit status:", "  0  ",
                           "  1  ", "  2  ", "  3  ", "Environment:\n  SOURCE_DATE_EPOCH\n"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  for (const char* command : {"run", "check"}) {
    const CommandResult r = runKorvaCommand(dir.path, {command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    for (const char* text : {"JOB", "-C DIR", "--quiet", "--strict", "Exit status:"}) {
      EXPECT_NE(r.out.find(text), std::string::npos) << command << ": " << text;
    }
    EXPECT_EQ(r.out.find("\n  --force") != std::string::npos, std::string(command) == "run");
  }
  const CommandResult version = runKorvaCommand(dir.path, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_search(version.out, std::regex(R"(^korva 0\.3\.0( \(\S+\))?, model 2\.3d\n$)")))
      << version.out;
  EXPECT_TRUE(snapshot(dir.path).empty());
}

TEST(Command, UsageErrorsEndWithTwoAndTouchNothing) {
  TempFolder dir;
  copyInto(dir.path, "examples/slb1.inp");
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"slb1"},  // no command
      {"run"},   // no job
      {"check"},
      {"run", "--bogus", "slb1"},
      {"run", "slb1", "slb2"},       // one job only
      {"run", "-C"},                 // -C without its folder
      {"check", "--force", "slb1"},  // --force is run's
      {"run", "slb12"},
      {"check", "abcde.inp"},
      {"run", "decks/slb1.txt"},  // a deck's name ends in .inp
  };
  for (const auto& args : cases) {
    const CommandResult r = runKorvaCommand(dir.path, args);
    EXPECT_EQ(r.status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_NE(r.err, "") << args[0];
  }
  EXPECT_EQ(snapshot(dir.path).size(), 1u);
}

TEST(Command, RunWritesWhatTheDialogueWritesWithoutAskingAnything) {
  TempFolder dialogue, run;
  copyInto(dialogue.path, "examples/slb1.inp");
  copyInto(run.path, "examples/slb1.inp");
  const ProgramResult asked = runKorva(dialogue.path, "'slb1'\n");
  ASSERT_EQ(asked.status, 0);
  // Answers on standard input that the dialogue would take are not read.
  const CommandResult r = runKorvaCommand(run.path, {"run", "slb1"}, "'xxxx'\nn\n");
  ASSERT_EQ(r.status, 0) << r.err;

  // The console is the dialogue's without its prompt, with the tonnes under
  // the summary box.
  std::string expected = asked.console;
  for (int line = 0; line < 6; ++line) expected.erase(0, expected.find('\n') + 1);
  expected.insert(expected.rfind("Stop - Program terminated."),
                  "Downgraded: 58.8 t (2 strands x 13.83 m x 2.13 t/m)\n");
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "note: slb1.inp line 10: Element 'Cr    ' in old heat is always in spec\n");

  // The same files, byte for byte; JOB.json, JOB.csv and JOB.html among them.
  const Files a = snapshot(dialogue.path), b = snapshot(run.path);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(b.contains("slb1.json"));
  EXPECT_TRUE(b.contains("slb1.csv"));
  EXPECT_TRUE(b.contains("slb1.html"));
  EXPECT_EQ(b.size(), 15u);  // the deck, eleven results, .json, .csv, .html
}

TEST(Command, RunRefusesToReplaceAnyResultUnlessForced) {
  TempFolder dir;
  copyInto(dir.path, "examples/slb1.inp");
  ASSERT_EQ(runKorvaCommand(dir.path, {"run", "slb1"}).status, 0);
  fs::remove(dir.path / "slb1.tun");  // a file that is missing is no reason to refuse
  const Files before = snapshot(dir.path);

  const CommandResult refused = runKorvaCommand(dir.path, {"run", "slb1"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  for (const char* name : {"slb1.dst", "slb1.min", "slb1.json", "slb1.csv"}) {
    EXPECT_NE(refused.err.find(name), std::string::npos) << name;
  }
  EXPECT_NE(refused.err.find("--force"), std::string::npos);
  EXPECT_EQ(snapshot(dir.path), before);

  // One file only a complete run leaves is enough, whichever it is; the
  // stored tundish result counts when the deck asks to compute one. A file
  // the run never writes guards nothing and is left alone; one a run sets
  // up, alone, is what a stopped run left, and is replaced.
  const struct {
    const char* lone;
    bool refused;
  } lones[] = {{"slb1.max", true},  {"slb1.json", true}, {"slb1.csv", true},
               {"slb1.html", true}, {"slb1.tun", true},  {"slb1.ech", false},
               {"slb1.thc", false}, {"slb1.dst", false}, {"slb1.av1", false}};
  for (const auto& c : lones) {
    SCOPED_TRACE(c.lone);
    TempFolder one;
    copyInto(one.path, "examples/slb1.inp");
    writeFile(one.path / c.lone, "kept\n");
    const CommandResult r = runKorvaCommand(one.path, {"run", "slb1"});
    EXPECT_EQ(r.status, c.refused ? 1 : 0) << r.err;
    if (c.refused) {
      EXPECT_EQ(r.err.substr(r.err.find(':')),
                ": job 'slb1' already has results in .: " + std::string(c.lone) +
                    "\nkorva: nothing was changed; --force replaces them\n");
      EXPECT_EQ(snapshot(one.path).size(), 2u);
    }
    const bool written = std::string(c.lone) == "slb1.dst" || std::string(c.lone) == "slb1.av1";
    EXPECT_EQ(readFile(one.path / c.lone) == "kept\n", !written);
  }

  // --force replaces them all, and leaves a file it never writes alone.
  writeFile(dir.path / "slb1.ech", "kept\n");
  writeFile(dir.path / "slb1.dst", "old\n");
  const CommandResult forced = runKorvaCommand(dir.path, {"run", "--force", "slb1"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  const Files after = snapshot(dir.path);
  EXPECT_EQ(after.at("slb1.dst"), before.at("slb1.dst"));
  EXPECT_EQ(after.at("slb1.ech"), "kept\n");
  EXPECT_TRUE(after.contains("slb1.tun"));
}

// What a stopped run leaves (the dialogue's .dst and .out holding the
// error, no JOB.json) is no result: the corrected deck runs without --force.
// Only files that hold results are named: never a file the run does not
// write, and after a stop that followed a complete run, its stored tundish
// result alone. korva run itself stops on a broken deck before it touches a
// file, with --force too: the earlier results stay byte for byte.
TEST(Command, RunReplacesWhatAStoppedRunLeftWithoutForce) {
  TempFolder dir;
  const std::string deck = readFile(sourcePath("examples/slb1.inp"));
  std::string broken = deck;
  const std::size_t at = broken.find(" 0.23 ");
  ASSERT_NE(at, std::string::npos);
  broken.replace(at, 6, " 0,23 ");
  writeFile(dir.path / "slb1.inp", broken);
  writeFile(dir.path / "slb1.ech", "someone's\n");
  const CommandResult first = runKorvaCommand(dir.path, {"run", "slb1"});
  EXPECT_EQ(first.status, 1);
  EXPECT_NE(first.err.find("0,23"), std::string::npos) << first.err;
  EXPECT_FALSE(fs::exists(dir.path / "slb1.dst"));
  ASSERT_EQ(runKorvaChild(dir.path, "'slb1'\ny\n").status, 1);
  EXPECT_NE(readFile(dir.path / "slb1.dst").find("0,23"), std::string::npos);

  writeFile(dir.path / "slb1.inp", deck);
  const CommandResult corrected = runKorvaCommand(dir.path, {"run", "-q", "slb1"});
  EXPECT_EQ(corrected.status, 0) << corrected.err;
  EXPECT_TRUE(fs::exists(dir.path / "slb1.json"));
  EXPECT_EQ(readFile(dir.path / "slb1.ech"), "someone's\n");

  const CommandResult refused = runKorvaCommand(dir.path, {"run", "slb1"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.find("slb1.ech"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("slb1.json"), std::string::npos) << refused.err;

  Files complete = snapshot(dir.path);
  writeFile(dir.path / "slb1.inp", broken);
  const CommandResult forced = runKorvaCommand(dir.path, {"run", "--force", "slb1"});
  EXPECT_EQ(forced.status, 1);
  EXPECT_EQ(forced.err, first.err);
  Files after = snapshot(dir.path);
  complete.erase("slb1.inp");
  after.erase("slb1.inp");
  EXPECT_EQ(after, complete);

  ASSERT_EQ(runKorvaChild(dir.path, "'slb1'\ny\n").status, 1);
  EXPECT_FALSE(fs::exists(dir.path / "slb1.json"));
  writeFile(dir.path / "slb1.inp", deck);
  const CommandResult tunOnly = runKorvaCommand(dir.path, {"run", "slb1"});
  EXPECT_EQ(tunOnly.status, 1);
  EXPECT_NE(tunOnly.err.find("already has results in .: slb1.tun\n"), std::string::npos)
      << tunOnly.err;
}

// A temporary of the job older than the lock was left by a killed command:
// korva run, holding the lock, removes it and says so; another job's, and a
// name that is no temporary's, stay.
TEST(Command, RunRemovesTheJobsStaleTemporariesWithANote) {
  TempFolder dir;
  copyInto(dir.path, "examples/slb1.inp");
  for (const char* name : {".slb1.tun.k3x9qa", ".slb2.tun.k3x9qa", ".slb1.tun.keep"}) {
    writeFile(dir.path / name, "part of a history\n");
    fs::last_write_time(dir.path / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  const CommandResult r = runKorvaCommand(dir.path, {"run", "-q", "slb1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("korva: note: removed .slb1.tun.k3x9qa, a temporary left by a command of "
                       "this job that was killed\n"),
            0u)
      << r.err;
  EXPECT_FALSE(fs::exists(dir.path / ".slb1.tun.k3x9qa"));
  EXPECT_TRUE(fs::exists(dir.path / ".slb2.tun.k3x9qa"));
  EXPECT_TRUE(fs::exists(dir.path / ".slb1.tun.keep"));
}

TEST(Command, RunReplacesAStoredTundishResultOnlyWhenTheDeckComputesOne) {
  // The example with the tundish stage switched off: a .tun beside it is not
  // the run's, so it neither stops the run nor changes.
  TempFolder dir;
  std::string deck = readFile(sourcePath("examples/slb1.inp"));
  const std::string compute = "Next value: tundish stage switch\n -1        tundish stage switch\n";
  const std::size_t at = deck.find(compute);
  ASSERT_NE(at, std::string::npos);
  deck.replace(at, compute.size(), "Next value: tundish stage switch\n 0\n");
  writeFile(dir.path / "slb1.inp", deck);
  writeFile(dir.path / "slb1.tun", "someone else's\n");
  const CommandResult r = runKorvaCommand(dir.path, {"run", "slb1"});
  // Without the tundish stage the old cut lies at the old end: the run goes
  // to its end, but its answer does not hold.
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(readFile(dir.path / "slb1.tun"), "someone else's\n");
}

TEST(Command, QuietStrictAndAnotherFolder) {
  TempFolder home;
  fs::create_directories(home.path / "cases" / "a");
  copyInto(home.path / "cases" / "a", "examples/slb1.inp");
  fs::create_directories(home.path / "cases" / "b");
  copyInto(home.path / "cases" / "b", "tests/reference/nt00/nt00.inp");

  // --quiet: nothing on standard output, the note still on standard error,
  // every file written. -C names the folder the job is in.
  const CommandResult quiet = runKorvaCommand(home.path, {"run", "--quiet", "-C", "cases/a", "slb1"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_NE(quiet.err.find("note: slb1.inp line 10"), std::string::npos);
  EXPECT_TRUE(fs::exists(home.path / "cases" / "a" / "slb1.json"));

  // --strict: a complete run whose one message is a note ends with 0, every
  // file written (a warning's 3 is in tests/e2e/verdict_test.cpp).
  const CommandResult strict =
      runKorvaCommand(home.path, {"run", "--strict", "--force", "cases/a/slb1.inp"});
  EXPECT_EQ(strict.status, 0) << strict.err;
  EXPECT_NE(strict.out.find("Stop - Program terminated."), std::string::npos);
  EXPECT_TRUE(fs::exists(home.path / "cases" / "a" / "slb1.csv"));

  // A case without warnings ends with 0 under --strict; a deck given by its
  // path from -C, the path holding the folder.
  const CommandResult clean = runKorvaCommand(home.path, {"run", "--strict", "-C", "cases", "b/nt00.inp"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.err, "");
  EXPECT_TRUE(fs::exists(home.path / "cases" / "b" / "nt00.json"));
  EXPECT_EQ(snapshot(home.path).size(), 0u);  // nothing in the folder it ran from
}

TEST(Command, RunTakesTheJobLockAndCheckDoesNot) {
  if (std::system("command -v flock >/dev/null 2>&1") != 0) GTEST_SKIP() << "no flock(1)";
  TempFolder dir;
  copyInto(dir.path, "examples/slb1.inp");
  // Another run of the job holds the lock on its deck meanwhile.
  const std::string holding = "cd " + shellWord(dir.path.string()) + " && flock slb1.inp " +
                              shellWord(KORVA_BINARY) + " ";
  auto whileLocked = [&](const std::string& args) {
    const std::string cmd = holding + args + " > /dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  EXPECT_EQ(whileLocked("run -q slb1"), 1);
  EXPECT_FALSE(fs::exists(dir.path / "slb1.dst"));
  EXPECT_EQ(whileLocked("check -q slb1"), 0);
}

TEST(Command, StoppedRunEndsWithOneAndTheMessageOnStandardError) {
  TempFolder dir;
  fs::copy_file(sourcePath("tests/corpus/non_numeric.inp"), dir.path / "case.inp");
  const CommandResult r = runKorvaCommand(dir.path, {"run", "case"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(case\.inp line \d+)"))) << r.err;
  EXPECT_NE(r.out.find("Stop - Program terminated."), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path / "case.json"));

  const CommandResult missing = runKorvaCommand(dir.path, {"run", "nope"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Can not find input file nope.inp"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(dir.path / "nope.dst"));

  // A shorter identifier is filled with blanks: the message says so, and a
  // deck of that name is run.
  const CommandResult shorter = runKorvaCommand(dir.path, {"run", "ab"});
  EXPECT_EQ(shorter.status, 1);
  EXPECT_NE(shorter.err.find("Can not find input file 'ab  .inp': a job identifier shorter than "
                             "four characters is filled with blanks"),
            std::string::npos)
      << shorter.err;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "ab  .inp");
  EXPECT_EQ(runKorvaCommand(dir.path, {"run", "-q", "ab"}).status, 0);
  EXPECT_TRUE(fs::exists(dir.path / "ab  .json"));
}

TEST(Command, CheckRunsTheCaseAndWritesNothing) {
  TempFolder dir;
  copyInto(dir.path, "examples/slb2.inp");
  copyInto(dir.path, "examples/slb2model.dat");
  fs::copy_file(sourcePath("tests/corpus/minutes_60.inp"), dir.path / "bad1.inp");
  // Results of an earlier run stay as they are, those a run replaces only at
  // its end among them.
  for (const char* earlier : {"slb2.dst", "slb2.min", "slb2.json", "bad1.max", "bad1.csv"}) {
    writeFile(dir.path / earlier, "earlier\n");
  }
  const Files before = snapshot(dir.path);

  const CommandResult good = runKorvaCommand(dir.path, {"check", "slb2"});
  EXPECT_EQ(good.status, 0) << good.out << good.err;
  EXPECT_EQ(good.out,
            "note: slb2.inp line 10: Element 'Cr    ' in old heat is always in spec\n"
            "slb2.inp: runs to its end, with 0 warnings and 1 note\n");
  EXPECT_EQ(good.err, "note: slb2.inp line 10: Element 'Cr    ' in old heat is always in spec\n");
  EXPECT_EQ(runKorvaCommand(dir.path, {"check", "--strict", "slb2"}).status, 0);
  const CommandResult quiet = runKorvaCommand(dir.path, {"check", "--quiet", "slb2.inp"});
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, good.err);  // --quiet keeps standard output empty, not standard error

  // A broken deck: the fatal error with its file and line, status 1.
  const CommandResult bad = runKorvaCommand(dir.path, {"check", "bad1"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(std::regex_search(bad.out, std::regex(R"(bad1\.inp line \d+: [^\n]*[Mm]inutes)")))
      << bad.out;
  EXPECT_NE(bad.out.find("bad1.inp: stops before its end"), std::string::npos);
  EXPECT_TRUE(std::regex_search(bad.err, std::regex(R"(bad1\.inp line \d+: [^\n]*[Mm]inutes)")))
      << bad.err;

  // A missing deck.
  EXPECT_EQ(runKorvaCommand(dir.path, {"check", "none"}).status, 1);

  EXPECT_EQ(snapshot(dir.path), before);
}

TEST(Command, ResultFilesReadBackAsProgramsReadThem) {
  TempFolder dir;
  copyInto(dir.path, "examples/slb1.inp");
  writeFile(dir.path / "tw12.inp", slb1WithMoreElements(8));
  ASSERT_EQ(runKorvaCommand(dir.path, {"run", "-q", "slb1"}).status, 0);
  const CommandResult twelve = runKorvaCommand(dir.path, {"run", "-q", "tw12"});
  ASSERT_EQ(twelve.status, 0) << twelve.err;

  // The selected cuts of JOB.json are the .dst box's, to the box's digits.
  const nlohmann::json j = nlohmann::json::parse(readFile(dir.path / "slb1.json"));
  std::smatch m;
  const std::string dst = readFile(dir.path / "slb1.dst");
  ASSERT_TRUE(std::regex_search(
      dst, m, std::regex(R"(From old cut= *(\S+) m[^\n]*\n\| *(\S+) m \(total\) *To new cut= *(\S+) m)")));
  EXPECT_NEAR(j["selected"]["dold"].get<double>(), std::stod(m[1]), 0.005);
  EXPECT_NEAR(j["selected"]["total"].get<double>(), std::stod(m[2]), 0.0005);
  EXPECT_NEAR(j["selected"]["dnew"].get<double>(), std::stod(m[3]), 0.005);
  for (const auto& c : j["criteria"]) {
    const double expected = c["dist"].get<double>() * 2 * 7.0 * 1.32 * 0.23;
    EXPECT_NEAR(c["tonnes"].get<double>(), expected, 1e-4 * expected) << c["label"];
  }
  EXPECT_EQ(nlohmann::json::parse(readFile(dir.path / "tw12.json"))["case"]["elements"].size(), 12u);

  EXPECT_PYTHON_CHECK("schema " + shellWord(sourcePath("docs/result.schema.json").string()) + " " +
                      shellWord((dir.path / "slb1.json").string()));
  EXPECT_PYTHON_CHECK("schema " + shellWord(sourcePath("docs/result.schema.json").string()) + " " +
                      shellWord((dir.path / "tw12.json").string()));
  EXPECT_PYTHON_CHECK("csv " + shellWord((dir.path / "slb1.csv").string()) + " 60 21");
  EXPECT_PYTHON_CHECK("csv " + shellWord((dir.path / "tw12.csv").string()) + " 60 53");
}

}  // namespace
}  // namespace korva::testing
