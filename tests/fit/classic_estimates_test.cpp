#include "fit/classic_estimates.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fit_fixture.h"

namespace korva {
namespace {

using namespace korva::testing;

// F of a plug p followed by one mixed volume m (theta units).
auto plugThenMixed(double p, double m) {
  return [=](double t) {
    const double th = t * kFlow / kVolume;
    return th < p ? 0.0 : 1 - std::exp(-(th - p) / m);
  };
}

// Mean of that curve's E up to theta = 2.
double meanToTwo(double p, double m) {
  const double u = 2 - p, e = std::exp(-u / m);
  return p + (m - (u + m) * e) / (1 - e);
}

TEST(ClassicEstimates, PlugThenMixedVolume) {
  const double p = 0.18, m = 0.55;
  const auto c = normalised(stepCsv(plugThenMixed(p, m), 4000, 400));
  ASSERT_TRUE(c.ok());
  const ClassicEstimates e = classicEstimates(*c);
  EXPECT_NEAR(e.firstAppearance, p, 0.012);
  EXPECT_NEAR(e.peak, p, 0.025);  // the sample after the jump
  EXPECT_NEAR(e.meanToTwo, meanToTwo(p, m), 0.005);
  EXPECT_NEAR(e.mean, p + m, 0.01);
  EXPECT_TRUE(e.reachesTwo);
  EXPECT_NEAR(e.plug, e.firstAppearance, 1e-12);
  EXPECT_NEAR(e.dead, 1 - e.meanToTwo, 1e-12);
  EXPECT_NEAR(e.plug + e.mixed + e.dead, 1, 1e-12);
  EXPECT_TRUE(e.unphysical.empty());
}

TEST(ClassicEstimates, NoiseInTheBaselineIsNotTheFirstAppearance) {
  const double p = 0.3, m = 0.4;
  const auto c = normalised(stepCsv(plugThenMixed(p, m), 4000, 400, 0.2, 3.0, 0.02, 5));
  ASSERT_TRUE(c.ok());
  EXPECT_NEAR(classicEstimates(*c).firstAppearance, p, 0.02);
}

TEST(ClassicEstimates, SaysWhenTheyAreUnphysical) {
  // A mean residence time up to theta 2 above the nominal one: the dead
  // volume comes out negative.
  const auto c = normalised(stepCsv(plugThenMixed(0.6, 0.8), 8000, 400));
  ASSERT_TRUE(c.ok());
  const ClassicEstimates e = classicEstimates(*c);
  EXPECT_NEAR(e.dead, 1 - meanToTwo(0.6, 0.8), 0.01);
  EXPECT_LT(e.dead, 0);
  ASSERT_EQ(e.unphysical.size(), 1u);
  EXPECT_EQ(e.unphysical[0].substr(0, 24), "a negative dead volume (");

  // A curve that ends before theta = 2 takes its mean to its end.
  const auto shortCurve = normalised(stepCsv(plugThenMixed(0.1, 0.2), 900, 100));
  ASSERT_TRUE(shortCurve.ok());
  const ClassicEstimates s = classicEstimates(*shortCurve);
  EXPECT_FALSE(s.reachesTwo);
  EXPECT_NEAR(s.meanToTwo, s.mean, 1e-12);
}

}  // namespace
}  // namespace korva
