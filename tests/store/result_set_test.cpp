#include "store/result_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A set is put in place whole; until commit the old files stand, and an
// output left out keeps its old text.
TEST(ResultSet, ReplacesTheWholeSetAtCommitAndOnlyThen) {
  TempFolder dir;
  writeFile(dir.path / "a.csv", "old a\n");
  writeFile(dir.path / "b.json", "old b\n");
  writeFile(dir.path / "c.html", "old c\n");
  std::string why;
  {
    ResultSet set;
    ASSERT_TRUE(set.add(dir.path / "a.csv", "a.csv", &why)) << why;
    ASSERT_TRUE(set.add(dir.path / "b.json", "b.json", &why)) << why;
    ASSERT_TRUE(set.add(dir.path / "c.html", "c.html", &why)) << why;
    ASSERT_TRUE(set.write(0, "new a\n", &why)) << why;
    ASSERT_TRUE(set.write(2, "new c\n", &why)) << why;
    set.leaveOut(1);
    EXPECT_EQ(readFile(dir.path / "a.csv"), "old a\n");
    ASSERT_TRUE(set.commit(&why)) << why;
  }
  EXPECT_EQ(readFile(dir.path / "a.csv"), "new a\n");
  EXPECT_EQ(readFile(dir.path / "b.json"), "old b\n");
  EXPECT_EQ(readFile(dir.path / "c.html"), "new c\n");
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"a.csv", "b.json", "c.html"}));

  // Abandoned before commit, or with an output never written: nothing moves
  // and no temporary stays.
  {
    ResultSet set;
    ASSERT_TRUE(set.add(dir.path / "a.csv", "a.csv", &why));
    ASSERT_TRUE(set.add(dir.path / "b.json", "b.json", &why));
    ASSERT_TRUE(set.write(0, "newer a\n", &why));
    EXPECT_FALSE(set.commit(&why));
    EXPECT_EQ(why, "b.json was never written; the set stays as it was");
  }
  EXPECT_EQ(readFile(dir.path / "a.csv"), "new a\n");
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"a.csv", "b.json", "c.html"}));
}

// What cannot be replaced is found when it is added, before any work.
TEST(ResultSet, RefusesAnOutputItCouldNotReplaceWhenItIsAdded) {
  TempFolder dir;
  fs::create_directory(dir.path / "page.html");
  ResultSet set;
  std::string why;
  EXPECT_FALSE(set.add(dir.path / "page.html", "page.html", &why));
  EXPECT_EQ(why, "page.html is not a regular file; only a regular file is replaced");
  EXPECT_FALSE(set.add(dir.path / "none" / "a.csv", "none/a.csv", &why));
  EXPECT_EQ(why, "none/a.csv: No such file or directory");
}

// A journal left by a command killed between two renames: the first output
// was renamed already (its temporary is gone), the second not. The next
// command renames what is left, in order, and removes the journal.
TEST(ResultSet, AHalfRenamedSetIsFinishedFromItsJournal) {
  TempFolder dir;
  writeFile(dir.path / "a.csv", "new a\n");
  writeFile(dir.path / "b.html", "old b\n");
  writeFile(dir.path / ".b.html.k3x9qa", "new b\n");
  const auto entry = [](const fs::path& p) {
    return std::to_string(p.string().size()) + ":" + p.string() + "\n";
  };
  const fs::path journal = resultSetJournal(dir.path / "a.csv");
  EXPECT_EQ(journal, dir.path / ".a.csv.set");
  writeFile(journal, "korva result set\n" + entry(dir.path / ".a.csv.p0q1r2") +
                         entry(dir.path / "a.csv") + entry(dir.path / ".b.html.k3x9qa") +
                         entry(dir.path / "b.html"));
  std::vector<std::string> finished;
  std::string why;
  ASSERT_TRUE(finishResultSet(journal, &finished, &why)) << why;
  EXPECT_EQ(finished, std::vector<std::string>{"b.html"});
  EXPECT_EQ(readFile(dir.path / "a.csv"), "new a\n");
  EXPECT_EQ(readFile(dir.path / "b.html"), "new b\n");
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"a.csv", "b.html"}));

  // No journal: nothing to do. One korva did not write: it stays, named.
  EXPECT_TRUE(finishResultSet(journal, &finished, &why));
  writeFile(journal, "korva result set\n12:a.csv\n");
  EXPECT_FALSE(finishResultSet(journal, &finished, &why));
  EXPECT_NE(why.find("is no journal of a result set korva wrote"), std::string::npos) << why;
  EXPECT_TRUE(fs::exists(journal));
}

// Only the job's temporaries older than the lock go; its files, its
// journal, another job's temporaries and anything not named like a
// temporary stay.
TEST(ResultSet, RemovesTheJobsStaleTemporariesAlone) {
  TempFolder dir;
  for (const char* name : {".slb1-sweep.csv.k3x9qa", ".slb1.tun.000000", ".slb1.tun.ABCDEF",
                           ".slb2.tun.k3x9qa", "slb1.dst", ".slb1.inp.set", ".slb1.tun.k3x9q"}) {
    writeFile(dir.path / name, "x\n");
  }
  const auto since = fs::file_time_type::clock::now() + std::chrono::seconds(1);
  writeFile(dir.path / ".slb1.html.later1", "x\n");
  fs::last_write_time(dir.path / ".slb1.html.later1", since + std::chrono::seconds(1));
  std::vector<std::string> removed = removeStaleTemporaries(dir.path, "slb1", since);
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{".slb1-sweep.csv.k3x9qa", ".slb1.tun.000000"}));
  EXPECT_EQ(entries(dir.path),
            (std::vector<std::string>{".slb1.html.later1", ".slb1.inp.set", ".slb1.tun.ABCDEF",
                                      ".slb1.tun.k3x9q", ".slb2.tun.k3x9qa", "slb1.dst"}));
}

}  // namespace
}  // namespace korva
