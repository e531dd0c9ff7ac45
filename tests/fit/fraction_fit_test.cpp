#include "fit/fraction_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fit/classic_estimates.h"
#include "fit_fixture.h"

namespace korva {
namespace {

using namespace korva::testing;

FittedFractions fitCsv(const std::string& csv, TestKind kind = TestKind::Step) {
  const auto c = normalised(csv, kind);
  EXPECT_TRUE(c.ok()) << c.error.text();
  const auto r = fitFractions(*c, classicEstimates(*c), FitSetup{});
  EXPECT_TRUE(r.ok()) << r.error.text();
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
    std::printf("%s: p %.4f m1 %.4f m2 %.4f d %.4f rms %.2e evals %d\n", k.what, f.p, f.m1, f.m2,
                f.d, f.rms, f.evaluations);
  }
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
  std::printf("closed: p %.4f m1 %.4f m2 %.4f d %.4f rms %.2e\n", f.p, f.m1, f.m2, f.d, f.rms);
}

}  // namespace
}  // namespace korva
