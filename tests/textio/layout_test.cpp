#include "textio/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace korva {
namespace {

struct Row {
  const char* layout;
  std::vector<Value> values;
  const char* text;
};

void expectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    Layout l = parseLayout(row.layout);
    EXPECT_EQ(renderLayout(l, row.values), row.text) << row.layout;
  }
}

TEST(Layout, FixedPoint) {
  expectRows({
      {"(F7.3)", {0.5}, "   .500\n"},  // no zero before the point
      {"(F7.3)", {-0.5}, "  -.500\n"},
      {"(F7.3)", {12.3456}, " 12.346\n"},
      {"(F6.1)", {999.96}, "1000.0\n"},  // rounding carries into a new digit
      {"(F5.0)", {3.7}, "   4.\n"},
      {"(F3.0)", {0.3}, " 0.\n"},  // the single zero of a field with no other digit
      {"(F5.0)", {0.0}, "   0.\n"},
      {"(F5.2)", {0.0}, "  .00\n"},
      // A negative value that rounds to zero keeps its sign, as a negative
      // zero does.
      {"(F6.2)", {-0.001}, "  -.00\n"},
      {"(F4.0)", {-0.3}, " -0.\n"},
      {"(F6.2)", {-0.0}, "  -.00\n"},
      {"(F6.2)", {0.001}, "   .00\n"},
      {"(F4.2)", {-0.5}, "-.50\n"},  // fits exactly because no zero is written
      {"(F5.2)", {123.4}, "*****\n"},
      {"(F4.2)", {-1.0}, "****\n"},
      {"(F12.1)", {3.0e8}, " 300000000.0\n"},
      {"(F8.3)", {-0.0004}, "   -.000\n"},
      {"(F7.3)", {9.9996}, " 10.000\n"},  // rounding up adds a digit before the point
      {"(F6.4)", {0.00001}, " .0000\n"},  // no zero even where the field has room for it
      {"(F7.2)", {-999.996}, "*******\n"},  // too wide only once rounded
      // Exact ties round to the even digit.
      {"(F6.2)", {0.125}, "   .12\n"},
      {"(F6.2)", {0.375}, "   .38\n"},
      {"(F4.0)", {2.5}, "  2.\n"},
      {"(F4.0)", {-3.5}, " -4.\n"},
  });
}

TEST(Layout, OneDecimalBelowOne) {
  // A value below 1 in a field of one decimal: the point and one digit, no
  // zero before the point, whatever room the field has.
  expectRows({
      {"(F5.1)", {0.5}, "   .5\n"},
      {"(F5.1)", {-0.5}, "  -.5\n"},
      {"(F2.1)", {0.5}, ".5\n"},     // fits only without the zero
      {"(F4.1)", {0.05}, "  .1\n"},   // rounds up to the first decimal
      {"(F4.1)", {0.04}, "  .0\n"},   // rounds to zero: the decimal is the digit
      {"(F4.1)", {0.96}, " 1.0\n"},   // rounds up to 1: a digit before the point
      {"(F1.1)", {0.5}, "*\n"},
      {"(2F4.1)", {0.3, 7.26}, "  .3 7.3\n"},
  });
}

TEST(Layout, Exponent) {
  expectRows({
      {"(E12.4)", {0.5}, "   .5000E+00\n"},  // the mantissa starts with the point
      {"(E12.4)", {-1234.56}, "  -.1235E+04\n"},
      {"(E10.3)", {0.0}, "  .000E+00\n"},
      {"(E10.3)", {1e-5}, "  .100E-04\n"},
      {"(E10.3)", {9.9996}, "  .100E+02\n"},  // rounding moves the exponent
      {"(E10.3)", {1e-40}, "  .100E-39\n"},
      {"(E15.6)", {3.4028235e38}, "    .340282E+39\n"},
      {"(E8.3)", {-12345.0}, "********\n"},
      {"(E9.3)", {-12345.0}, "-.123E+05\n"},
      // 1P: one digit before the point, d after it; F is not scaled.
      {"(1PE12.4)", {0.5}, "  5.0000E-01\n"},
      {"(1PE12.4)", {-123.456}, " -1.2346E+02\n"},
      {"(1PE12.4)", {0.0}, "   .0000E+00\n"},
      {"(1P,E12.4,F8.3)", {0.5, 0.5}, "  5.0000E-01    .500\n"},
      {"(1PE10.2,E10.2)", {1.0, 1.0}, "  1.00E+00  1.00E+00\n"},  // stays in effect
      {"(2PE12.4)", {123.456}, "  12.346E+01\n"},
      {"(-1PE12.4)", {123.456}, "   .0123E+04\n"},
      // Exact ties round to the even digit.
      {"(E10.2)", {0.125}, "   .12E+00\n"},
      {"(E10.2)", {0.375}, "   .38E+00\n"},
      {"(1PE10.2)", {1.125}, "  1.12E+00\n"},
  });
}

