// The formatting check of the test command (scripts/check-format.sh) on a
// small repository of its own: it looks at the lines a branch changed against
// main, committed or not, and at nothing else; main itself and a fresh clone
// of it pass.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/shell_run.h"
#include "support/temp_folder.h"

namespace korva::testing {
namespace {

// Runs `command` in `dir` with git kept to the test's repository: none of
// the caller's repository variables (a hook sets them), no system or user
// configuration.
ShellRun shell(const fs::path& dir, const std::string& command) {
  return runShell(
      "unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_OBJECT_DIRECTORY GIT_COMMON_DIR && "
      "export GIT_CONFIG_NOSYSTEM=1 HOME='" +
      dir.parent_path().string() + "' && cd '" + dir.string() + "' && " + command);
}

const char* const kGit = "git -c user.name=korva -c user.email=korva@example.invalid";

TEST(FormatCheck, LooksAtTheLinesTheBranchChangedAndAtNothingElse) {
  if (std::system("command -v git-clang-format >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "git clang-format is not installed";
  }
  TempFolder repo;
  const fs::path dir = repo.path / "work";
  fs::create_directories(dir / "scripts");
  fs::create_directories(dir / "src");
  fs::copy_file(sourcePath(".clang-format"), dir / ".clang-format");
  fs::copy_file(sourcePath("scripts/check-format.sh"), dir / "scripts/check-format.sh");
  // A line that is not formatted but that no branch touches.
  const std::string old = "int  old( ){return 0;}\n";
  writeFile(dir / "src/a.cpp", old);
  const std::string git = kGit;
  ASSERT_EQ(shell(dir, "git init -q -b main && git add -A && " + git + " commit -qm one").status,
            0);
  auto check = [&](const fs::path& at) { return shell(at, "bash scripts/check-format.sh"); };

  const ShellRun onMain = check(dir);
  EXPECT_EQ(onMain.status, 0) << onMain.output;

  ASSERT_EQ(shell(dir, "git checkout -q -b topic").status, 0);
  writeFile(dir / "src/a.cpp", old + "int  added( ){return 2;}\n");
  for (const bool committed : {false, true}) {
    SCOPED_TRACE(committed ? "committed" : "not committed");
    if (committed) {
      ASSERT_EQ(shell(dir, git + " commit -qam two").status, 0);
    }
    const ShellRun r = check(dir);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("+int added() { return 2; }\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("+int old()"), std::string::npos) << r.output;
  }
  // A clone of the branch compares against the main it came with.
  ASSERT_EQ(shell(repo.path, "git clone -q -b topic work topic-clone").status, 0);
  EXPECT_EQ(check(repo.path / "topic-clone").status, 1);

  writeFile(dir / "src/a.cpp", old + "int added() { return 2; }\n");
  ASSERT_EQ(shell(dir, git + " commit -qam three").status, 0);
  const ShellRun formatted = check(dir);
  EXPECT_EQ(formatted.status, 0) << formatted.output;

  // A fresh clone of main has nothing to compare.
  ASSERT_EQ(shell(dir, "git checkout -q main && git merge -q --ff-only topic").status, 0);
  ASSERT_EQ(shell(repo.path, "git clone -q work main-clone").status, 0);
  const ShellRun clone = check(repo.path / "main-clone");
  EXPECT_EQ(clone.status, 0) << clone.output;
}

}  // namespace
}  // namespace korva::testing
