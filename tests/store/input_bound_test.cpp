// The input bound at its edge: a file of exactly kMaxInputBytes is read
// whole, one byte more is refused with the bound (the unreadable inputs
// beyond it are in tests/support/unreadable_inputs.h).
#include <gtest/gtest.h>

#include <string>

#include "store/input_files.h"
#include "store/whole_file.h"
#include "support/temp_folder.h"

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

}  // namespace
}  // namespace korva::testing