TEST(Layout, IntegersTextsLiteralsBlanksSlashes) {
  expectRows({
      {"(I5)", {42}, "   42\n"},
      {"(I3)", {-42}, "-42\n"},
      {"(I2)", {-42}, "**\n"},
      {"(I3)", {0}, "  0\n"},
      {"(A)", {"Mn"}, "Mn\n"},
      {"(A6)", {"Mn"}, "    Mn\n"},  // right-justified
      {"(A2)", {"Mnxyz"}, "Mn\n"},     // cut to its first characters
      {"(A3,A)", {"abc", "de"}, "abcde\n"},
      {"(a6,i3,f5.1)", {"C", 1, 2.0}, "     C  1  2.0\n"},  // lower-case letters
      {"('ab',3X,'c', X)", {}, "ab   c \n"},
      {"(' Element',' ''',A6,''' in old heat is always in spec')",
       {"Mn"},
       " Element '    Mn' in old heat is always in spec\n"},
      {"(\"say \"\"hi\"\"\")", {}, "say \"hi\"\n"},
      {"(I2/I2)", {1, 2}, " 1\n 2\n"},
      {"(I2,2/,I2)", {1, 2}, " 1\n\n 2\n"},
      {"(I2,/)", {1}, " 1\n\n"},  // a closing slash gives its line, then an empty one
      {"('a'/)", {}, "a\n\n"},
      {"()", {}, "\n"},
      {"(2(I1,2(A1)))", {1, "a", "b", 2, "c", "d"}, "1ab2cd\n"},
      {"(3I2)", {1, 2, 3}, " 1 2 3\n"},
      {"(/A3,'b'/'c')", {"a"}, "\n  ab\nc\n"},
      {"( I2 , 2X ,'z' )", {1}, " 1  z\n"},  // blanks between items
  });
}

TEST(Layout, WritingStopsWhenValuesRunOut) {
  expectRows({
      // No values: literals and blanks up to the first value-needing descriptor.
      {"('x=',F5.2,' m')", {}, "x=\n"},
      {"(3X,'t',I3)", {}, "   t\n"},
      {"(I3,' m',I3,' s')", {5}, "  5 m\n"},
      {"(I3,3X)", {5}, "  5   \n"},  // nX writes its blanks at the end of a line too
      {"(3I4)", {1, 2}, "   1   2\n"},
      {"(I2,' t')", {7}, " 7 t\n"},  // up to the closing parenthesis
  });
}

std::vector<Value> reals(int n, float first) {
  std::vector<Value> v;
  float x = first;
  for (int i = 0; i < n; ++i, x += 1) v.emplace_back(x);
  return v;
}

TEST(Layout, ReuseStartsNewLines) {
  expectRows({
      {"(10F10.5)",
       reals(11, 1),
       "   1.00000   2.00000   3.00000   4.00000   5.00000   6.00000   7.00000   8.00000   9.00000  10.00000\n"
       "  11.00000\n"},
      {"(1X,5E15.6)",
       reals(7, 1),
       "     .100000E+01    .200000E+01    .300000E+01    .400000E+01    .500000E+01\n"
       "     .600000E+01    .700000E+01\n"},
      // Reuse from the last top-level group, with its repeat count.
      {"(A6,3X,3(3X,F8.3,3X),3X,A6)",
       {"Mn", 1.0, 2.0, 3.0, "Si", 4.0},
       "    Mn         1.000         2.000         3.000          Si\n"
       "      4.000      \n"},
      // No closing tag: the blanks up to its A6 are written.
      {"(A6,3X,3(3X,F8.3,3X),3X,A6)",
       {"Mn", 1.0, 2.0, 3.0},
       "    Mn         1.000         2.000         3.000      \n"},
      {"('#DS (m)',2X,10(4X,A6))",
       {"el01", "el02", "el03", "el04", "el05", "el06", "el07", "el08", "el09", "el10", "el11", "el12"},
       "#DS (m)        el01      el02      el03      el04      el05      el06      el07      el08      el09      el10\n"
       "      el11      el12    \n"},
      {"(I2,2(I2,(I3)))", {1, 2, 3, 4, 5, 6, 7}, " 1 2  3 4  5\n 6  7\n"},
  });
}

