// `korva report JOB` through the real program: the page drawn again from
// JOB.json alone, and the errors that leave an existing page alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/korva_process.h"
#include "support/unreadable_inputs.h"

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

// korva report run as a child with a time limit, so that a read that hangs
// fails the test instead of holding it.
CommandResult reportChild(const fs::path& folder, ChildOptions options = {}) {
  options.args = {"report", "slb1"};
  KorvaChild child(folder, options);
  CommandResult r;
  r.status = child.wait(30);
  r.out = child.console();
  r.err = child.errors();
  return r;
}

// Hidden entries of a folder: a temporary page left behind would be one.
std::vector<std::string> hiddenEntries(const fs::path& dir) {
  std::vector<std::string> hidden;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.') hidden.push_back(name);
  }
  return hidden;
}

TEST(ReportCommand, ABrokenOrMissingResultLeavesThePageAsItWas) {
  RunExample ex;
  const fs::path json = ex.work.path / "slb1.json";
  const fs::path page = ex.work.path / "slb1.html";
  const std::string good = readFile(json);
  std::string noCriteria = good;
  noCriteria.replace(noCriteria.find("\"criteria\""), 10, "\"kriteria\"");
  struct Case {
    const char* name;
    std::function<void()> setUp;  // makes slb1.json (gone before each case)
    std::string message;
  };
  const Case cases[] = {
      {"missing", [] {},
       "korva: ./slb1.json: No such file or directory (a complete run of the job writes it)\n"},
      {"empty", [&] { writeFile(json, ""); }, "korva: ./slb1.json: is empty\n"},
      {"cut", [&] { writeFile(json, good.substr(0, good.size() / 2)); },
       "korva: ./slb1.json: not a JSON document"},
      {"no criteria", [&] { writeFile(json, noCriteria); },
       "korva: ./slb1.json: criteria: missing"},
  };
  auto refused = [&](const std::string& message) {
    const CommandResult r = reportChild(ex.work.path);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind(message, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(page), ex.page);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(json);
    c.setUp();
    refused(c.message);
  }
  forEachUnreadableInput(json, "./slb1.json",
                         [&](const std::string& refusal) { refused("korva: " + refusal + "\n"); });
  const CommandResult usage = korva(ex.work.path, {"report"});
  EXPECT_EQ(usage.status, 2);
  const CommandResult badId = korva(ex.work.path, {"report", "slb12"});
  EXPECT_EQ(badId.status, 2);
}

TEST(ReportCommand, APageThatCannotBeWrittenWholeLeavesWhatWasThere) {
  RunExample ex;
  const fs::path page = ex.work.path / "slb1.html";
  const std::string notRegular =
      "korva: ./slb1.html is not a regular file; only a regular file is replaced\n";
  struct Case {
    const char* name;
    std::function<void()> setUp;  // makes slb1.html
    std::string message;
    fs::file_type stays;  // what slb1.html is after the refusal
    rlim_t fileSize = RLIM_INFINITY;
  };
  const Case cases[] = {
      {"folder", [&] { fs::create_directory(page); }, notRegular, fs::file_type::directory},
      {"named pipe", [&] { ASSERT_EQ(::mkfifo(page.c_str(), 0644), 0); }, notRegular,
       fs::file_type::fifo},
      // Not written through: the link and its device stay as they are.
      {"link to a device", [&] { fs::create_symlink("/dev/null", page); }, notRegular,
       fs::file_type::symlink},
      // The earlier page stays whole when the new one finds no room.
      {"full disk", [&] { writeFile(page, ex.page); }, "korva: ./slb1.html: File too large\n",
       fs::file_type::regular, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(page);
    c.setUp();
    ChildOptions options;
    options.fileSizeLimit = c.fileSize;
    const CommandResult r = reportChild(ex.work.path, options);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fs::symlink_status(page).type(), c.stays);
    if (c.stays == fs::file_type::regular) {
      EXPECT_EQ(readFile(page), ex.page);
    }
    EXPECT_EQ(hiddenEntries(ex.work.path), std::vector<std::string>{});
  }
}

// While a run holds the job (here the dialogue, waiting at its question
// before it replaces the results), the page is not drawn again under it.
TEST(ReportCommand, AJobInUseIsNotRedrawnUnderItsRun) {
  RunExample ex;
  const fs::path page = ex.work.path / "slb1.html";
  writeFile(page, "the earlier page");
  KorvaChild run(ex.work.path);
  run.type("'slb1'\n");
  ASSERT_TRUE(run.waitForConsole("Do you want to overwrite this(these) file(s) (y/n)"))
      << run.console();
  const CommandResult r = reportChild(ex.work.path);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err,
            "korva: slb1.inp is in use: this job is being run by another korva run; try again "
            "when it has ended\n");
  EXPECT_EQ(readFile(page), "the earlier page");
  run.type("n\n");
  run.wait();
  EXPECT_EQ(reportChild(ex.work.path).status, 0);
  EXPECT_EQ(readFile(page), ex.page);
}

}  // namespace
}  // namespace korva::testing
