// The command line parsed and dispatched in the process: which command runs,
// with which shared options, and the status and messages each line gives.
// The real program's own behaviour (standard input, exit, files left) is
// tested end to end in tests/e2e/.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "temp_folder.h"

namespace korva::testing {
namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome korva(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"korva"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = runCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

const Command* row(const std::string& name) {
  for (const Command& c : commandTable()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

bool lists(const Command& c, int status) {
  return std::any_of(c.statuses.begin(), c.statuses.end(),
                     [&](const ExitCase& e) { return e.status == status; });
}

// A folder with the example deck, its tracer curve and its samples.
struct Examples {
  TempFolder tmp;
  std::string dir = tmp.path.string();
  Examples() {
    for (const char* f :
         {"examples/slb1.inp", "examples/slb1-tracer.csv", "examples/slb1-samples.csv"}) {
      fs::copy_file(sourcePath(f), tmp.path / fs::path(f).filename());
    }
    fs::create_directory(tmp.path / "sub");
    fs::copy_file(sourcePath("examples/slb1.inp"), tmp.path / "sub" / "slb1.inp");
  }
};

TEST(CommandLine, EachLineGivesItsStatusAndMessages) {
  Examples ex;
  const std::string& d = ex.dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // what standard output holds ("" for nothing at all)
    std::string err;  // what standard error holds ("" for nothing at all)
  };
  const Case cases[] = {
      // No command, an unknown one, options of no command: nothing runs.
      {{}, 2, "", "A subcommand is required"},
      {{"slb1"}, 2, "", "korva: unknown command 'slb1'; korva --help lists the commands\n"},
      {{"frobnicate", "slb1"}, 2, "", "korva: unknown command 'frobnicate'"},
      {{"frobnicate"}, 2, "", "korva: unknown command 'frobnicate'"},
      {{"-C", d, "slb1"}, 2, "", "A subcommand is required"},
      {{"run"}, 2, "", "JOB is required"},
      {{"report", "-C", d}, 2, "", "JOB is required"},
      {{"run", "-C", d, "sl1"},
       1,
       "Error: Can not find input file 'sl1 .inp'",
       "Error: Can not find input file 'sl1 .inp': a job identifier shorter than four characters "
       "is filled with blanks\n"},
      {{"sweep", "-C", d, "slb12", "--vary", "rho=7000:7100:2"}, 2, "", "korva sweep: 'slb12'"},
      {{"calibrate", "-C", d, "x/slb1.txt", "slb1-samples.csv", "--fit", "boxLen2"},
       2,
       "",
       "korva calibrate: 'x/slb1.txt' is not a case deck"},
      {{"check", "--force", "-C", d, "slb1"}, 2, "", "--force"},
      // -C names a folder that is not there, or a file: the usage message
      // names it, for every command that takes -C.
      {{"run", "-C", "/nonexistent", "slb1"}, 2, "", "korva: -C /nonexistent: no such folder\n"},
      {{"check", "-C", d + "/slb1.inp", "slb1"},
       2,
       "",
       "korva: -C " + d + "/slb1.inp: not a folder"},
      {{"sweep", "-C", "/nonexistent", "slb1", "--vary", "rho=7000:7100:2"},
       2,
       "",
       "korva sweep: -C /nonexistent: no such folder"},
      {{"fit", "-C", "/nonexistent", "c.csv", "--volume", "1", "--flow", "1"},
       2,
       "",
       "korva fit: -C /nonexistent: no such folder"},
      {{"fit", "--strict", "-C", d, "slb1-tracer.csv", "--deck", "slb1"}, 2, "", "--strict"},
      // check: the findings on standard output unless --quiet, always on
      // standard error; its one message is a note, which --strict lets pass.
      {{"check", "-C", d, "slb1"},
       0,
       "slb1.inp: runs to its end, with 0 warnings and 1 note\n",
       "note: slb1.inp line 10:"},
      {{"check", "-q", "-C", d, "slb1.inp"}, 0, "", "note: slb1.inp line 10:"},
      {{"check", "--strict", "-C", d, "slb1"}, 0, "runs to its end", "note:"},
      {{"check", "-C", d, "none"}, 1, "", "korva: cannot read the deck: " + d + "/none.inp"},
      // A quiet sweep writes its files and nothing on standard output; then
      // the same sweep refuses to replace them, and with --force says what
      // it ran.
      {{"sweep", "--quiet", "-C", d, "slb1", "--vary", "rho=7000:7100:2"}, 0, "", ""},
      {{"sweep", "--quiet", "-C", d, "slb1", "--vary", "rho=7000:7100:2"},
       1,
       "",
       "korva sweep: these files exist already"},
      {{"sweep", "-C", d, "slb1", "--vary", "rho=7000:7100:2", "--force"},
       0,
       "slb1: 2 variant(s), 2 ran to the end",
       ""},
      // run, then report from the JOB.json it wrote, named by its path.
      {{"run", "-q", "-C", d, "slb1"}, 0, "", "note: slb1.inp line 10:"},
      {{"run", "-C", d, "slb1"}, 1, "", "korva: job 'slb1' already has results in " + d + ":"},
      {{"report", "-C", d, "slb1.json"}, 0, d + "/slb1.html\n", ""},
      {{"report", "-q", "-C", d, "slb1"}, 0, "", ""},
      // fit in another folder: the curve, the deck and -o are taken from it,
      // and the page drawn beside the curve.
      {{"fit", "-C", d, "slb1-tracer.csv", "--deck", "slb1", "-o", "fitd.inp"},
       0,
       "Page: " + d + "/slb1-tracer-fit.html\n",
       ""},
      {{"fit", "-C", d, "slb1-tracer.csv", "--deck", "nope"},
       1,
       "",
       "korva fit: " + d + "/nope.inp: No such file or directory\n"},
      {{"fit", "-C", d, "slb1-tracer.csv", "--deck", "slb1", "-o", "slb1.inp"},
       1,
       "",
       "korva fit: -o slb1.inp is the deck or its model-section file"},
      {{"fit", "-C", d, "slb1-tracer.csv", "--deck", "slb1", "-o", "slb1-tracer.csv"},
       1,
       "",
       "korva fit: -o slb1-tracer.csv is the curve being fitted"},
      {{"fit", "-C", d, "slb1-tracer.csv", "--deck", "slb1", "-o", "slb1-tracer-fit.html"},
       1,
       "",
       "korva fit: -o slb1-tracer-fit.html is the fit's page"},
      {{"fit", "-C", d, "slb1-tracer.csv"},
       2,
       "",
       "korva fit: give --volume V and --flow Q, or --deck JOB\n"},
      {{"fit", "-C", d, "slb1-tracer.csv", "--volume", "7.86"},
       2,
       "",
       "korva fit: give --volume V and --flow Q, or --deck JOB\n"},
      {{"fit", "-C", d, "slb1-tracer.csv", "--deck", "slb12"}, 2, "", "korva fit: --deck 'slb12'"},
      // A name given with a control character is a usage error, the byte
      // shown escaped, before anything is looked up.
      {{"run", "-C", d, "s\x7fl1"},
       2,
       "",
       "JOB: 's\\x7fl1' holds the control character \\x7f, which no name given to korva may "
       "hold\n"},
      {{"report", "-C", d, "s\x1fl1.json"}, 2, "", "JOB: 's\\x1fl1.json' holds"},
      {{"sweep", "-C", d, "x\x01/slb1.inp", "--vary", "rho=7000:7100:2"},
       2,
       "",
       "JOB: 'x\\x01/slb1.inp' holds"},
      {{"check", "-C", "sub\x1b", "slb1"}, 2, "", "-C: 'sub\\x1b' holds"},
      {{"fit", "-C", d, "tracer\x7f.csv", "--volume", "1", "--flow", "1"},
       2,
       "",
       "CURVE: 'tracer\\x7f.csv' holds"},
      {{"fit", "-C", d, "slb1-tracer.csv", "--deck", "slb\x01"}, 2, "", "--deck: 'slb\\x01' holds"},
      {{"fit", "-C", d, "slb1-tracer.csv", "--deck", "slb1", "-o", "fi\tt.inp"},
       2,
       "",
       "-o: 'fi\\x09t.inp' holds"},
      {{"calibrate", "-C", d, "slb1", "samples\x1b[2J.csv", "--fit", "boxLen1"},
       2,
       "",
       "SAMPLES: 'samples\\x1b[2J.csv' holds"},
      {{"calibrate", "-C", d, "slb1", "slb1-samples.csv", "--fit", "boxLen1", "-o", "ca\x7fl.inp"},
       2,
       "",
       "-o: 'ca\\x7fl.inp' holds"},
      {{"calibrate", "-C", d, "slb1", "slb1-samples.csv", "--fit", "box\x1b[2J"},
       2,
       "",
       "--fit: 'box\\x1b[2J' holds"},
      {{"sweep", "-C", d, "slb1", "--vary", "rho=7000:7100:2", "--vary", "r\x01=1:2:2"},
       2,
       "",
       "--vary: 'r\\x01=1:2:2' holds"},
      // A deck by its path from -C: the samples are still taken from -C.
      {{"calibrate", "-C", d, "sub/slb1.inp", "slb1-samples.csv", "--fit", "boxLength"},
       1,
       "",
       "korva calibrate: --fit: 'boxLength' is not a quantity korva can adjust"},
      {{"calibrate", "-C", d, "slb1", "none.csv", "--fit", "boxLen1"},
       1,
       "",
       "korva calibrate: none.csv: No such file or directory\n"},
      {{"calibrate", "-C", d, "slb1", "slb1-samples.csv", "--fit", "boxLen1", "-o",
        "slb1-samples.csv"},
       1,
       "",
       "korva calibrate: -o slb1-samples.csv is an input of the calibration"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    const Outcome r = korva(c.args);
    EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "") << line;
    } else {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << line << "\n" << r.out;
    }
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << line;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << line << "\n" << r.err;
    }
    // No message carries a control character raw.
    for (char ch : r.out + r.err) {
      EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << line << "\n" << r.err;
    }
    // Every status a command ends with is one its help lists.
    if (!c.args.empty()) {
      if (const Command* command = row(c.args[0])) {
        EXPECT_TRUE(lists(*command, r.status)) << line << " ended with " << r.status;
      }
    }
  }
  EXPECT_TRUE(fs::exists(ex.tmp.path / "slb1-sweep.csv"));
  EXPECT_TRUE(fs::exists(ex.tmp.path / "fitd.inp"));
  EXPECT_TRUE(fs::exists(ex.tmp.path / "slb1-tracer-fit.html"));
}

TEST(CommandLine, EveryHelpEndsWithTheStatusesOfItsRow) {
  const Outcome top = korva({"--help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_EQ(top.err, "");
  EXPECT_NE(top.out.find(exitStatusHelp(programStatuses())), std::string::npos) << top.out;
  for (const Command& c : commandTable()) {
    EXPECT_NE(top.out.find("\n  " + c.name + " "), std::string::npos) << c.name;
    const Outcome help = korva({c.name, "--help"});
    EXPECT_EQ(help.status, 0) << c.name;
    const std::string footer = c.about + "\n\n" + exitStatusHelp(c.statuses);
    EXPECT_NE(help.out.find(footer), std::string::npos) << c.name << "\n" << help.out;
    // Every command can end with a usage error, and lists its statuses in
    // order, each with a meaning of its own.
    EXPECT_TRUE(lists(c, 2)) << c.name;
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      EXPECT_FALSE(c.statuses[i].meaning.empty()) << c.name;
      if (i > 0) {
        EXPECT_LT(c.statuses[i - 1].status, c.statuses[i].status) << c.name;
      }
    }
    // The shared options a row takes are in its help, and no other.
    const struct {
      unsigned bit;
      const char* text;
    } shared[] = {{kTakesJob, "  JOB "},
                  {kTakesFolder, "  -C DIR "},
                  {kTakesQuiet, "  -q,--quiet "},
                  {kTakesStrict, "  --strict "},
                  {kTakesJson, "  --json "}};
    for (const auto& s : shared) {
      EXPECT_EQ(help.out.find(s.text) != std::string::npos, (c.shared & s.bit) != 0)
          << c.name << ": " << s.text;
    }
  }
}

TEST(CommandLine, ExitStatusHelpIndentsTheFurtherLinesOfAMeaning) {
  const ExitCase cases[] = {{0, "done"}, {1, "one line\nand the next"}};
  EXPECT_EQ(exitStatusHelp(cases), "Exit status:\n  0  done\n  1  one line\n     and the next\n");
}

}  // namespace
}  // namespace korva::testing
