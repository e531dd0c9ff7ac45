#include "plot/ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korva::plot {
namespace {

TEST(NiceTicks, RoundStepsCoverTheData) {
  struct Case {
    double lo, hi;
    double axisLo, axisHi, step;
    int decimals;
  };
  const Case cases[] = {
      {0, 1, 0, 1, 0.2, 1},
      {-5, 20, -5, 20, 5, 0},           // the example's product length
      {0.013, 0.087, 0.01, 0.09, 0.01, 2},
      {0.1, 0.3, 0.1, 0.3, 0.05, 2},    // ends a rounding error off a tick
      {20, -5, -5, 20, 5, 0},           // either order
      {-3612.4, 1805.2, -4000, 2000, 1000, 0},
      {1.40, 1.55, 1.4, 1.55, 0.05, 2},
      {3, 3, 2.7, 3.3, 0.1, 1},          // one value: widened around it
      {0, 0, -1, 1, 0.5, 1},
  };
  for (const Case& c : cases) {
    const AxisTicks t = niceTicks(c.lo, c.hi);
    SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
    EXPECT_NEAR(t.step, c.step, 1e-12);
    EXPECT_NEAR(t.lo, c.axisLo, 1e-9);
    EXPECT_NEAR(t.hi, c.axisHi, 1e-9);
    EXPECT_EQ(t.decimals, c.decimals);
    ASSERT_FALSE(t.values.empty());
    EXPECT_DOUBLE_EQ(t.values.front(), t.lo);
    EXPECT_DOUBLE_EQ(t.values.back(), t.hi);
  }
}

// A raw step from 7 up to 10 rounds up to 10, not down to 5: 0 to 40 in
// five ticks, not nine.
TEST(NiceTicks, RawStepAboveSevenRoundsUpToTheNextPowerOfTen) {
  const AxisTicks t = niceTicks(0, 40);
  EXPECT_DOUBLE_EQ(t.step, 10);
  EXPECT_EQ(t.values.size(), 5u);
}

TEST(NiceTicks, StepIsOneTwoOrFiveAndCountStaysReadable) {
  for (double lo : {-1e20, -731.0, -0.004, 0.0, 17.0}) {
    for (double span : {1e-7, 0.03, 1.0, 7.7, 1234.5, 3e21}) {
      const AxisTicks t = niceTicks(lo, lo + span);
      SCOPED_TRACE(testing::Message() << lo << " + " << span);
      const double mantissa = t.step / std::pow(10.0, std::floor(std::log10(t.step) + 1e-9));
      EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                  std::fabs(mantissa - 5) < 1e-9)
          << mantissa;
      // Within a rounding slack of a billionth of a step.
      EXPECT_LE(t.lo, lo + 1e-9 * t.step);
      EXPECT_GE(t.hi, lo + span - 1e-9 * t.step);
      EXPECT_GE(t.values.size(), 3u);
      EXPECT_LE(t.values.size(), 12u);
    }
  }
}

TEST(NiceTicks, NonFiniteEndsGiveTheUnitAxis) {
  const double inf = std::numeric_limits<double>::infinity();
  for (auto [lo, hi] : {std::pair{std::nan(""), 1.0}, std::pair{-inf, 2.0},
                        std::pair{-1e308, 1e308}}) {
    const AxisTicks t = niceTicks(lo, hi);
    EXPECT_EQ(t.lo, 0);
    EXPECT_EQ(t.hi, 1);
  }
}

TEST(TickLabel, DigitsOfTheStepAndNoNegativeZero) {
  EXPECT_EQ(tickLabel(2.5, 1), "2.5");
  EXPECT_EQ(tickLabel(-5, 0), "-5");
  EXPECT_EQ(tickLabel(-1e-17, 1), "0.0");  // zero reached by adding steps
  EXPECT_EQ(tickLabel(-0.0, 0), "0");
  EXPECT_EQ(tickLabel(0.30000000000000004, 2), "0.30");
}

}  // namespace
}  // namespace korva::plot
