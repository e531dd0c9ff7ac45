// Numbers as text: fixed decimals and significant digits for a reader (no
// signed zero, "-" for a non-number), the shortest round trip for a program.
#include "textio/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace korva {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberText, FixedAndSignificantForAReader) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {fixedText(3.14159, 2), "3.14"},
      {fixedText(-2.5, 1), "-2.5"},
      {fixedText(-0.0, 2), "0.00"},
      {fixedText(-0.004, 2), "0.00"},  // rounds to zero: no sign
      {fixedText(-0.005001, 2), "-0.01"},
      {fixedText(0.125, 2), "0.12"},  // a tie rounds to even, as the value is exact
      {fixedText(2.5, 0), "2"},
      {fixedText(1e20, 1), "100000000000000000000.0"},
      {fixedText(1.7976931348623157e308, 0).substr(0, 6), "179769"},
      {fixedText(kNaN, 3), "-"},
      {fixedText(kInf, 3), "-"},
      {fixedText(-kInf, 3), "-"},
      {significantText(0.001234567), "0.00123457"},
      {significantText(1234567.0), "1.23457e+06"},
      {significantText(1.5e-12, 4), "1.5e-12"},
      {significantText(-1e-300, 3), "-1e-300"},  // small is not zero: the sign stays
      {significantText(-0.0), "0"},
      {significantText(100.0, 4), "100"},
      {significantText(kNaN), "-"},
      {significantText(-kInf, 4), "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(NumberText, ShortestReadsBackToTheSameValue) {
  EXPECT_EQ(shortestText(0.23f), "0.23");
  EXPECT_EQ(shortestText(7000.0f), "7000");
  EXPECT_EQ(shortestText(-1e-20f), "-1e-20");
  EXPECT_EQ(shortestText(1.1), "1.1");
  EXPECT_EQ(shortestText(0.1 + 0.2), "0.30000000000000004");
  // A program's text keeps the sign of zero; a non-number is named.
  EXPECT_EQ(shortestText(-0.0f), "-0");
  EXPECT_EQ(shortestText(kNaN), "nan");
  EXPECT_EQ(shortestText(-kNaN), "nan");
  EXPECT_EQ(shortestText(-kInf), "-inf");
  for (float v : {0.1f, 1.0f / 3.0f, 12.939957f, 3.4028235e38f, 1.4e-45f, -5.5e-39f}) {
    const std::string s = shortestText(v);
    float back = 0;
    std::from_chars(s.data(), s.data() + s.size(), back);
    EXPECT_EQ(back, v) << s;
  }
}

TEST(NumberText, AVariedValueIsTheShortestDecimalOfItsFloat) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.1000000000000001, "1.1"},
      {1.2000000000000002, "1.2"},
      {0.1 + 0.2, "0.3"},
      {0.0175, "0.0175"},
      {7136.0, "7136"},
      {1.0 / 3.0, "0.33333334"},
      {1e39, "1e+39"},  // beyond a float: its own shortest double
  };
  for (const auto& c : cases) EXPECT_EQ(shortestAsFloat(c.value), c.text) << c.value;
}

TEST(NumberText, ColumnsArePaddedNotCut) {
  EXPECT_EQ(padLeft("1.5", 6), "   1.5");
  EXPECT_EQ(padRight("boxLen1", 9), "boxLen1  ");
  EXPECT_EQ(padLeft("123456", 4), "123456");
}

}  // namespace
}  // namespace korva
