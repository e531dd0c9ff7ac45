// What `cmake --install` puts in place, installed from this build into a
// folder of its own, and the man page's version.
#include <gtest/gtest.h>

#include <string>

#include "e2e/korva_process.h"
#include "version/version.h"

namespace korva::testing {
namespace {

// The checks build on each other: a failed install stops the test, since the files and the run
// below need the installed tree.
TEST(Install, ProgramManPageExamplesAndDocuments) {
  TempFolder prefix;
  // Only standard output is dropped, so an error from cmake still reaches the test log.
  const std::string cmd = "cmake --install " + shellWord(KORVA_BUILD_DIR) + " --prefix " +
                          shellWord(prefix.path.string()) + " > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  for (const char* file :
       {"bin/korva", "share/man/man1/korva.1", "share/doc/korva/examples/slb1.inp",
        "share/doc/korva/examples/slb2model.dat", "share/doc/korva/docs/result.schema.json",
        "share/doc/korva/docs/architecture.md", "share/doc/korva/docs/report-slb1.png", "share/doc/korva/README.md", "share/doc/korva/LICENSE"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix.path / file)) << file;
  }
  // The page is wanted under man1 alone; a second copy among the documents fails.
  EXPECT_FALSE(fs::exists(prefix.path / "share/doc/korva/docs/korva.1"));

  // The installed program runs an installed example.
  TempFolder work;
  fs::copy_file(prefix.path / "share/doc/korva/examples/slb1.inp", work.path / "slb1.inp");
  // The run starts in a second folder, so the slb1.json looked for afterwards can only come from
  // this run.
  const std::string run = "cd " + shellWord(work.path.string()) + " && " +
                          shellWord((prefix.path / "bin/korva").string()) +
                          " run -q slb1 2> /dev/null";
  EXPECT_EQ(std::system(run.c_str()), 0);
  EXPECT_TRUE(fs::exists(work.path / "slb1.json"));
}

// The title is the page's first line. The search includes both quotes, so a version 1.2 would not
// match a title saying 1.20.
TEST(Install, ManPageNamesTheProgramsVersion) {
  const std::string page = readFile(sourcePath("docs/korva.1"));
  const std::string title = page.substr(0, page.find('\n'));
  EXPECT_NE(title.find("\"korva " + std::string(programVersion()) + "\""), std::string::npos)
      << title;
}

}  // namespace
}  // namespace korva::testing
