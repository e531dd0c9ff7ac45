// The reference set: the real program on each case of tests/reference/ in a
// folder of its own, with the case's console answers, and every file of the
// case's expected/ compared with the run's file of that name (console.txt is
// the run's standard output). Files the run writes beyond them are not part of
// the comparison.
#include <gtest/gtest.h>

#include <string>

#include "e2e/korva_process.h"
#include "e2e/reference_compare.h"

namespace korva::testing {
namespace {

class ReferenceCase : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceCase, EveryExpectedFileAgrees) {
  const fs::path source = sourcePath("tests/reference") / GetParam();
  TempFolder dir;
  for (const auto& entry : fs::directory_iterator(source)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "answers.txt") fs::copy_file(entry.path(), dir.path / name);
  }
  const ProgramResult r = runKorvaApart(dir.path, readFile(source / "answers.txt"));
  ASSERT_EQ(r.status, 0) << r.console << r.errors;
  EXPECT_EQ(r.errors, "");

  int compared = 0;
  for (const auto& entry : fs::directory_iterator(source / "expected")) {
    const std::string name = entry.path().filename().string();
    const fs::path written = dir.path / name;
    ++compared;
    if (name != "console.txt" && !fs::exists(written)) {
      ADD_FAILURE() << name << " was not written";
      continue;
    }
    const std::string text = name == "console.txt" ? r.console : readFile(written);
    if (auto diff = firstDifference(name, readFile(entry.path()), text)) ADD_FAILURE() << *diff;
  }
  EXPECT_GE(compared, 11);
}

INSTANTIATE_TEST_SUITE_P(ReferenceSet, ReferenceCase,
                         ::testing::Values("slb1", "slb2", "e20m", "nt00", "v100", "hbck", "dwcn",
                                           "ovlp"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace korva::testing
