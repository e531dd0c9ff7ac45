// The stages against closed forms, at the base grids and refined: the
// tundish's F curve at constant content against two tanks in series behind a
// plug, the boxes against tanks in series, the strand's front at constant
// speed against the Ogata-Banks solution. Each stage alone is cheap, so the
// examples' converged level (16) runs by default.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "strand/box_model.h"
#include "strand/strand_case.h"
#include "strand/strand_model.h"
#include "tundish/compartments.h"
#include "tundish/tundish_fixture.h"
#include "tundish/tundish_model.h"

namespace korva {
namespace {

using testing::StrandCase;

// F(t) of two tanks in series with residence times a and b (a != b) behind
// a plug of delay p.
double twoTanks(double t, double a, double b, double p = 0) {
  const double s = t - p;
  if (s <= 0) return 0;
  return 1 - (a * std::exp(-s / a) - b * std::exp(-s / b)) / (a - b);
}

// The largest difference of the tundish's outlet history at resolution n
// from the closed form: 1 m/min into two strands of 0.23 m x 1.32 m from a
// tundish of 55 t held constant, an inlet plug of 0.1, mixed volumes of 0.5
// and 0.4 of the content, no dead volume.
double tundishError(int n) {
  const float v = 1.0f / 60.0f;
  const float volume = 55.0f / 7.0f;
  auto s = testing::steadyStore(v, volume, {0.5f, 0.4f, 0.1f, 0.0f, 0.0f, 0.0f}, 3000.0f, n);
  s->strandArea = 2.0f * 0.23f * 1.32f;
  buildVolumeSplines(*s);
  computeOutletHistory(*s);
  EXPECT_EQ(s->ntendtds, 99 * n + 1);
  const double q = static_cast<double>(v) * 2 * 0.23 * 1.32;
  const double tau = volume / q;
  double worst = 0;
  for (int row = 1; row <= s->ntendtds; ++row) {
    const double f = twoTanks(s->ctund0(row, 1), 0.5 * tau, 0.4 * tau, 0.1 * tau);
    worst = std::max(worst, std::fabs(s->ctund0(row, 2) - f));
  }
  return worst;
}

TEST(ClosedForm, TundishFCurveApproachesTwoTanksBehindAPlugAsTheHistoryIsRefined) {
  // The new steel reaches the first mixed volume as a step that the
  // sub-steps place to within one of them, an error of the first order in
  // the history's step; what is left at N >= 2 is the floor of about 1e-4
  // that the integration's weights (0.1667 for 1/6) and single precision
  // leave at every level.
  const double e1 = tundishError(1);
  EXPECT_LT(e1, 1e-3);
  EXPECT_GT(e1, 2e-4);  // the base grid's own error
  for (int n : {2, 4, 16}) {
    SCOPED_TRACE(n);
    EXPECT_LT(tundishError(n), 0.65 * e1);
  }
}

// The two boxes, full at the start, fed by the new steel from ladle open at
// constant speed: box 1 is one tank of L1 / v, box 2 the second of two in
// series. The largest difference over the table's times.
double boxError(int n) {
  StrandCase c(n);
  testing::setUpSteadyCase(c);
  CaseStore& s = c.s();
  runBoxModel(s, c.rs, 0.0f);
  const double v = 0.0175;
  const double a = 1.5 / v, b = 3.0 / v;
  double worst = 0;
  for (int w = 1; w <= s.grid.boxTimes; ++w) {
    const double t = s.boxTime(w);
    worst = std::max(worst, std::fabs(s.boxC(1, w) - (1 - std::exp(-t / a))));
    worst = std::max(worst, std::fabs(s.boxC(2, w) - twoTanks(t, a, b)));
  }
  return worst;
}

// The inlet's step at ladle open falls inside the first sub-step: an error
// of the first order in the sub-step, which the table's times refine.
TEST(ClosedForm, BoxesAreTanksInSeries) {
  const double e1 = boxError(1);
  EXPECT_LT(e1, 2e-3);
  EXPECT_LT(boxError(4), 0.6 * e1);
  EXPECT_LT(boxError(16), 0.35 * e1);
}

// Ogata-Banks: a constant inlet value from t = 0 at x = 0 of a semi-infinite
// channel, velocity u, dispersion d.
double ogataBanks(double x, double t, double u, double d) {
  const double r = 2 * std::sqrt(d * t);
  const double far = u * x / d + std::log(std::erfc((x + u * t) / r));
  return 0.5 * (std::erfc((x - u * t) / r) + std::exp(far));
}

struct StrandFront {
  double dispersion;  // the physical one, m2/s
  double effective;   // the Ogata-Banks dispersion that fits the profile best
};

// The strand at resolution n, at constant speed and with no growing box, fed
// by a step from the box region at 0.25 s; the Ogata-Banks dispersion that
// fits its profile at 600 s best, by golden section on the squared misfit.
StrandFront strandFront(int n) {
  StrandCase c(n);
  testing::setUpSteadyCase(c);
  CaseStore& s = c.s();
  s.domainLength = 5.0f;
  s.boxEndTime = 1.0e4f;
  const int bottom = s.grid.boxDepths;
  for (int w = 1; w <= s.grid.boxTimes; ++w) {
    s.boxTime(w) = w == 1 ? 0.0f : 0.5f + 10.0f * static_cast<float>(w - 2);
    s.boxConc(bottom, w) = w == 1 ? 0.0f : 1.0f;
  }
  runStrand1d(s, c.rs, 0.0f, 0.0f, 0.0f);
  const double u = strandVelocity(s, 0.0f);
  const double qv = 1.32 * u * 0.23;
  const double d = flowDispersion(static_cast<float>(qv));
  int k = 1;
  while (k < s.strandTimeCount && s.strandTime(k) < 600.0f) ++k;
  const double t = s.strandTime(k) - 0.25;
  auto misfit = [&](double dd) {
    double sum = 0;
    for (int j = 2; j <= s.grid.strandDepths; ++j) {
      const double e = s.strandConc(j, k) - ogataBanks(s.strandDepth(j), t, u, dd);
      sum += e * e;
    }
    return sum;
  };
  double lo = 0.5 * d, hi = 2.5 * d;
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i < 80; ++i) {
    const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    if (misfit(a) < misfit(b)) {
      hi = b;
    } else {
      lo = a;
    }
  }
  return {d, (lo + hi) / 2};
}

TEST(ClosedForm, StrandFrontIsOgataBanksWithANumericalDispersionFallingWithTheGrid) {
  // At the base grid the upwind scheme adds about u dx / 2 + u^2 dt / 2
  // (dx = 25.5 m / 499, dt = 5 s): 0.0005 + 0.0010 m2/s against 0.0055.
  const StrandFront f1 = strandFront(1);
  const double numerical1 = f1.effective / f1.dispersion - 1;
  const double predicted =
      (0.0200877 * 25.5 / 499 / 2 + 0.0200877 * 0.0200877 * 5 / 2) / f1.dispersion;
  EXPECT_NEAR(numerical1, predicted, 0.25 * predicted);
  // First order: N times finer, N times less; below 5 % of the physical
  // dispersion from N = 8 on (16 is the examples' converged level).
  for (int n : {4, 16}) {
    SCOPED_TRACE(n);
    const StrandFront f = strandFront(n);
    const double numerical = f.effective / f.dispersion - 1;
    EXPECT_NEAR(numerical, numerical1 / n, 0.2 * numerical1 / n);
    EXPECT_LT(numerical, n >= 8 ? 0.05 : 1.0);
  }
}

}  // namespace
}  // namespace korva
