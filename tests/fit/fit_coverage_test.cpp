// The fit against curves of known fractions with the noise of a plant's
// tracer test: do the fractions come back, and do their standard errors say
// how far they may be off?
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "fit/classic_estimates.h"
#include "fit/fraction_fit.h"
#include "fit_fixture.h"
#include "support/heavy_tests.h"

namespace korva {
namespace {

using namespace korva::testing;

// Plug p, then two mixed volumes m1 != m2 in series, in closed form; the
// rest is dead.
struct Known {
  const char* what;
  double p, m1, m2;
  double d() const { return 1 - p - m1 - m2; }
  double F(double theta) const {
    const double u = theta - p;
    return u <= 0 ? 0 : 1 - (m1 * std::exp(-u / m1) - m2 * std::exp(-u / m2)) / (m1 - m2);
  }
  double E(double theta) const {
    const double u = theta - p;
    return u <= 0 ? 0 : (std::exp(-u / m1) - std::exp(-u / m2)) / (m1 - m2);
  }
};

// n points up to theta 6 on a baseline of 0.2, the step (or the pulse's
// peak) 3 high, noise of `noise` of that height on every point.
std::string noisyCsv(const Known& k, TestKind kind, int n, double noise, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  double peak = 0;
  for (int i = 0; i < 1000; ++i) peak = std::max(peak, k.E(6.0 * i / 999));
  std::ostringstream s;
  s.precision(9);
  s << "time_s,conc\n";
  for (int i = 0; i < n; ++i) {
    const double theta = 6.0 * i / (n - 1);
    const double y = kind == TestKind::Step ? k.F(theta) : k.E(theta) / peak;
    s << theta * kVolume / kFlow << "," << 0.2 + 3.0 * (y + noise * g(gen)) << "\n";
  }
  return s.str();
}

Result<FittedFractions> fitOf(const std::string& csv, TestKind kind) {
  const auto c = normalised(csv, kind);
  if (!c.ok()) return c.error();
  return fitFractions(*c, classicEstimates(*c), FitSetup{});
}

struct Tally {
  int covered = 0, runs = 0;
  double sq[3] = {0, 0, 0};  // p, m1 + m2, d
};

Tally coverage(const Known& k, TestKind kind, int seeds) {
  Tally t;
  for (int seed = 1; seed <= seeds; ++seed) {
    const auto f = fitOf(noisyCsv(k, kind, 600, 0.02, seed), kind);
    EXPECT_TRUE(f.ok()) << k.what << " seed " << seed << ": " << (f.ok() ? "" : f.error().text());
    if (!f.ok()) continue;
    ++t.runs;
    const double off[3] = {f->p - k.p, f->m1 + f->m2 - k.m1 - k.m2, f->d - k.d()};
    for (int i = 0; i < 3; ++i) t.sq[i] += off[i] * off[i];
    if (!f->stdErr) continue;
    const auto& se = *f->stdErr;
    if (std::fabs(off[0]) <= 2 * se[0] && std::fabs(off[1]) <= 2 * se[4] &&
        std::fabs(off[2]) <= 2 * se[3]) {
      ++t.covered;
    }
  }
  return t;
}

// Step and pulse, with and without dead volume, and a plug near 0; 2 % noise.
// p, m1 + m2 and d fall within two of their standard errors at once in at
// least 17 of 20 seeds, and the RMS error of each is at most 0.03 for steps
// and 0.05 for pulses. 600 points up to theta 6, a point every 5 s as a logger
// takes them. Without KORVA_HEAVY_TESTS, 3 seeds of each, at least 2 of them
// within.
TEST(FitCoverage, FractionsWithinTwoStandardErrorsOfTheTruth) {
  const int seeds = kHeavyTests ? 20 : 3;
  const int needed = kHeavyTests ? 17 : 2;
  for (const Known& k :
       {Known{"plug, mixed, dead", 0.15, 0.4, 0.15}, Known{"no dead volume", 0.2, 0.55, 0.25},
        Known{"plug near 0", 0.01, 0.45, 0.2}}) {
    for (TestKind kind : {TestKind::Step, TestKind::Pulse}) {
      const char* name = kind == TestKind::Step ? "step" : "pulse";
      const Tally t = coverage(k, kind, seeds);
      ASSERT_EQ(t.runs, seeds) << k.what << " " << name;
      EXPECT_GE(t.covered, needed) << k.what << " " << name;
      const double limit = kind == TestKind::Step ? 0.03 : 0.05;
      for (int i = 0; i < 3; ++i) {
        EXPECT_LE(std::sqrt(t.sq[i] / t.runs), limit) << k.what << " " << name << " " << i;
      }
      std::printf("%-18s %-5s within 2 se %2d of %2d; RMS error p %.4f m %.4f d %.4f\n", k.what,
                  name, t.covered, t.runs, std::sqrt(t.sq[0] / t.runs), std::sqrt(t.sq[1] / t.runs),
                  std::sqrt(t.sq[2] / t.runs));
    }
  }
}

// One spiked first point changes no fraction by more than 0.01: it is kept
// out of the fit, and the baseline stands on the points after it.
TEST(FitCoverage, ASpikedFirstPointMovesNoFraction) {
  const Known k{"plug, mixed, dead", 0.15, 0.4, 0.15};
  for (TestKind kind : {TestKind::Step, TestKind::Pulse}) {
    const std::string clean = noisyCsv(k, kind, 600, 0.02, 7);
    std::string spiked = clean;
    const std::size_t first = spiked.find('\n') + 1;
    spiked.replace(first, spiked.find('\n', first) - first, "0,0.9");
    const auto a = fitOf(clean, kind);
    const auto b = fitOf(spiked, kind);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NEAR(a->p, b->p, 0.01);
    EXPECT_NEAR(a->m1 + a->m2, b->m1 + b->m2, 0.01);
    EXPECT_NEAR(a->m1, b->m1, 0.01);
    EXPECT_NEAR(a->m2, b->m2, 0.01);
    EXPECT_NEAR(a->d, b->d, 0.01);
  }
}

}  // namespace
}  // namespace korva