TEST(Layout, RecordsOfTheResultFiles) {
  expectRows({
      {"('#           nb=',10I15)", {3, -7}, "#           nb=              3             -7\n"},
      {"(I3,F12.4,10E15.6)",
       {1, 2.5, 0.001, -1e10},
       "  1      2.5000    .100000E-02   -.100000E+11\n"},
      {"(1X,E10.3,8F10.3)", {0.5, 1.25, -0.0626}, "   .500E+00     1.250     -.063\n"},
  });
}

TEST(Layout, NonFiniteReals) {
  expectRows({
      {"(F6.2,E5.1)", {std::nanf(""), std::nanf("")}, "   NaN  NaN\n"},
      {"(F10.2,F4.0,F2.0)", {-INFINITY, INFINITY, INFINITY}, " -Infinity Inf**\n"},
  });
}

TEST(Layout, WriteStartsANewLineEachTime) {
  Layout l = parseLayout("(I3)");
  std::ostringstream out;
  writeLayout(out, l, {1});
  writeLayout(out, l, {2});
  writeLayout(out, l);
  EXPECT_EQ(out.str(), "  1\n  2\n\n");
}

TEST(Layout, MalformedLayoutsThrow) {
  for (const char* bad : {"F7.3", "(F7)", "(F7.)", "(I)", "(Q3)", "('abc)", "(I3", "(I3)x", "(0X)", "(I3 I3)",
                          "(3'a')", "(-2X)", "(A0)", "(((((((((((((((((I1)))))))))))))))))"}) {
    EXPECT_THROW(parseLayout(bad), std::invalid_argument) << bad;
  }
}

TEST(Layout, MismatchedValuesThrow) {
  std::vector<Value> text{"abc"}, real{1.5}, integer{1};
  EXPECT_THROW(renderLayout(parseLayout("(F7.3)"), text), std::invalid_argument);
  EXPECT_THROW(renderLayout(parseLayout("(I3)"), real), std::invalid_argument);
  EXPECT_THROW(renderLayout(parseLayout("(A3)"), integer), std::invalid_argument);
  EXPECT_THROW(renderLayout(parseLayout("('abc')"), integer), std::invalid_argument);  // no place for it
  EXPECT_THROW(renderLayout(Layout{}, integer), std::invalid_argument);
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// The F digits agree with the full conversion of the value as a double:
// ties at every place (0.125 to two places is 0.12, 0.375 is 0.38), the
// largest values the quick path takes and the first it leaves, tiny and
// subnormal floats, and a spread of random bit patterns at every precision.
TEST(FixedDigits, SameAsTheFullConversion) {
  auto expectSame = [](float x, int d) {
    char want[400], got[400];
    const std::to_chars_result r = std::to_chars(want, want + sizeof want, static_cast<double>(x),
                                                 std::chars_format::fixed, d);
    ASSERT_EQ(r.ec, std::errc{});
    const int n = fixedDigits(got, sizeof got, x, d);
    ASSERT_EQ(std::string(got, static_cast<std::size_t>(std::max(n, 0))),
              std::string(want, r.ptr))
        << "value " << x << " to " << d << " places";
  };
  const float special[] = {0.0f,     0.5f,    1.5f,     2.5f,   0.125f,  0.375f,   9.5f,
                           99.995f,  1e-30f,  1e-45f,   1e-40f, 0.05f,   123456.7f, 1e7f,
                           9.99e6f,  1e10f,   3.4e38f,  1e14f,  999999.94f};
  for (float x : special) {
    for (int d = 0; d <= 16; ++d) expectSame(x, d);
  }
  std::uint32_t bits = 12345;
  for (int i = 0; i < 200000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    float x;
    const std::uint32_t positive = bits & 0x7fffffffu;
    std::memcpy(&x, &positive, sizeof x);
    if (!std::isfinite(x)) continue;
    expectSame(x, static_cast<int>(bits >> 28));  // 0 to 15 places
    // Values of the size a layout field holds, where ties are frequent.
    const float small = static_cast<float>(bits % 2000000) / 1024.0f;
    expectSame(small, static_cast<int>(bits % 9));
  }
}

}  // namespace
}  // namespace korva
