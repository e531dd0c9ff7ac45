#include "plantlog/reduce_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tundish/compartments.h"

namespace korva {
namespace {

struct Log {
  std::vector<double> t, v;
};

// A log sampled every second of the piecewise-linear curve through the
// corners (t, v), with a uniform noise of +-`noise` from a fixed seed.
Log sampled(const std::vector<std::pair<double, double>>& corners, double noise) {
  Log log;
  std::uint32_t seed = 12345;
  for (double t = corners.front().first; t <= corners.back().first; t += 1) {
    std::size_t k = 1;
    while (corners[k].first < t) ++k;
    const auto [t0, v0] = corners[k - 1];
    const auto [t1, v1] = corners[k];
    seed = seed * 1664525u + 1013904223u;
    const double e = (seed / 4294967296.0 * 2 - 1) * noise;
    log.t.push_back(t);
    log.v.push_back(v0 + (v1 - v0) * (t - t0) / (t1 - t0) + e);
  }
  return log;
}

TEST(ReduceCurve, KnownBreakpointsWithinTheTolerance) {
  struct Case {
    std::string name;
    std::vector<std::pair<double, double>> corners;
    double noise, tolerance;
  } cases[] = {
      {"the example's speed",
       {{0, 1.1}, {1440, 1.1}, {1680, 1.0}, {2400, 1.0}, {2760, 1.1}, {5400, 1.1}},
       0.002,
       0.01},
      {"the example's content",
       {{0, 55}, {240, 45}, {480, 35}, {840, 45}, {1200, 55}, {1800, 55}},
       0.05,
       0.2},
      {"a caster stop",
       {{0, 1.2}, {60, 1.2}, {90, 0}, {400, 0}, {460, 1.2}, {900, 1.2}},
       0.0,
       0.01},
      {"a straight line", {{0, 30}, {3000, 60}}, 0.0, 0.2},
      {"a bump of one and a half tolerances", {{0, 1.0}, {50, 1.015}, {100, 1.0}}, 0.0, 0.01},
      {"a saw tooth",
       {{0, 0}, {50, 1}, {100, 0}, {150, 1}, {200, 0}, {250, 1}, {300, 0}},
       0.001,
       0.01},
  };
  for (const Case& c : cases) {
    const Log log = sampled(c.corners, c.noise);
    const std::vector<std::size_t> kept =
        reduceCurve(log.t, log.v, {}, c.tolerance, CurveJoin::Straight);
    const double deviation = largestDeviation(log.t, log.v, kept, CurveJoin::Straight);
    EXPECT_LE(deviation, c.tolerance) << c.name;
    EXPECT_LE(kept.size(), c.corners.size() - 2 + 2) << c.name;
    EXPECT_EQ(kept.front(), 0u) << c.name;
    EXPECT_EQ(kept.back(), log.t.size() - 1) << c.name;
    // The deviation measured afresh at every point, from the kept points'
    // single-precision values.
    double worst = 0;
    for (std::size_t i = 0, k = 1; i < log.t.size(); ++i) {
      while (log.t[kept[k]] < log.t[i]) ++k;
      const double a = static_cast<float>(log.v[kept[k - 1]]),
                   b = static_cast<float>(log.v[kept[k]]);
      const double w = (log.t[i] - log.t[kept[k - 1]]) / (log.t[kept[k]] - log.t[kept[k - 1]]);
      worst = std::max(worst, std::abs(log.v[i] - (a + (b - a) * w)));
    }
    EXPECT_NEAR(worst, deviation, 1e-9) << c.name;
  }
}

TEST(ReduceCurve, TundishContentOnTheModelsOwnPieces) {
  // Logs of the content as the tundish stage joins known points, with a
  // small noise: the points found reproduce it within the tolerance, and the
  // deviation is the one measured against the pieces joined afresh. A
  // point off a change of the pieces spoils the slopes of every piece before
  // it, so the search keeps more points than the known ones: at most twice
  // as many and two.
  struct Case {
    std::string name;
    std::vector<float> x, y;
    double tolerance;
  } cases[] = {
      {"the example's content", {0, 240, 480, 840, 1200, 1800}, {55, 45, 35, 45, 55, 55}, 0.2},
      {"a slow refill", {0, 600, 1500, 2400}, {60, 40, 42, 60}, 0.2},
      {"a level tundish", {0, 900}, {50, 50}, 0.2},
  };
  for (const Case& c : cases) {
    std::vector<float> at;
    for (float s = 0; s <= c.x.back(); s += 1) at.push_back(s);
    const std::vector<float> joined = joinedCurveAt(c.x, c.y, at);
    Log log;
    std::uint32_t seed = 99;
    for (std::size_t i = 0; i < at.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      log.t.push_back(at[i]);
      log.v.push_back(joined[i] + (seed / 4294967296.0 * 2 - 1) * 0.02);
    }
    const std::vector<std::size_t> kept =
        reduceCurve(log.t, log.v, {}, c.tolerance, CurveJoin::TundishPieces);
    const double deviation = largestDeviation(log.t, log.v, kept, CurveJoin::TundishPieces);
    EXPECT_LE(deviation, c.tolerance) << c.name;
    EXPECT_LE(kept.size(), 2 * c.x.size() + 2) << c.name;
    std::vector<float> kx, ky;
    for (std::size_t k : kept) {
      kx.push_back(static_cast<float>(log.t[k]));
      ky.push_back(static_cast<float>(log.v[k]));
    }
    const std::vector<float> again = joinedCurveAt(kx, ky, at);
    double worst = 0;
    for (std::size_t i = 0; i < at.size(); ++i)
      worst = std::max(worst, std::abs(log.v[i] - again[i]));
    EXPECT_NEAR(worst, deviation, 1e-9) << c.name;
  }
}

TEST(ReduceCurve, KeepsThePointsThatMustStay) {
  const Log log = sampled({{0, 1.0}, {100, 1.0}}, 0.0);
  const std::vector<std::size_t> keep{37};
  EXPECT_EQ(reduceCurve(log.t, log.v, keep, 0.01, CurveJoin::Straight),
            (std::vector<std::size_t>{0, 37, 100}));
  EXPECT_EQ(reduceCurve(log.t, log.v, {}, 0.01, CurveJoin::Straight),
            (std::vector<std::size_t>{0, 100}));
}

TEST(ReduceCurve, TheToleranceThatFitsTheLines) {
  // Thirty teeth need 61 points at a tight tolerance; the tolerance that
  // holds the curve in 20 is found, and holds it.
  std::vector<std::pair<double, double>> corners;
  for (int k = 0; k <= 60; ++k) corners.emplace_back(10.0 * k, k % 2 == 0 ? 0.0 : 1.0);
  const Log log = sampled(corners, 0.0);
  EXPECT_EQ(reduceCurve(log.t, log.v, {}, 0.01, CurveJoin::Straight).size(), 61u);
  const double needed = toleranceForPoints(log.t, log.v, {}, 20, CurveJoin::Straight);
  EXPECT_GT(needed, 0.01);
  EXPECT_LE(reduceCurve(log.t, log.v, {}, needed, CurveJoin::Straight).size(), 20u);
  // Two significant digits, and no looser than it needs to be by more than
  // their rounding.
  EXPECT_DOUBLE_EQ(needed, std::round(needed * 100) / 100);
  EXPECT_GT(reduceCurve(log.t, log.v, {}, needed * 0.9, CurveJoin::Straight).size(), 20u);
}

}  // namespace
}  // namespace korva
