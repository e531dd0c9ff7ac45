#include "tundish/compartments.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <algorithm>
#include <utility>
#include <vector>

#include "tundish_fixture.h"

namespace korva {
namespace {

using namespace korva::testing;

std::unique_ptr<CaseStore> withTundishCurve(Rows rows) {
  auto s = exampleStore();
  setCurve(s->tundVolume, rows);
  s->strandArea = 2 * 1.32f * 0.23f;
  buildVolumeSplines(*s);
  return s;
}

TEST(VolumeFit, SmallChangesGiveStraightPieces) {
  // Changes of at most 5 % of the largest content.
  auto s = withTundishCurve({{0, 10}, {100, 10.4f}, {200, 10.2f}});
  EXPECT_FLOAT_EQ(tundishVolumeAt(*s, 50), 10.2f);
  EXPECT_NEAR(tundishVolumeRate(*s, 50), 0.004f, 1e-8);
  EXPECT_NEAR(tundishVolumeRate(*s, 150), -0.002f, 1e-8);
  EXPECT_EQ(s->tundCoef(1, 1), 0);
  EXPECT_EQ(s->tundCoef(2, 1), 0);
  EXPECT_FLOAT_EQ(tundishVolumeAt(*s, 150), 10.3f);
}

TEST(VolumeFit, LargeJumpIsQuadraticJoiningTheNextSlope) {
  auto s = withTundishCurve({{0, 10}, {100, 5}, {200, 5.2f}, {300, 5.2f}});
  // The quadratic first piece meets the data at both ends ...
  EXPECT_FLOAT_EQ(tundishVolumeAt(*s, 0), 10);
  EXPECT_NEAR(tundishVolumeAt(*s, 99.999f), 5, 1e-4);
  // ... and arrives with the straight second piece's slope.
  const float endSlope = 2 * s->tundCoef(1, 1) * 100 + s->tundCoef(1, 2);
  EXPECT_NEAR(endSlope, s->tundCoef(2, 2), 1e-8);
  EXPECT_NEAR(tundishVolumeRate(*s, 100), 0.002f, 1e-8);
  EXPECT_NEAR(tundishVolumeRate(*s, 0), -0.102f, 1e-6);
}

TEST(VolumeFit, QuadraticLastPieceArrivesFlat) {
  auto s = withTundishCurve({{0, 10}, {100, 5}});
  EXPECT_NEAR(2 * s->tundCoef(1, 1) * 100 + s->tundCoef(1, 2), 0, 1e-8);
  EXPECT_NEAR(tundishVolumeRate(*s, 99.999f), 0, 2e-6);
  EXPECT_NEAR(tundishVolumeAt(*s, 99.999f), 5, 1e-5);
  EXPECT_FLOAT_EQ(tundishVolumeAt(*s, 100), 5);
  EXPECT_FLOAT_EQ(tundishVolumeAt(*s, 500), 5);
  EXPECT_EQ(tundishVolumeRate(*s, 500), 0);
}

TEST(VolumeFit, SinglePointIsConstant) {
  auto s = withTundishCurve({{30, 7.5f}});
  for (float t : {-100.0f, 30.0f, 1000.0f}) {
    EXPECT_EQ(tundishVolumeAt(*s, t), 7.5f) << t;
    EXPECT_EQ(tundishVolumeRate(*s, t), 0) << t;
  }
}

TEST(VolumeFit, BeforeTheFirstPointVolumeHeldRateZero) {
  auto s = withTundishCurve({{0, 10}, {100, 10.4f}});
  EXPECT_EQ(tundishVolumeAt(*s, -50), 10);
  EXPECT_EQ(tundishVolumeRate(*s, -50), 0);
  EXPECT_NEAR(tundishVolumeRate(*s, 0), 0.004f, 1e-8);  // from the first point on
}

TEST(CompartmentVolumes, FollowTundishAndHoldFirstRowRate) {
  auto s = exampleStore();
  setCurve(s->tundVolume, {{0, 10}, {1000, 10}});
  s->vfRowCount = 0;
  addFractionRow(*s, 100, {0.30f, 0.30f, 0.1f, 0.1f, 0.1f, 0.1f});
  addFractionRow(*s, 500, {0.31f, 0.29f, 0.1f, 0.1f, 0.1f, 0.1f});
  s->strandArea = 0.6f;
  buildVolumeSplines(*s);
  const int m1 = s->posM1;
  // Fractions: linear between rows, held outside.
  EXPECT_FLOAT_EQ(volumeFractionAt(*s, 300, m1), 0.305f);
  EXPECT_FLOAT_EQ(volumeFractionAt(*s, 0, m1), 0.30f);
  EXPECT_FLOAT_EQ(volumeFractionAt(*s, 900, m1), 0.31f);
  // W(l, k) = V x fraction; before the first row the first-row volume and
  // the first-row rate (not 0); after the last row constant.
  EXPECT_FLOAT_EQ(compartmentVolumeAt(*s, 100, m1), 3.0f);
  EXPECT_FLOAT_EQ(compartmentVolumeAt(*s, 50, m1), 3.0f);
  EXPECT_NEAR(compartmentVolumeRate(*s, 50, m1), 0.1f / 400, 1e-9);
  EXPECT_EQ(compartmentVolumeRate(*s, 50, m1), compartmentVolumeRate(*s, 100, m1));
  EXPECT_NEAR(compartmentVolumeRate(*s, 300, s->posM2), -0.1f / 400, 1e-9);
  EXPECT_FLOAT_EQ(compartmentVolumeAt(*s, 800, m1), 3.1f);
  EXPECT_EQ(compartmentVolumeRate(*s, 800, m1), 0);
  // Inflow: ladle flow at position 1, less the growth of the compartments
  // before q.
  const float q0 = outflowRateAt(*s, 300);
  EXPECT_FLOAT_EQ(q0, castingSpeedAt(*s, 300) * 0.6f);
  EXPECT_FLOAT_EQ(compartmentInflow(*s, 300, 1), q0);
  EXPECT_NEAR(compartmentInflow(*s, 300, m1 + 1), q0 - 0.1f / 400, 1e-9);
  EXPECT_NEAR(compartmentInflow(*s, 300, s->posM2 + 1), q0, 1e-9);

  // A filling tundish: the ladle also delivers the growth of the content.
  setCurve(s->tundVolume, {{0, 10}, {1000, 10.4f}});
  buildVolumeSplines(*s);
  ASSERT_NEAR(tundishVolumeRate(*s, 300), 0.0004f, 1e-9);
  EXPECT_NEAR(compartmentInflow(*s, 300, 1), q0 + 0.0004f, 1e-9);
}

// The mixed volumes read their flows through one lookup of the vf piece; the
// values must be the single functions' to the bit.
TEST(MixedFlows, SameBitsAsTheSingleLookups) {
  auto s = exampleStore();
  s->strandArea = 2 * 1.32f * 0.23f;
  buildVolumeSplines(*s);
  auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
  for (auto [m1, m2] : {std::pair{2, 4}, std::pair{1, 1}, std::pair{3, 6}, std::pair{4, 2}}) {
    for (float t = -100.0f; t < 1500.0f; t += 3.7f) {
      const MixedFlows f = mixedFlowsAt(*s, t, m1, m2);
      float growth = 0.0f;
      for (int j = m1; j <= m2 - 1; ++j) growth += compartmentVolumeRate(*s, t, j);
      ASSERT_EQ(bits(f.inflow), bits(compartmentInflow(*s, t, m1))) << m1 << " " << t;
      ASSERT_EQ(bits(f.volume1), bits(compartmentVolumeAt(*s, t, m1))) << m1 << " " << t;
      ASSERT_EQ(bits(f.growth), bits(growth)) << m1 << " " << m2 << " " << t;
      ASSERT_EQ(bits(f.volume2), bits(compartmentVolumeAt(*s, t, m2))) << m2 << " " << t;
    }
  }
}

// The plug walk follows the tables with cursors; its times must be those of
// the plain walk that asks compartmentInflow at every point, to the bit.
TEST(PlugEntryTime, SameBitsAsThePlainWalk) {
  auto plainWalk = [](CaseStore& s, float t, int k) {
    const float vp = tundishVolumeAt(s, t) * volumeFractionAt(s, t, k);
    if (vp <= 0.0f) return PlugEntry{t, 0.0f};
    std::vector<float> x(kPlugPoints), f(kPlugPoints), acc(kPlugPoints);
    const float delta = (t - s.speed(1, 1)) / (static_cast<float>(kPlugPoints - 1) + 1e-20f);
    x[0] = t;
    f[0] = compartmentInflow(s, t, k);
    acc[0] = 0.0f;
    int i = 2;
    for (; i <= kPlugPoints; ++i) {
      const std::size_t p = static_cast<std::size_t>(i - 1);
      x[p] = x[p - 1] - delta;
      f[p] = compartmentInflow(s, x[p], k);
      acc[p] = acc[p - 1] + 0.5f * (f[p - 1] + f[p]) * delta;
      if (acc[p] > vp) break;
    }
    const std::size_t i1 = static_cast<std::size_t>(std::clamp(i - 1, 1, kPlugPoints) - 1);
    const std::size_t i2 = static_cast<std::size_t>(std::clamp(i, 1, kPlugPoints) - 1);
    const float tin = interpolateLinear(vp, acc[i1], acc[i2], x[i1], x[i2]);
    return PlugEntry{tin < 0.0f ? 0.0f : tin, t - tin};
  };
  auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
  auto s = exampleStore();
  s->strandArea = 2 * 1.32f * 0.23f;
  buildVolumeSplines(*s);
  for (int k = 1; k <= 6; ++k) {
    for (float t : {-50.0f, 0.0f, 13.0f, 150.0f, 240.0f, 599.0f, 777.7f, 1200.0f, 3000.0f}) {
      const PlugEntry want = plainWalk(*s, t, k);
      const PlugEntry got = plugEntryTime(*s, t, k);
      EXPECT_EQ(bits(got.te), bits(want.te)) << k << " " << t;
      EXPECT_EQ(bits(got.tauP), bits(want.tauP)) << k << " " << t;
    }
  }
}

TEST(PlugEntryTime, ZeroPlugSteadyPlugAndUnfilledPlug) {
  const float v = 0.0175f, vol = 8.0f;
  auto s = steadyStore(v, vol, {0.4f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f}, 3000);
  s->strandArea = 0.6f;
  buildVolumeSplines(*s);
  const float q = v * 0.6f;

  const PlugEntry none = plugEntryTime(*s, 500, s->posP1);
  EXPECT_EQ(none.te, 500);
  EXPECT_EQ(none.tauP, 0);

  // Constant flow: the plug volume over the flow.
  const float tau = 0.2f * vol / q;
  const PlugEntry full = plugEntryTime(*s, 1000, s->posP2);
  EXPECT_NEAR(full.tauP, tau, 0.01);
  EXPECT_NEAR(full.te, 1000 - tau, 0.01);

  // Near ladle open, with the curve starting at -2000 s: entered before
  // ladle open, so te is 0 while tauP keeps the true residence time.
  const PlugEntry early = plugEntryTime(*s, 50, s->posP2);
  EXPECT_EQ(early.te, 0);
  EXPECT_NEAR(early.tauP, tau, 0.01);

  // A curve that starts later than the plug's volume reaches back: the
  // entry is the first speed time.
  setCurve(s->speed, {{-30, v}, {0, v}, {20000, v}});
  const PlugEntry unfilled = plugEntryTime(*s, 50, s->posP2);
  EXPECT_NEAR(unfilled.tauP, 80, 0.02);
  EXPECT_EQ(unfilled.te, 0);
  setCurve(s->speed, {{10, v}, {20000, v}});
  const PlugEntry afterOpen = plugEntryTime(*s, 50, s->posP2);
  EXPECT_NEAR(afterOpen.te, 10, 0.02);
  EXPECT_NEAR(afterOpen.tauP, 40, 0.02);
}

TEST(MixedInletConc, StepDelayedByInletPlugThenLatched) {
  const float v = 0.0175f, vol = 8.0f;
  auto s = steadyStore(v, vol, {0.4f, 0.4f, 0.2f, 0.0f, 0.0f, 0.0f}, 3000);
  s->strandArea = 0.6f;
  buildVolumeSplines(*s);
  const float tau = 0.2f * vol / (v * 0.6f);  // about 152 s
  s->inletLatch = 0;
  EXPECT_EQ(mixedInletConc(*s, 0), 0);
  EXPECT_EQ(mixedInletConc(*s, tau - 1), 0);
  EXPECT_EQ(s->inletLatch, 0);
  EXPECT_EQ(mixedInletConc(*s, tau + 1), 1);
  EXPECT_EQ(s->inletLatch, 1);
  EXPECT_EQ(mixedInletConc(*s, 0), 1);  // latched

  // Without an inlet plug the new steel enters at ladle open.
  auto open = steadyStore(v, vol, {0.5f, 0.5f, 0, 0, 0, 0}, 3000);
  open->strandArea = 0.6f;
  buildVolumeSplines(*open);
  EXPECT_EQ(mixedInletConc(*open, 0), 1);
}

// The inlet step cuts its plug walk short once the steel is known to be old;
// the answer must still be the full walk's, right up to the latch.
TEST(MixedInletConc, CutShortWalkAnswersAsTheFullOne) {
  const float v = 0.0175f, vol = 8.0f;
  auto s = steadyStore(v, vol, {0.4f, 0.4f, 0.2f, 0.0f, 0.0f, 0.0f}, 3000);
  s->strandArea = 0.6f;
  setCurve(s->speed, {{-900, v}, {-100, 0.5f * v}, {0, v}, {60, 1.4f * v}, {20000, v}});
  setCurve(s->tundVolume, {{0, 0.8f * vol}, {200, vol}, {20000, vol}});
  buildVolumeSplines(*s);
  int latched = 0;
  for (float t = 0; t < 300; t += 0.125f) {
    s->inletLatch = 0;
    const float want = t >= plugEntryTime(*s, t, s->posP1).tauP ? 1.0f : 0.0f;
    ASSERT_EQ(mixedInletConc(*s, t), want) << t;
    latched += want == 1.0f;
  }
  EXPECT_GT(latched, 0);
  EXPECT_LT(latched, 2400);
}

}  // namespace
}  // namespace korva
