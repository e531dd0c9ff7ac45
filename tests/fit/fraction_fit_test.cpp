#include "fit/fraction_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

#include "fit/classic_estimates.h"
#include "fit_fixture.h"

namespace korva {
namespace {

using namespace korva::testing;

FittedFractions fitCsv(const std::string& csv, TestKind kind = TestKind::Step) {
  const auto c = normalised(csv, kind);
  EXPECT_TRUE(c.ok()) << c.error().text();
  const auto r = fitFractions(*c, classicEstimates(*c), FitSetup{});
  EXPECT_TRUE(r.ok()) << r.error().text();
  return *r;
}

struct KnownSet {
  const char* what;
  VolumeFractions row;
};

TEST(FractionFit, KorvasOwnCurvesAreFittedBack) {
  const double tEnd = 3000;  // theta up to 6
  for (const KnownSet& k : {
           KnownSet{"plugs, mixed, dead", {0.35f, 0.25f, 0.1f, 0.1f, 0.1f, 0.1f}},
           KnownSet{"no dead volume", {0.4f, 0.3f, 0.15f, 0.15f, 0, 0}},
           KnownSet{"m2 much smaller than m1", {0.5f, 0.05f, 0.1f, 0.1f, 0.15f, 0.1f}},
       }) {
    const FittedFractions f = fitCsv(stepCsv(modelF(k.row, tEnd), tEnd, 200));
    const VolumeFractions& w = k.row;
    EXPECT_NEAR(f.p, w.p1 + w.p2, 0.005) << k.what;
    EXPECT_NEAR(f.m1, w.m1, 0.005) << k.what;
    EXPECT_NEAR(f.m2, w.m2, 0.005) << k.what;
    EXPECT_NEAR(f.d, w.d1 + w.d2, 0.005) << k.what;
    EXPECT_LT(f.rms, 1e-3) << k.what;
    EXPECT_NEAR(f.row.m1 + f.row.m2 + f.row.p1 + f.row.p2 + f.row.d1 + f.row.d2, 1.0, 1e-6);
  }
}

// A curve with a long tail (theta 10) from a finely resolved outlet: the
// base model's 100 rows bias the fit; its outlet at resolution 4 (397 rows)
// fits it back within a few thousandths.
TEST(FractionFit, ALongTailIsFittedBackOnAFinerOutlet) {
  const double tEnd = 5000;  // theta 10
  const VolumeFractions truth{0.35f, 0.25f, 0.1f, 0.1f, 0.1f, 0.1f};
  const auto c = normalised(stepCsv(modelF(truth, tEnd, 32), tEnd, 400));
  ASSERT_TRUE(c.ok()) << c.error().text();
  auto error = [&](int resolution) {
    FitSetup setup;
    setup.resolution = resolution;
    const auto r = fitFractions(*c, classicEstimates(*c), setup);
    EXPECT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->history.time.size(), 99u * resolution + 1);
    return std::max({std::fabs(r->p - 0.2), std::fabs(r->m1 - 0.35), std::fabs(r->m2 - 0.25)});
  };
  const double base = error(1), fine = error(4);
  EXPECT_LT(fine, 0.003);
  EXPECT_LT(fine, base / 2) << base;
}

TEST(FractionFit, PlugAndOneMixedVolumeInClosedForm) {
  const double p = 0.18, m = 0.55;  // dead 0.27
  auto F = [&](double t) {
    const double th = t * kFlow / kVolume;
    return th < p ? 0.0 : 1 - std::exp(-(th - p) / m);
  };
  const FittedFractions f = fitCsv(stepCsv(F, 2500, 250), TestKind::Step);
  EXPECT_NEAR(f.p, p, 0.01);
  EXPECT_NEAR(f.m1, m, 0.01);
  EXPECT_LT(f.m2, 0.01);
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

using namespace korva::testing;

// Plug p, then two mixed volumes m1 != m2 in series, in closed form.
struct TwoMixed {
  double p, m1, m2;
  double theta(double t) const { return t * kFlow / kVolume - p; }
  double F(double t) const {
    const double u = theta(t);
    return u <= 0 ? 0 : 1 - (m1 * std::exp(-u / m1) - m2 * std::exp(-u / m2)) / (m1 - m2);
  }
  double E(double t) const {
    const double u = theta(t);
    return u <= 0 ? 0 : (std::exp(-u / m1) - std::exp(-u / m2)) / (m1 - m2);
  }
};

TEST(FractionFit, StepAndPulseFormsGiveTheSameFractions) {
  const TwoMixed k{0.15, 0.4, 0.15};
  const FittedFractions step = fitCsv(stepCsv([&](double t) { return k.F(t); }, 3500, 300));
  const FittedFractions pulse =
      fitCsv(stepCsv([&](double t) { return k.E(t); }, 3500, 300, 0.1, 2.0), TestKind::Pulse);
  for (auto [a, b, want] : {std::tuple{step.p, pulse.p, k.p}, std::tuple{step.m1, pulse.m1, k.m1},
                            std::tuple{step.m2, pulse.m2, k.m2},
                            std::tuple{step.d, pulse.d, 1 - k.p - k.m1 - k.m2}}) {
    EXPECT_NEAR(a, b, 0.01);
    EXPECT_NEAR(a, want, 0.01);
    EXPECT_NEAR(b, want, 0.01);
  }
}

TEST(FractionFit, TwoPercentNoiseMovesTheFitLittleAndWithinItsErrors) {
  // A point every 3 s, as a logger of a tracer test takes them; noise of 2 %
  // of the step on each, three fixed seeds.
  const auto F = modelF({0.45f, 0.15f, 0.1f, 0.1f, 0.1f, 0.1f}, 3000);
  const FittedFractions clean = fitCsv(stepCsv(F, 3000, 1001));
  ASSERT_TRUE(clean.stdErr);
  for (unsigned seed : {1u, 2u, 3u}) {
    const FittedFractions noisy = fitCsv(stepCsv(F, 3000, 1001, 0.2, 3.0, 0.02, seed));
    EXPECT_NEAR(noisy.rms, 0.02, 0.002) << seed;
    ASSERT_TRUE(noisy.stdErr) << seed;
    // p, m1 + m2 and d, with their errors' places.
    const std::pair<double, int> moved[3] = {{noisy.p - clean.p, 0},
                                             {noisy.m1 + noisy.m2 - clean.m1 - clean.m2, 4},
                                             {noisy.d - clean.d, 3}};
    for (const auto& [by, i] : moved) {
      EXPECT_LT(std::fabs(by), 0.02) << seed << " " << i;
      EXPECT_LT(std::fabs(by), 3 * (*noisy.stdErr)[i]) << seed << " " << i;
      EXPECT_GT((*noisy.stdErr)[i], 10 * (*clean.stdErr)[i]) << seed << " " << i;
    }
  }
}

// The statistics of a fit of five points, worked by hand. The Jacobian's
// columns are p, the larger and the smaller mixed fraction:
//   J = [1 0 0; 0 1 0; 0 1 0; 0 1 1; 0 0 2]
//   J'J = [1 0 0; 0 3 1; 0 1 5], so (J'J)^-1 = [1 0 0; 0 5/14 -1/14; 0 -1/14 3/14]
// With a sum of squares of 0.07 over 5 - 3 = 2 degrees of freedom, s^2 = 0.035:
//   p:        0.035 x 1               = 0.035
//   larger:   0.035 x 5/14            = 0.0125
//   smaller:  0.035 x 3/14            = 0.0075
//   d:        0.035 x (1 + 5/14 + 3/14 - 2/14)  (every entry) = 0.05
//   m1 + m2:  0.035 x (5/14 + 3/14 - 2/14)      (covariance twice, negative) = 0.015
TEST(FractionFit, StandardErrorsOfAHandWorkedFit) {
  const leastsq::Matrix j{5, 3, {1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 2}};
  const double p = std::sqrt(0.035), larger = std::sqrt(0.0125), smaller = std::sqrt(0.0075),
               d = std::sqrt(0.05), sum = std::sqrt(0.015);
  for (const auto& [smallerFirst, want] :
       {std::pair{false, std::array<double, 5>{p, larger, smaller, d, sum}},
        std::pair{true, std::array<double, 5>{p, smaller, larger, d, sum}}}) {
    const auto se = fractionErrors(j, 0.07, smallerFirst);
    ASSERT_TRUE(se) << smallerFirst;
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR((*se)[i], want[i], 1e-12) << smallerFirst << i;
  }
  // Two columns alike: J'J is flat, and no error is given.
  const leastsq::Matrix flat{5, 3, {1, 1, 0, 0, 0, 1, 2, 2, 0, 1, 1, 1, 0, 0, 2}};
  EXPECT_FALSE(fractionErrors(flat, 0.07, false));
}

// A deck that puts the smaller mixed volume first gets the same fit with m1
// and m2 and their errors in its order.
TEST(FractionFit, ErrorsFollowTheOrderOfTheMixedFractions) {
  const auto c = normalised(
      stepCsv(modelF({0.35f, 0.15f, 0.1f, 0.1f, 0.2f, 0.1f}, 3000), 3000, 200, 0.2, 3.0, 0.01));
  ASSERT_TRUE(c.ok());
  FitSetup smallerFirst;
  smallerFirst.smallerMixedFirst = true;
  const auto larger = fitFractions(*c, classicEstimates(*c), FitSetup{});
  const auto smaller = fitFractions(*c, classicEstimates(*c), smallerFirst);
  ASSERT_TRUE(larger.ok() && smaller.ok());
  ASSERT_TRUE(larger->stdErr && smaller->stdErr);
  const auto& a = *larger->stdErr;
  const auto& b = *smaller->stdErr;
  ASSERT_GT(std::fabs(a[1] - a[2]), 0.1 * a[1]);  // the two errors tell the order apart
  EXPECT_NEAR(smaller->m1, larger->m2, 0.005);
  EXPECT_NEAR(smaller->m2, larger->m1, 0.005);
  for (auto [i, k] :
       {std::pair{0, 0}, std::pair{1, 2}, std::pair{2, 1}, std::pair{3, 3}, std::pair{4, 4}})
    EXPECT_NEAR(b[i], a[k], 0.05 * a[k]) << i;
}

TEST(FractionFit, RowFollowsTheSetupSplitAndOrder) {
  const VolumeFractions row{0.35f, 0.25f, 0.1f, 0.1f, 0.1f, 0.1f};
  const auto c = normalised(stepCsv(modelF(row, 3000), 3000, 200));
  ASSERT_TRUE(c.ok());
  FitSetup deckLike;
  deckLike.plugShare1 = 0.75;
  deckLike.deadShare1 = 0.25;
  deckLike.smallerMixedFirst = true;
  const auto r = fitFractions(*c, classicEstimates(*c), deckLike);
  ASSERT_TRUE(r.ok());
  EXPECT_LT(r->row.m1, r->row.m2);
  EXPECT_NEAR(r->row.m1, 0.25, 0.01);
  EXPECT_NEAR(r->row.p1, 0.75 * r->p, 1e-6);
  EXPECT_NEAR(r->row.d1, 0.25 * r->d, 1e-6);
  EXPECT_NEAR(r->row.p1 + r->row.p2, 0.2, 0.01);
}

}  // namespace
}  // namespace korva
