// The input bounds at their edges: a file of exactly kMaxInputBytes is read
// whole, one byte more is refused with the bound (the unreadable inputs
// beyond it are in tests/support/unreadable_inputs.h); a line of exactly
// kMaxLineLength characters is read, one more is refused with its line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "store/input_files.h"
#include "store/whole_file.h"
#include "support/temp_folder.h"
#include "textio/reader.h"

namespace korva::testing {
namespace {

TEST(InputBound, AFileOfExactlyTheBoundIsReadAndOneByteMoreIsNot) {
  TempFolder dir;
  const fs::path path = dir.path / "big.csv";
  // Lines of 1024 bytes, each well within the line bound.
  const std::string line = std::string(1023, 'x') + "\n";
  std::string full;
  full.reserve(kMaxInputBytes);
  while (full.size() < kMaxInputBytes) full += line;
  ASSERT_EQ(full.size(), kMaxInputBytes);
  writeFile(path, full);

  std::string text, why;
  ASSERT_TRUE(readWholeFile(path, "big.csv", &text, &why)) << why;
  EXPECT_EQ(text.size(), kMaxInputBytes);

  writeFile(path, full + "x");
  EXPECT_FALSE(readWholeFile(path, "big.csv", &text, &why));
  EXPECT_EQ(why, "big.csv is larger than 16 MiB (16777216 bytes)");
}

// The line bound at its edge, as every input is read whole: 65 536
// characters pass with any line end (CR LF, LF, a CR or nothing at the end
// of the file), one more is refused with its line; and the reader that takes
// the lines afterwards draws the bound at the same place.
TEST(InputBound, ALineOfExactlyTheBoundIsReadWhateverItsEnd) {
  const std::string atBound(kMaxLineLength, 'x');
  const struct {
    const char* name;
    std::string text;
    int refusedLine;  // 0: read
  } cases[] = {
      {"CR LF", atBound + "\r\nnext\r\n", 0},
      {"LF", atBound + "\nnext\n", 0},
      {"no line end", "first\r\n" + atBound, 0},
      {"a CR at the end of the file", atBound + "\r", 0},
      {"one more before CR LF", "first\r\n" + atBound + "y\r\n", 2},
      {"one more before LF", atBound + "y\n", 1},
      {"one more without a line end", "a\nb\n" + atBound + "y", 3},
      {"a CR within the line counts", atBound + "\r\r\n", 1},
  };
  TempFolder dir;
  const fs::path path = dir.path / "long.inp";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path, c.text);
    std::string text, why;
    const bool read = readWholeFile(path, "long.inp", &text, &why);
    EXPECT_EQ(read, c.refusedLine == 0) << why;
    if (c.refusedLine == 0) {
      EXPECT_EQ(text, c.text);
    } else {
      EXPECT_EQ(why, "long.inp line " + std::to_string(c.refusedLine) +
                         " is longer than 65536 characters (64 KiB)");
    }
    std::istringstream in(c.text);
    TextSource src{&in, "long.inp"};
    std::string line;
    while (readRawLine(src, &line)) {
      EXPECT_LE(line.size(), kMaxLineLength);
    }
    EXPECT_EQ(src.lineTooLong, c.refusedLine != 0);
    if (c.refusedLine != 0) {
      EXPECT_EQ(src.lineNo, c.refusedLine);
    }
  }
}

}  // namespace
}  // namespace korva::testing
