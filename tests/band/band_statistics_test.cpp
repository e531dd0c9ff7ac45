// The statistics of a band: percent points and their sampling error, the
// cuts at risk and the risk of a margin.
#include "band/band_statistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korva::testing {
namespace {

TEST(BandStatistics, SpreadOfKnownValues) {
  std::vector<double> v;
  for (int i = 100; i >= 0; --i) v.push_back(i);  // 0 to 100, unsorted
  const Spread s = spreadOf(v);
  EXPECT_DOUBLE_EQ(s.mean, 50);
  // 0 to 100: the variance with n - 1 is 101 x 102 / 12.
  EXPECT_NEAR(s.sd, std::sqrt(101.0 * 102.0 / 12.0), 1e-9);
  EXPECT_DOUBLE_EQ(s.p5, 5);
  EXPECT_DOUBLE_EQ(s.p50, 50);
  EXPECT_DOUBLE_EQ(s.p95, 95);
  // One standard error of the share is sqrt(0.05 * 0.95 / 101) = 0.0217.
  EXPECT_NEAR(s.p5Error, 2.17, 0.01);
  EXPECT_DOUBLE_EQ(percentPoint({1, 3}, 0.25), 1.5);
  EXPECT_EQ(spreadOf({}).mean, 0);
  EXPECT_EQ(spreadOf({4}).sd, 0);
}

TEST(BandStatistics, RiskCutsLieOutsideTheSpreadOnTheSideAgainstEachGrade) {
  std::vector<SampleCuts> samples;
  for (int i = 0; i <= 100; ++i) samples.push_back({10.0 + i * 0.01, 20.0 + i * 0.02});
  const RiskCuts r = riskCuts(samples, 0.1);
  // The old cut: 10 % of the samples end the old grade before it.
  EXPECT_NEAR(r.dold, 10.1, 1e-12);
  // The new cut: 10 % of the samples begin the new grade after it.
  EXPECT_NEAR(r.dnew, 21.8, 1e-12);
  EXPECT_NEAR(r.total, 11.7, 1e-12);
  EXPECT_GT(r.doldError, 0);
  EXPECT_GT(r.dnewError, r.doldError);  // the new cuts spread twice as far

  const MarginRisk m = marginRisk(samples, {10.5, 21.0}, 0.2);
  EXPECT_DOUBLE_EQ(m.dold, 10.3);
  EXPECT_DOUBLE_EQ(m.dnew, 21.2);
  EXPECT_NEAR(m.riskOld, 30.0 / 101, 1e-12);  // dold 10.00 to 10.29
  EXPECT_NEAR(m.riskNew, 40.0 / 101, 1e-12);  // dnew 21.22 to 22.00
}

TEST(BandStatistics, SamplingErrorFallsAsOneOverTheRootOfTheSamples) {
  // Evenly spread values stand for a uniform: the error of its 1 % point
  // halves when the samples grow fourfold.
  auto errorWith = [](int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back((i + 0.5) / n);
    return percentPointError(v, 0.01);
  };
  const double e1 = errorWith(1000), e4 = errorWith(4000), e16 = errorWith(16000);
  EXPECT_NEAR(e1 / e4, 2.0, 0.1);
  EXPECT_NEAR(e4 / e16, 2.0, 0.1);
}

TEST(BandStatistics, RankCorrelationOfMonotoneTiedAndUnrelatedSeries) {
  const std::vector<double> x{1, 2, 3, 4, 5, 6};
  // Any rising series: 1, any falling: -1, whatever its shape.
  EXPECT_DOUBLE_EQ(rankCorrelation(x, {1, 8, 27, 64, 125, 216}), 1);
  EXPECT_DOUBLE_EQ(rankCorrelation(x, {6, 0, -1, -7, -8, -100}), -1);
  // Ties take their mean rank: ranks 1.5 1.5 3 4 5 6 against 1..6.
  const double r = rankCorrelation(x, {2, 2, 3, 4, 5, 6});
  EXPECT_NEAR(r, 17.0 / std::sqrt(17.5 * 17.0), 1e-12);
  EXPECT_EQ(rankCorrelation(x, {3, 3, 3, 3, 3, 3}), 0);
  EXPECT_EQ(rankCorrelation({1, 2}, {1, 2}), 0);
  EXPECT_NEAR(rankCorrelationError(0, 103), 0.106, 1e-12);
  EXPECT_EQ(rankCorrelationError(1, 103), 0);
}

}  // namespace
}  // namespace korva::testing
