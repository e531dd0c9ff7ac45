#include "slab/cut_positions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korva {
namespace {

using Profile = RunVec<float>;

// Positions -10, -9.5, ... in steps of 0.5 m.
Profile positions() {
  Profile x;
  x.resize(60);
  for (int i = 1; i <= 60; ++i) x(i) = -10.0f + 0.5f * static_cast<float>(i - 1);
  return x;
}

Profile profileOf(const std::function<float(int)>& f) {
  Profile c;
  c.resize(60);
  for (int i = 1; i <= 60; ++i) c(i) = f(i);
  return c;
}

// 0 up to point 20, then a ramp of 0.05 per point up to 1 at point 40.
float ramp(int i) {
  if (i <= 20) return 0.0f;
  if (i >= 40) return 1.0f;
  return 0.05f * static_cast<float>(i - 20);
}

TEST(CutPositions, FirstCrossingInterpolatedInConcentration) {
  const Profile x = positions();
  const Profile c = profileOf(ramp);
  struct Case {
    float level;
    float position;
  };
  const Case cases[] = {
      {0.0f, x(1)},                 // reached at the first point
      {-0.5f, x(1)},
      {1.5f, x(60)},                // never reached
      {0.25f, x(25)},               // equal to a profile value: that point
      {0.275f, 0.5f * (x(25) + x(26))},
      {1.0f, x(40)},
  };
  for (const Case& k : cases) {
    const Cuts cuts = cutPositions(60, k.level, k.level, x, c);
    EXPECT_NEAR(cuts.pNew, k.position, 1e-4f) << k.level;
    EXPECT_NEAR(cuts.pOld, k.position, 1e-4f) << k.level;
    EXPECT_EQ(cuts.dist, 0.0f);
  }
  const Cuts mixed = cutPositions(60, 0.9f, 0.1f, x, c);
  EXPECT_NEAR(mixed.pNew, x(38), 1e-4f);
  EXPECT_NEAR(mixed.pOld, x(22), 1e-4f);
  EXPECT_NEAR(mixed.dist, x(38) - x(22), 1e-4f);
}

TEST(CutPositions, OnlyTheFirstCrossingCountsAndDistIsNeverNegative) {
  const Profile x = positions();
  // Up to 0.6 at point 10, back to 0 from point 15, up to 1 later.
  const Profile c = profileOf([](int i) {
    if (i >= 5 && i <= 14) return 0.6f;
    return ramp(i);
  });
  const Cuts cuts = cutPositions(60, 0.5f, 0.5f, x, c);
  EXPECT_NEAR(cuts.pNew, x(4) + (x(5) - x(4)) * (0.5f / 0.6f), 1e-4f);
  // New level below the old one: the new cut lies before the old cut.
  const Cuts reversed = cutPositions(60, 0.2f, 0.9f, x, c);
  EXPECT_LT(reversed.pNew, reversed.pOld);
  EXPECT_EQ(reversed.dist, 0.0f);
}

TEST(CutPositions, FlatStepHoldsTheEarlierPosition) {
  // A level met at point k with c(k) equal to c(k-1) within 1e-6 gives x(k-1).
  const Profile x = positions();
  const Profile c = profileOf([](int i) { return i >= 30 ? 1.0f : (i == 29 ? 1.0f - 5e-7f : 0.0f); });
  EXPECT_FLOAT_EQ(cutPositions(60, 1.0f, 1.0f, x, c).pNew, x(29));
}

TEST(CutPositions, LevelFirstReachedAtTheLastPoint) {
  // 0 up to point 58, 0.5 at point 59, 1 at point 60: a level above 0.5 is
  // first reached at point 60 and interpolated between x(59) = 19 m and
  // x(60) = 19.5 m; one above 1 is never reached and gives x(60).
  const Profile x = positions();
  const Profile c = profileOf([](int i) { return i == 60 ? 1.0f : (i == 59 ? 0.5f : 0.0f); });
  struct Case {
    float level, position;
  };
  const Case cases[] = {
      {0.75f, 19.25f},
      {0.6f, 19.1f},
      {1.0f, 19.5f},
      {1.2f, 19.5f},
  };
  for (const Case& k : cases) {
    const Cuts cuts = cutPositions(60, k.level, k.level, x, c);
    EXPECT_NEAR(cuts.pNew, k.position, 1e-4f) << k.level;
    EXPECT_NEAR(cuts.pOld, k.position, 1e-4f) << k.level;
    // Criterion 3: the surface is above every level throughout; the
    // centreline is the lower curve and decides, for the new cut and alone
    // for the old cut.
    const Profile surface = profileOf([](int) { return 1.5f; });
    const Cuts both = bothSurfaceAndCenterlineCuts(k.level, k.level, x, surface, c);
    EXPECT_NEAR(both.pNew, k.position, 1e-4f) << k.level;
    EXPECT_NEAR(both.pOld, k.position, 1e-4f) << k.level;
  }
}

TEST(BothSurfaceAndCenterline, NewCutOnTheLowerCurveAtTheCrossingPoint) {
  const Profile x = positions();
  // The surface leads the centreline by four points.
  const Profile surface = profileOf([](int i) { return ramp(i + 4); });
  const Profile centre = profileOf(ramp);
  const Cuts cuts = bothSurfaceAndCenterlineCuts(0.5f, 0.3f, x, surface, centre);
  EXPECT_NEAR(cuts.pNew, x(30), 1e-4f);  // the centreline reaches 0.5 at point 30
  EXPECT_NEAR(cuts.pOld, x(26), 1e-4f);  // the old cut on the centreline alone
  EXPECT_NEAR(cuts.dist, x(30) - x(26), 1e-4f);
  // Swapped roles give the same new cut: the lagging curve decides.
  EXPECT_NEAR(bothSurfaceAndCenterlineCuts(0.5f, 0.3f, x, centre, surface).pNew, x(30), 1e-4f);
}

TEST(BothSurfaceAndCenterline, LineExtendsBackwardsWhenTheLowerCurveHadPassedBefore) {
  const Profile x = positions();
  // At point 30 both have reached 0.5 for the first time: the surface jumps
  // there from 0 to 0.9; the centreline is lower at 30 (0.6) but was 0.55
  // already at 29. Interpolating the centreline between 29 and 30 at 0.5
  // reaches back beyond x(29).
  const Profile surface = profileOf([](int i) { return i >= 30 ? 0.9f : 0.0f; });
  const Profile centre = profileOf([](int i) { return i >= 30 ? 0.6f : (i == 29 ? 0.55f : 0.0f); });
  const Cuts cuts = bothSurfaceAndCenterlineCuts(0.5f, 0.5f, x, surface, centre);
  EXPECT_NEAR(cuts.pNew, x(29) - (x(30) - x(29)), 1e-3f);
  EXPECT_LT(cuts.pNew, x(29));
  EXPECT_NEAR(cuts.pOld, x(28) + (x(29) - x(28)) * (0.5f / 0.55f), 1e-4f);
}

TEST(BothSurfaceAndCenterline, TieTakesTheSurface) {
  const Profile x = positions();
  // At point 31 both curves stand at 0.55 and first have both reached 0.52;
  // at point 30 the surface was at 0.5, the centreline at 0.3. The tie takes
  // the surface's line, which meets the level 40 % into the step (the
  // centreline's would meet it 88 % into it).
  const Profile surface = profileOf(ramp);
  const Profile centre = profileOf([](int i) { return i == 30 ? 0.3f : ramp(i); });
  const Cuts tie = bothSurfaceAndCenterlineCuts(0.52f, 0.0f, x, surface, centre);
  EXPECT_NEAR(tie.pNew, x(30) + 0.4f * (x(31) - x(30)), 1e-4f);
}

TEST(BothSurfaceAndCenterline, LevelNeverReachedByBoth) {
  const Profile x = positions();
  // The surface reaches the level; the centreline ends below it, its last
  // two points 0.59 and 0.60 (rising), 0.60 and 0.60 (flat) or 0.61 and 0.60
  // (falling).
  const Profile high = profileOf([](int) { return 1.0f; });
  struct Case {
    float centre59;
    float pNew;
  };
  // Whatever the end of the lower curve does, the cut is x(60): the line
  // through points 59 and 60 would meet 0.95 35 steps beyond x(60) on the
  // rising end, at x(59) on the flat one and before it on the falling one.
  const Case cases[] = {
      {0.59f, x(60)},
      {0.60f, x(60)},
      {0.61f, x(60)},
  };
  for (const Case& k : cases) {
    const Profile centre = profileOf([&](int i) {
      return i == 59 ? k.centre59 : (i == 60 ? 0.60f : 0.01f * static_cast<float>(i));
    });
    const Cuts never = bothSurfaceAndCenterlineCuts(0.95f, 0.2f, x, high, centre);
    EXPECT_NEAR(never.pNew, k.pNew, 2e-3f) << k.centre59;
    EXPECT_GE(never.pNew, x(60)) << k.centre59;
    EXPECT_NEAR(never.pOld, x(20), 1e-4f);
  }
}

TEST(ProblemTags, StartEndBothNone) {
  auto s = newCaseStore();
  s->oldCritIndex = 2;
  s->newCritIndex = 3;
  EXPECT_EQ(problemTag(*s, 1).view(), "none  ");
  EXPECT_EQ(problemTag(*s, 2).view(), "s     ");
  EXPECT_EQ(problemTag(*s, 3).view(), "e     ");
  s->newCritIndex = 2;
  EXPECT_EQ(problemTag(*s, 2).view(), "s&e   ");
  EXPECT_EQ(problemTag(*s, 3).view(), "none  ");
}

}  // namespace
}  // namespace korva
