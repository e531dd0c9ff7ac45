// Standard output that cannot be written: every command ends with status 1
// and the reason on standard error, said once, whatever it had to say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/korva_process.h"

namespace korva::testing {
namespace {

// Runs korva with `args` in `cwd`, the shell sending its standard output to
// /dev/full; standard error is caught outside `cwd`.
CommandResult withFullStandardOutput(const fs::path& cwd, const std::vector<std::string>& args) {
  TempFolder capture;
  std::string cmd = "cd " + shellWord(cwd.string()) + " && " + shellWord(KORVA_BINARY);
  for (const std::string& a : args) cmd += " " + shellWord(a);
  cmd += " < /dev/null > /dev/full 2> " + shellWord((capture.path / "err").string());
  const int raw = std::system(cmd.c_str());
  CommandResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = readFile(capture.path / "err");
  return r;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(StandardOutput, AFullOneEndsEveryCommandWithStatusOneAndTheReason) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  TempFolder dir;
  for (const char* f :
       {"examples/slb1.inp", "examples/slb1-tracer.csv", "examples/slb1-samples.csv"}) {
    fs::copy_file(sourcePath(f), dir.path / fs::path(f).filename());
  }
  ASSERT_EQ(runKorvaCommand(dir.path, {"run", "slb1"}).status, 0);  // the JOB.json of report

  const std::string reason = "standard output: No space left on device\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the last line on standard error
  };
  const Case cases[] = {
      // A run reports the failed write as it stops, as the dialogue does.
      {{"run", "--force", "slb1"}, "Error: " + reason},
      {{"check", "slb1"}, "korva: " + reason},
      {{"report", "slb1"}, "korva: " + reason},
      {{"fit", "slb1-tracer.csv", "--volume", "7.857142857", "--flow", "0.01113"},
       "korva: " + reason},
      {{"sweep", "slb1", "--vary", "boxLen2=30:40:2", "--force"}, "korva: " + reason},
      {{"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen1"}, "korva: " + reason},
      {{"--version"}, "korva: " + reason},
      {{"run", "--help"}, "korva: " + reason},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const CommandResult r = withFullStandardOutput(dir.path, c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    ASSERT_GE(r.err.size(), c.message.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - c.message.size()), c.message) << r.err;
    EXPECT_EQ(occurrences(r.err, reason), 1u) << r.err;
  }
}

}  // namespace
}  // namespace korva::testing
