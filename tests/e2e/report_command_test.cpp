// `korva report JOB` through the real program: the page drawn again from
// JOB.json alone, and the errors that leave an existing page alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/korva_process.h"

namespace korva::testing {
namespace {

CommandResult korva(const fs::path& folder, const std::vector<std::string>& args) {
  return runKorvaCommand(folder, args);
}

// A folder with the example job run to its end.
struct RunExample {
  TempFolder work;
  std::string page;  // the page the run wrote
  RunExample() {
    fs::copy_file(sourcePath("examples/slb1.inp"), work.path / "slb1.inp");
    const ProgramResult run = runKorva(work.path, "'slb1'\n");
    EXPECT_EQ(run.status, 0) << run.console;
    page = readFile(work.path / "slb1.html");
  }
};

TEST(ReportCommand, DrawsThePageOfTheRunAgainFromJobJsonAlone) {
  RunExample ex;
  ASSERT_GT(ex.page.size(), 10000u);
  const fs::path page = ex.work.path / "slb1.html";
  // By identifier, by the path of the result, from another folder with -C.
  struct Case {
    std::vector<std::string> args;
    fs::path from;
    std::string printed;
  };
  fs::create_directories(ex.work.path / "elsewhere");
  const Case cases[] = {
      {{"report", "slb1"}, ex.work.path, "slb1.html\n"},
      {{"report", "./slb1.json"}, ex.work.path, "./slb1.html\n"},
      {{"report", "-C", "..", "slb1"}, ex.work.path / "elsewhere", "../slb1.html\n"},
  };
  for (const Case& c : cases) {
    fs::remove(page);
    const CommandResult r = korva(c.from, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.printed);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(page), ex.page) << c.args.back();
  }
  // Nothing but the page changes: the inputs of the run stay.
  EXPECT_TRUE(fs::exists(ex.work.path / "slb1.json"));
  const CommandResult quiet = korva(ex.work.path, {"report", "--quiet", "slb1"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
}

TEST(ReportCommand, ABrokenOrMissingResultLeavesThePageAsItWas) {
  RunExample ex;
  const fs::path json = ex.work.path / "slb1.json";
  const fs::path page = ex.work.path / "slb1.html";
  const std::string good = readFile(json);
  struct Case {
    std::string json;  // empty: no JOB.json at all
    std::string message;
  };
  std::string noCriteria = good;
  noCriteria.replace(noCriteria.find("\"criteria\""), 10, "\"kriteria\"");
  const Case cases[] = {
      {"", "korva: ./slb1.json: cannot be opened"},
      {good.substr(0, good.size() / 2), "korva: ./slb1.json: not a JSON document"},
      {noCriteria, "korva: ./slb1.json: criteria: missing"},
  };
  for (const Case& c : cases) {
    fs::remove(json);
    if (!c.json.empty()) writeFile(json, c.json);
    const CommandResult r = korva(ex.work.path, {"report", "slb1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(page), ex.page);
  }
  const CommandResult usage = korva(ex.work.path, {"report"});
  EXPECT_EQ(usage.status, 2);
  const CommandResult badId = korva(ex.work.path, {"report", "slb12"});
  EXPECT_EQ(badId.status, 2);
}

TEST(ReportCommand, AFullDiskIsAnErrorNotAPage) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  RunExample ex;
  const fs::path page = ex.work.path / "slb1.html";
  fs::remove(page);
  fs::create_symlink("/dev/full", page);
  const CommandResult r = korva(ex.work.path, {"report", "slb1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("slb1.html: cannot be written in full"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace korva::testing
