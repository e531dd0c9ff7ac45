// The JOB argument: an identifier in the folder, or a deck's path.
#include "cli/job_argument.h"

#include <gtest/gtest.h>

#include <string>

#include "store/file_names.h"

namespace korva {
namespace {

TEST(JobArgument, IdentifierOrDeckPath) {
  const struct {
    const char* arg;
    const char* base;
    const char* folder;
    const char* id;
  } cases[] = {
      {"slb1", "", "", "slb1"},
      {"slb1", "cases", "cases", "slb1"},
      {"slb1.inp", "", "", "slb1"},
      {"slb1.inp", "cases", "cases", "slb1"},
      {"a/b/slb1.inp", "", "a/b", "slb1"},
      {"b/slb1.inp", "cases", "cases/b", "slb1"},
      {"/abs/slb1.inp", "cases", "/abs", "slb1"},
      {"./ab c.inp", "", ".", "ab c"},
      {"sl1", "cases", "cases", "sl1 "},  // filled with blanks, as the dialogue fills it
      {"a", "", "", "a   "},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto job = locateJob(c.arg, c.base, &error);
    ASSERT_TRUE(job.has_value()) << c.arg << ": " << error;
    EXPECT_EQ(job->folder, std::filesystem::path(c.folder)) << c.arg;
    EXPECT_EQ(job->jobId, c.id) << c.arg;
  }
  EXPECT_EQ(jobFile({"cases", "slb1"}, ".dst"), std::filesystem::path("cases/slb1.dst"));
  EXPECT_EQ(jobFile({"", "slb1"}, ".dst"), std::filesystem::path("slb1.dst"));
}

TEST(JobArgument, RefusedWithTheArgumentNamed) {
  for (const char* arg : {"slb12", "", "abcde.inp", "x/abc.inp", "x/slb1.txt", "cases/", "ab\tc",
                          "ab\x7fz", "x/a\x01yz.inp", "slb1.dat"}) {
    std::string error;
    EXPECT_FALSE(locateJob(arg, "", &error).has_value()) << arg;
    // Named as the messages show typed text: a control character as \xNN.
    EXPECT_NE(error.find("'" + shownText(arg) + "'"), std::string::npos) << error;
    EXPECT_EQ(firstControlByte(error), -1) << error;
  }
}

}  // namespace
}  // namespace korva
