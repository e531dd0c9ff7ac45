#include "textio/free_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace korva {
namespace {

TEST(FreeFormat, RealsInFifteenColumns) {
  struct Case {
    float x;
    const char* text;
  } cases[] = {
      {12.5f, "      12.500000"},
      {0.5f, "   5.000000E-01"},
      {1.0f, "       1.000000"},
      {-3.25f, "      -3.250000"},
      {0.0f, "   0.000000E+00"},
      {1234567.0f, " 1234567.000000"},
      {12345678.0f, "   1.234568E+07"},
      {9999999.5f, "   1.000000E+07"},  // rounds out of the fixed range
      {3.14159274f, "       3.141593"},
      {123.456f, "     123.456000"},
      {-0.001f, "  -1.000000E-03"},
      {7000.0f, "    7000.000000"},
      // The ends of the fixed range, denormals and the largest reals.
      {0.99999997f, "   9.999999E-01"},  // the real just below 1
      {9999999.0f, " 9999999.000000"},   // the real just below 1e7
      {-9999999.0f, "-9999999.000000"},
      {1e-40f, "   9.999946E-41"},
      {-3.4028235e38f, "  -3.402823E+38"},
      {-0.0f, "  -0.000000E+00"},  // keeps its sign, like a negative zero in a layout
      // Exact ties of the eighth digit round to the even seventh.
      {1048576.5f, " 1048576.000000"},
      {1048577.5f, " 1048578.000000"},
      {-0.12890625f, "  -1.289062E-01"},
      {0.12890635f, "   1.289064E-01"},  // just above the tie
  };
  for (const Case& c : cases) EXPECT_EQ(freeFormatReal(c.x), c.text) << c.x;
}

TEST(FreeFormat, LineStartsWithBlankAndKeepsTextsUnchanged) {
  std::ostringstream out;
  writeFree(out, {"hour,min,sec", 12, 1.5f});
  EXPECT_EQ(out.str(), " hour,min,sec         12       1.500000\n");
  std::ostringstream two;
  writeFree(two, {"  "});
  EXPECT_EQ(two.str(), "   \n");
}

}  // namespace
}  // namespace korva

// The writers take their digits from std::to_chars and rely on it rounding
// exactly as printf's %.*f and %.*e do (the exact value of the real, ties to
// even); a standard library that rounds otherwise would change result files.
TEST(FreeFormat, DigitsRoundAsPrintfRoundsThem) {
  std::mt19937 random(15);
  std::vector<float> xs;
  for (int i = 0; i < 20000; ++i) xs.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  for (int j = 1; j <= 12; ++j) {
    for (int k = 1; k <= 400; ++k) xs.push_back(std::ldexp(static_cast<float>(k), -j));  // ties
  }
  char a[512];
  char b[512];
  for (float f : xs) {
    if (!std::isfinite(f)) continue;
    const double x = std::fabs(static_cast<double>(f));
    for (int d = 0; d <= 8; ++d) {
      const int n = std::snprintf(a, sizeof a, "%.*e", d, x);
      const char* end = std::to_chars(b, b + sizeof b, x, std::chars_format::scientific, d).ptr;
      ASSERT_EQ(std::string(a, static_cast<std::size_t>(n)), std::string(static_cast<const char*>(b), end)) << f << " " << d;
      if (x > 1e30) continue;
      const int m = std::snprintf(a, sizeof a, "%.*f", d, x);
      end = std::to_chars(b, b + sizeof b, x, std::chars_format::fixed, d).ptr;
      ASSERT_EQ(std::string(a, static_cast<std::size_t>(m)), std::string(static_cast<const char*>(b), end)) << f << " " << d;
    }
  }
}
