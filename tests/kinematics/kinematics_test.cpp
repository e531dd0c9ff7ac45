#include "kinematics/kinematics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace korva {
namespace {

using Rows = std::vector<std::pair<float, float>>;

void setCurve(TimeCurve& c, const Rows& rows) {
  c.count = static_cast<int>(rows.size());
  for (int i = 1; i <= c.count; ++i) {
    c(i, 1) = rows[static_cast<std::size_t>(i - 1)].first;
    c(i, 2) = rows[static_cast<std::size_t>(i - 1)].second;
  }
}

// Speed held before and after, a step at 50 s, a ramp down to a standstill
// from 100 s to 150 s, and a ramp up again. Ladle open (time 0) is row 2.
const Rows kCurve = {{-100, 0.02f}, {0, 0.02f},  {50, 0.02f}, {50, 0.01f},
                     {100, 0.0f},   {150, 0.0f}, {250, 0.02f}};

std::unique_ptr<CaseStore> storeWith(const Rows& rows, int ladleOpenPoint) {
  auto s = newCaseStore();
  setCurve(s->speed, rows);
  s->ladleOpenPoint = ladleOpenPoint;
  buildCastLengthTable(*s);
  return s;
}

// Independent reference: the exact integral in double precision, piece by
// piece over the overlap of [lo, hi] with each piece, held ends outside.
double exactLength(const Rows& r, double lo, double hi) {
  if (hi < lo) return -exactLength(r, hi, lo);
  const std::size_t n = r.size();
  double sum = 0;
  sum += std::max(0.0, std::min(hi, double(r[0].first)) - lo) * r[0].second;
  sum += std::max(0.0, hi - std::max(lo, double(r[n - 1].first))) * r[n - 1].second;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    double x1 = r[i].first, x2 = r[i + 1].first;
    double a = std::max(lo, x1), b = std::min(hi, x2);
    if (b <= a || x2 <= x1) continue;
    auto v = [&](double t) { return r[i].second + (r[i + 1].second - r[i].second) * (t - x1) / (x2 - x1); };
    sum += (b - a) * (v(a) + v(b)) / 2;
  }
  return sum;
}

TEST(CastingSpeed, HeldAtEndsInterpolatedBetweenLaterRowAtStep) {
  auto s = storeWith(kCurve, 2);
  const struct { float t, v; } cases[] = {
      {-500, 0.02f}, {-100, 0.02f}, {50, 0.01f},  {75, 0.005f},
      {120, 0.0f},   {200, 0.01f},  {250, 0.02f}, {900, 0.02f},
  };
  for (auto c : cases) EXPECT_NEAR(castingSpeedAt(*s, c.t), c.v, 1e-7) << c.t;
}

TEST(CastLength, MatchesExactIntegralAndIsAntisymmetric) {
  TimeCurve c;
  setCurve(c, kCurve);
  const std::pair<float, float> intervals[] = {
      {-300, -200},  // wholly before the curve
      {300, 400},    // wholly after
      {-100, 20},    // from the first time past the second: whole first piece
      {10, 40},      // inside one piece
      {60, 90},      // inside the ramp down
      {110, 140},    // inside the standstill
      {40, 60},      // across the step
      {-150, 300},   // across every point, both ends outside
      {50, 50},      // empty
      {0, 250},      // from ladle open to the last point
      {75, 175},     // from a ramp through the standstill into a ramp
      {-100, -100},
      {250, 260},
  };
  for (auto [t1, t2] : intervals) {
    const float f = castLengthBetween(t1, t2, c);
    EXPECT_NEAR(f, exactLength(kCurve, t1, t2), 2e-6) << t1 << " " << t2;
    EXPECT_EQ(castLengthBetween(t2, t1, c), -f) << t1 << " " << t2;
  }
  for (float t : {-1000.0f, -100.0f, 50.0f, 125.0f, 1000.0f}) {
    EXPECT_EQ(castLengthBetween(t, t, c), 0.0f) << t;
  }
}

TEST(CastLengthTable, SignedLengthFromLadleOpen) {
  auto s = storeWith(kCurve, 2);
  const float expected[] = {-2.0f, 0.0f, 1.0f, 1.0f, 1.25f, 1.25f, 2.25f};
  for (int i = 1; i <= 7; ++i) {
    EXPECT_NEAR(s->cumulativeCastLength(i), expected[i - 1], 1e-6) << i;
  }
}

TEST(CastLengthTable, RowsSeveralPiecesBeforeLadleOpen) {
  // The same curve with ladle open at its standstill's end: the step, the
  // ramp and the standstill all lie before time 0.
  Rows shifted = kCurve;
  for (auto& r : shifted) r.first -= 150;
  auto s = storeWith(shifted, 6);
  for (int i = 1; i <= 7; ++i) {
    const double t = shifted[static_cast<std::size_t>(i - 1)].first;
    EXPECT_NEAR(s->cumulativeCastLength(i), -exactLength(shifted, t, 0), 1e-6) << i;
  }
  EXPECT_EQ(s->cumulativeCastLength(6), 0.0f);
  EXPECT_NEAR(timeAtCastLength(*s, -0.25f), -100.0f, 1e-3);  // the later row of the step
  EXPECT_EQ(timeAtCastLength(*s, 0.0f), 0.0f);               // the standstill's end
}

