/*
 * Checks the table helpers at their edges: two row searches against each other and against fixed
 * rows, the line through two rows, and the index bases of the fixed-size tables.
 */
#include "store/tables.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(Bracket, ScanAndBisectionAgreeIncludingTiesAndEnds) {
  const float keys[] = {0, 1, 1, 1, 2, 5, 5, 9};
  const int n = 8;
  auto key = [&](int i) { return keys[i - 1]; };
  for (float x : {-1.0f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 5.0f, 7.0f, 9.0f, 10.0f}) {
    Bracket a = bracketScan(n, x, key);
    Bracket b = bracketSorted(n, x, key);
    EXPECT_EQ(a.lo, b.lo) << x;
    EXPECT_EQ(a.hi, b.hi) << x;
  }
  // Equal keys: the last of them is the lower row.
  EXPECT_EQ(bracketScan(n, 1.0f, key).lo, 4);
  EXPECT_EQ(bracketScan(n, 1.0f, key).hi, 5);
  // Outside the table both rows are the end row.
  EXPECT_EQ(bracketScan(n, -1.0f, key).lo, 1);
  EXPECT_EQ(bracketScan(n, -1.0f, key).hi, 1);
  // The last key already counts as outside: 9 gives row 8 twice, not rows 7 and 8.
  EXPECT_EQ(bracketScan(n, 9.0f, key).lo, 8);
  EXPECT_EQ(bracketScan(n, 9.0f, key).hi, 8);
}

TEST(InterpolateLinear, ExtendsTheLineAndHoldsCloseKeys) {
  EXPECT_FLOAT_EQ(interpolateLinear(3, 1, 2, 10, 20), 30);
  EXPECT_FLOAT_EQ(interpolateLinear(0, 1, 2, 10, 20), 0);
  // The keys are about 5e-7 apart, so the first value is held; dividing by that gap would give
  // tens of millions.
  EXPECT_FLOAT_EQ(interpolateLinear(5, 1, 1 + 5e-7f, 10, 20), 10);
}

TEST(Tables, OneBasedAndColumnZero) {
  Mat<float, 3, 7, 1, 0> vf;
  vf(1, 0) = 5;
  vf(3, 6) = 7;
  EXPECT_EQ(vf.v.front(), 5);
  EXPECT_EQ(vf.v.back(), 7);
  Vec<int, 4> v;
  v(4) = 2;
  EXPECT_EQ(v.v[3], 2);
}

#if KORVA_CHECKED
TEST(TablesDeathTest, IndexSlipAborts) {
  Vec<float, 4> v;
  EXPECT_DEATH(v(5) = 1, "table index 5 outside 1..4");
  // With no bases given, columns start at 1, so column 0 is refused here though vf above accepts
  // it.
  Mat<float, 2, 3> m;
  EXPECT_DEATH(m(1, 0) = 1, "table index 0 outside 1..3");
}
#endif

}  // namespace
}  // namespace korva
