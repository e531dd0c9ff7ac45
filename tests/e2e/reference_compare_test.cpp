// The comparison rules of the reference test: a comparison that accepts too
// much would let every fault through it.
#include <gtest/gtest.h>

#include "e2e/reference_compare.h"

namespace korva::testing {
namespace {

struct LinePair {
  const char* file;
  const char* expected;
  const char* written;
  bool agrees;
};

TEST(ReferenceCompare, LayoutLinesExactlyFreeFormatLinesByTokenWithinTolerance) {
  const LinePair cases[] = {
      // Trailing blanks never count.
      {"a.cct", "   .12345", "   .12345   ", true},
      // Profile files and layout lines of the reports: character for character.
      {"a.cct", "   .12345", "   .12346", false},
      {"a.csf", "   .12345", "    .1235", false},
      {"a.dst", "C             -7.048         1.626          .000      s",
       "C              -7.05          1.63           .00      s", false},
      {"a.dst", "Cr             7.060        -2.969          .000      none",
       "Cr             7.060        -2.969         0.000      none", false},
      {"console.txt", " volume left in tundish =          .5893E+01  (m3)",
       " volume left in tundish =          .5894E+01  (m3)", false},
      // Free-format lines: spacing and the form of a number are free.
      {"a.min", "  -17.9399567       .166666746", "      -17.939960   1.666667E-01", true},
      {"a.min", "       .0          .166666746", "      0.0          1.666667E-01", true},
      {"console.txt", "           1 >C        .180000007       5.99999987E-02",
       "           1>C        1.800000E-01   6.000000E-02", true},
      {"console.txt", " hour,min,sec   10.0000000        .00000000       36000.0000",
       " hour,min,sec      10.000000   0.000000E+00   36000.000000", true},
      {"a.dst", " Lower concentration limit for all elements is:     .00000000",
       " Lower concentration limit for all elements is:    0.000000E+00", true},
      // ... within 2e-4 relative or 2e-5 absolute, no further.
      {"a.cob", "  1000.00000", "  1000.19995", true},
      {"a.cob", "  1000.00000", "  1000.30005", false},
      {"a.cob", "  .00000000", "  1.9E-05", true},
      {"a.cob", "  .00000000", "  3.0E-05", false},
      // Text tokens and the number of tokens must agree.
      {"a.tun", "  1 >C  .5", "  1 *C  .5", false},
      {"a.tun", "  12  .5", "  1  .5", false},
      {"a.tun", "  1 .5", "  1 .5 .5", false},
      {"a.max", "  1 .5", "  1 .5 abc", false},
      {"a.max", "  nan", "  nan", true},
  };
  for (const LinePair& c : cases) {
    EXPECT_EQ(!firstDifference(c.file, c.expected, c.written), c.agrees)
        << c.file << ": [" << c.expected << "] against [" << c.written << "]";
  }
}

TEST(ReferenceCompare, DifferenceNamesFileLineAndBothTexts) {
  EXPECT_EQ(firstDifference("x.rcb", "a\nb\nc\n", "a\nb\nc\n"), std::nullopt);
  EXPECT_EQ(firstDifference("x.rcb", "a\nb\nc\n", "a\nB\nc\n").value(),
            "x.rcb line 2 (of 3 expected, 3 written)\n  expected: [b]\n  korva:    [B]");
  EXPECT_EQ(firstDifference("x.rcb", "a\nb\n", "a\n").value(),
            "x.rcb line 2 (of 2 expected, 1 written)\n  expected: [b]\n  korva:    [(no line)]");
  EXPECT_EQ(firstDifference("x.tun", "a\n", "a\n\n").value(),
            "x.tun line 2 (of 1 expected, 2 written)\n  expected: [(no line)]\n  korva:    []");
}

}  // namespace
}  // namespace korva::testing
