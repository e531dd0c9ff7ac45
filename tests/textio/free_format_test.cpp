#include "textio/free_format.h"

#include <gtest/gtest.h>

#include <sstream>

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
