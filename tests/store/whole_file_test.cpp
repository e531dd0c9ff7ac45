#include "store/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// What cannot be read is named with its reason; what is read is whole.
TEST(WholeFile, ReadsAFileOrSaysWhyNot) {
  TempFolder dir;
  writeFile(dir.path / "a.csv", "t,c\n0,1\n");
  std::string text, why;
  ASSERT_TRUE(readWholeFile(dir.path / "a.csv", "a.csv", &text, &why)) << why;
  EXPECT_EQ(text, "t,c\n0,1\n");

  EXPECT_FALSE(readWholeFile(dir.path / "none.csv", "none.csv", &text, &why));
  EXPECT_EQ(why, "none.csv: No such file or directory");
  EXPECT_FALSE(readWholeFile(dir.path, "the folder", &text, &why));
  EXPECT_EQ(why, "the folder is not a regular file; an input must be a regular file");
}

// A write replaces the file whole or leaves it as it was; a folder that is
// not there is a message, not a crash, and leaves nothing behind.
TEST(WholeFile, ReplacesWholeOrNotAtAll) {
  TempFolder dir;
  const fs::path path = dir.path / "b.html";
  writeFile(path, "old\n");
  std::string why;
  ASSERT_TRUE(writeWholeFile(path, "b.html", "new\n", &why)) << why;
  EXPECT_EQ(readFile(path), "new\n");

  EXPECT_FALSE(writeWholeFile(dir.path / "nodir" / "c.html", "nodir/c.html", "x", &why));
  EXPECT_EQ(why, "nodir/c.html: No such file or directory");

  // A pipe of that name is not replaced by a file.
  const fs::path pipe = dir.path / "p.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(writeWholeFile(pipe, "p.csv", "x", &why));
  EXPECT_EQ(why, "p.csv is not a regular file; only a regular file is replaced");
  EXPECT_TRUE(fs::is_fifo(pipe));
  fs::remove(pipe);

  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace korva
