// The running percent points of a band's profiles: the points of a known
// set of samples within a bin, the counts of two parts adding up to the
// whole in any order, and a profile taken at other positions.
#include "band/profile_band.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "band/band_statistics.h"

namespace korva::testing {
namespace {

TEST(ProfileBand, PointsAreThoseOfTheSamplesWithinOneBin) {
  // Two positions, one profile: at the first the samples 0.0001 to 0.9999
  // (closer than a bin) in an order of their own, at the second their
  // mirror 1 - v.
  ProfileBand band({-1.0, 2.0}, 1);
  std::vector<double> values;
  for (int i = 0; i < 9999; ++i) {
    const double v = ((i * 379) % 9999 + 1) / 10000.0;
    values.push_back(v);
    band.add({static_cast<float>(v), static_cast<float>(1 - v)});
  }
  std::sort(values.begin(), values.end());
  EXPECT_EQ(band.samples, 9999);
  const double bin = 1.0 / kProfileBins;
  for (double p : {0.0, 0.01, 0.05, 0.5, 0.95, 0.99, 1.0}) {
    EXPECT_NEAR(band.point(0, 0, p), percentPoint(values, p), bin) << p;
    EXPECT_NEAR(band.point(0, 1, p), 1 - percentPoint(values, 1 - p), bin) << p;
  }
  // Values beyond the heats fall in the end bins.
  ProfileBand ends({0.0}, 1);
  ends.add({-0.5F});
  ends.add({1.5F});
  EXPECT_LT(ends.point(0, 0, 0), bin);
  EXPECT_GT(ends.point(0, 0, 1), 1 - bin);
}

TEST(ProfileBand, PartsMergedInAnyOrderAreTheWholeBand) {
  ProfileBand whole({0.0, 1.0}, 2), odd({0.0, 1.0}, 2), even({0.0, 1.0}, 2);
  for (int i = 0; i < 50; ++i) {
    const float v = static_cast<float>(i) / 50;
    const std::vector<float> profiles = {v, v * v, 1 - v, 0.5F};
    whole.add(profiles);
    (i % 2 ? odd : even).add(profiles);
  }
  ProfileBand a = odd, b = even;
  a.merge(even);
  b.merge(odd);
  EXPECT_EQ(a.counts, whole.counts);
  EXPECT_EQ(b.counts, whole.counts);
  EXPECT_EQ(a.samples, 50);
  EXPECT_EQ(a.point(1, 0, 0.25), whole.point(1, 0, 0.25));
}

TEST(ProfileBand, ProfileAtOtherPositionsIsLinearAndConstantPastItsEnds) {
  std::vector<float> out;
  profileAt({0, 1, 3}, {0, 2, 6}, {-1, 0, 0.5, 1, 2, 3, 4}, &out);
  EXPECT_EQ(out, (std::vector<float>{0, 0, 1, 2, 4, 6, 6}));
}

}  // namespace
}  // namespace korva::testing
