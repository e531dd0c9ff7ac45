// The floor check (scripts/check-floors.sh) on a small tree of its own: each
// rule of the house broken once, each break reported with its file, its line
// and the rule; a tree that keeps the rules passes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/shell_run.h"
#include "support/temp_folder.h"

namespace korva::testing {
namespace {

// Runs the script through bash on a source tree built in a temporary folder and compares its exit
// status and output. The tree is first filled with files that keep the rules and must pass with
// status 0. The files that break them are then added beside the first ones, and a second run must
// end with status 1. Its output is checked both ways, by the number of lines and by the text of
// each expected line, so a missing report and a surplus one both fail, including a false report on
// the files that passed before.
ShellRun checkFloors(const fs::path& src) {
  return runShell("bash '" + sourcePath("scripts/check-floors.sh").string() + "' '" + src.string() +
                  "'");
}

// A tree that keeps every rule: includes of the own room, of lower floors, of
// the standard library; a file beside the room's own.
const std::vector<std::pair<std::string, std::string>> kKeepsTheRules = {
    {"textio/reader.h", "#pragma once\n#include <string>\n#include \"textio/value.h\"\n"},
    {"plot/chart.cpp", "#include \"plot/chart.h\"\n#include <cmath>\n"},
    {"slab/slab.cpp", "#include \"slab/slab.h\"\n#include \"store/case_store.h\"\n"},
    {"cli/commands.cpp", "#include <CLI/CLI.hpp>\n#include \"sweep/sweep_job.h\"\n"},
    {"main.cpp", "#include \"cli/command_line.h\"\n"},
};

TEST(FloorCheck, ReportsEachBrokenRuleWithFileAndLine) {
  TempFolder tree;
  // Makes the room's folder first, since the tree starts empty. A second put to the same path
  // would replace the file's text.
  auto put = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((tree.path / rel).parent_path());
    writeFile(tree.path / rel, text);
  };
  for (const auto& [rel, text] : kKeepsTheRules) put(rel, text);
  // The streamed second run happens only when the check fails, as gtest evaluates the message only
  // then.
  EXPECT_EQ(checkFloors(tree.path).status, 0) << checkFloors(tree.path).output;

  struct Break {
    const char* file;
    const char* text;
    const char* reported;  // the whole line the check prints
  };
  // Several texts open with a line that is allowed, so the reported number has to be the line of
  // the break and not just 1. The odd spacing in store/up.cpp is still a valid include and must be
  // caught.
  const Break breaks[] = {
      {"store/up.cpp", "#include <string>\n  #  include \"slab/slab.h\"\n",
       "store/up.cpp line 2: includes \"slab/slab.h\", a floor above store/ (includes run down "
       "only)"},
      {"sweep/across.cpp", "#include \"run/deck.h\"\n#include \"fit/fit_report.h\"\n",
       "sweep/across.cpp line 2: includes \"fit/fit_report.h\": fit/ is on sweep/'s floor (rooms "
       "on one floor do not include each other)"},
      {"result/chart.cpp", "#include \"plot/chart.h\"\n",
       "result/chart.cpp line 1: includes \"plot/chart.h\": plot/ is on result/'s floor (rooms on "
       "one floor do not include each other)"},
      {"plot/store_use.cpp", "#include <vector>\n#include \"store/case_store.h\"\n",
       "plot/store_use.cpp line 2: includes \"store/case_store.h\": plot/ stands on the standard "
       "library only"},
      {"plot/json_use.cpp", "#include <nlohmann/json.hpp>\n",
       "plot/json_use.cpp line 1: includes <nlohmann/json.hpp>: plot/ stands on the standard "
       "library only"},
      {"textio/options.h", "#pragma once\n#include <CLI/CLI.hpp>\n",
       "textio/options.h line 2: includes <CLI/CLI.hpp>: textio/ stands on the standard library "
       "only"},
      {"version/fit.cpp", "#include <unistd.h>\n\n#include <nlopt.hpp>\n",
       "version/fit.cpp line 1: includes <unistd.h>: version/ stands on the standard library only"},
      {"version/fit.cpp", "",
       "version/fit.cpp line 3: includes <nlopt.hpp>: version/ stands on the standard library "
       "only"},
      {"attic/old.cpp", "#include \"store/case_store.h\"\n",
       "attic/old.cpp: room 'attic' has no floor in scripts/check-floors.sh"},
      {"run/misc.cpp", "#include \"attic/old.h\"\n",
       "run/misc.cpp line 1: includes \"attic/old.h\" from a room with no floor"},
  };
  for (const Break& b : breaks) {
    // Writing the empty text would wipe version/fit.cpp and lose both of its breaks.
    if (*b.text) put(b.file, b.text);
  }
  const ShellRun r = checkFloors(tree.path);
  EXPECT_EQ(r.status, 1);
  std::size_t lines = 0;
  for (char c : r.output) lines += c == '\n';
  // The ten entries, from nine files, must give exactly ten lines, so the script may print no
  // heading or summary in between. A new entry has to stand for one printed line.
  EXPECT_EQ(lines, std::size(breaks)) << r.output;
  for (const Break& b : breaks) {
    // The added newline pins the end of the report: a line that goes on after the expected words
    // does not match.
    EXPECT_NE(r.output.find(std::string(b.reported) + "\n"), std::string::npos)
        << b.reported << "\nin:\n"
        << r.output;
  }
}

}  // namespace
}  // namespace korva::testing