TEST(CastLengthTable, LadleOpenAtFirstSpeedPoint) {
  const Rows rows = {{0, 0.018f}, {0, 0.018f}, {60, 0.018f}, {180, 0.015f}};
  auto s = storeWith(rows, 2);
  EXPECT_EQ(s->cumulativeCastLength(1), 0.0f);
  EXPECT_EQ(s->cumulativeCastLength(2), 0.0f);
  EXPECT_NEAR(s->cumulativeCastLength(3), 60 * 0.018, 1e-6);
  EXPECT_NEAR(s->cumulativeCastLength(4), 60 * 0.018 + 120 * 0.0165, 1e-6);
}

TEST(TimeAtCastLength, PointsStandstillAndBothEnds) {
  auto s = storeWith(kCurve, 2);
  const struct { float L, t; } cases[] = {
      {0.0f, 0.0f},        // ladle open
      {-2.0f, -100.0f},    // first entry
      {-5.0f, -100.0f},    // no extrapolation before the first point
      {-1.0f, -50.0f},     // between points, linear in length
      {1.0f, 50.0f},       // a step: the later of equal entries
      {1.25f, 150.0f},     // reached in the standstill: its end
      {1.75f, 200.0f},     // linear in length, not the quadratic root
      {2.25f, 250.0f},     // last entry
      {3.25f, 300.0f},     // beyond: the last speed carries on
  };
  for (auto c : cases) EXPECT_NEAR(timeAtCastLength(*s, c.L), c.t, 1e-3) << c.L;
}

TEST(MeniscusPassageTime, RoundTripsThroughCastLength) {
  // The kinematics curve, and one with a piece that changes by less than the
  // 1e-5 relative threshold (inverted with its mean speed).
  const Rows nearlyConstant = {{-300, 0.0175f}, {0, 0.0175f}, {400, 0.0175001f}, {600, 0.02f}};
  for (const Rows* rows : {&kCurve, &nearlyConstant}) {
    TimeCurve c;
    setCurve(c, *rows);
    const int k = 2;
    for (float z : {0.3f, 1.0f, 1.9f, 2.0f, -0.2f, -0.9f, -1.1f, -1.2f, -2.0f, -4.5f, -6.0f}) {
      const float r = meniscusPassageTime(z, k, c);
      const float len = z > 0 ? castLengthBetween(c(k, 1) + r, c(k, 1), c)
                              : castLengthBetween(c(k, 1), c(k, 1) + r, c);
      EXPECT_NEAR(len, z > 0 ? z : -z, 2e-5) << z;
    }
    EXPECT_EQ(meniscusPassageTime(0.0f, k, c), 0.0f);
  }
}

TEST(MeniscusPassageTime, SlowlyChangingPieceUsesTheQuadraticRoot) {
  // The speed rises from 0.0199 to 0.0201 m/s over the 100 s before ladle
  // open, a relative change of 5e-3 (above the 1e-5 of a constant piece).
  // The steel cast from -50 s to 0 (at 0.02 rising to 0.0201 m/s) is
  // 50 x 0.02005 = 1.0025 m long, so it passed the meniscus at -50 s; the
  // mean speed of the piece would put it at -50.125 s.
  TimeCurve c;
  setCurve(c, {{-100, 0.0199f}, {0, 0.0201f}, {1000, 0.0201f}});
  EXPECT_NEAR(meniscusPassageTime(1.0025f, 2, c), -50.0f, 0.01f);
  // Forwards from row 1 the same: 0.0199 rising to 0.02 over the first 50 s
  // casts 0.99750 m.
  EXPECT_NEAR(meniscusPassageTime(-0.9975f, 1, c), 50.0f, 0.01f);
}

TEST(MeniscusPassageTime, CurvePointsAndExtrapolationAtBothEnds) {
  TimeCurve c;
  setCurve(c, kCurve);
  const struct { float z; int k; float t; } cases[] = {
      {2.0f, 2, -100.0f},   // first point
      {3.0f, 2, -150.0f},   // before the curve, first speed
      {-1.0f, 2, 50.0f},    // the step
      {-1.25f, 2, 100.0f},  // the start of the standstill, first reached
      {-2.25f, 2, 250.0f},  // last point
      {-4.25f, 2, 350.0f},  // after the curve, last speed
      {0.5f, 1, -25.0f},    // reference row 1: straight to extrapolation
      {-0.5f, 7, 25.0f},    // reference row n likewise
      {1.0f, 7, -100.0f},   // back from the last row over the ramp to 150 s
  };
  for (auto x : cases) {
    EXPECT_NEAR(meniscusPassageTime(x.z, x.k, c), x.t, 2e-3) << x.z << " " << x.k;
  }
}

}  // namespace
}  // namespace korva
