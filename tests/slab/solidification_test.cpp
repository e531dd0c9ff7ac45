/*
 * Checks the shell growth law and the geometry derived from it. Each test takes the steady store,
 * changes the inputs it is about and calls setUpSlabGeometry, which writes the derived lengths,
 * law coefficients and grids back into the store. shellTime reads those results, so the setup has
 * to run again after an input changes. Where the first regime should hold, times are compared with
 * a closed form kept apart from the code under test.
 */
#include "slab/solidification.h"

#include <gtest/gtest.h>

#include <cmath>

#include "slab_fixture.h"

namespace korva {
namespace {

using testing::MemoryStreams;
using testing::steadySlabStore;

// Inverts thickness = K * t^p to t = (x / K)^(1 / p); a depth of 0.05 m gives 20^2 = 400 s.
float firstRegime(const CaseStore& s, float x) {
  return std::pow(x / s.akshll, 1.0f / s.expn1);
}

TEST(SolidificationLaw, FirstRegimeAloneWhenBreakLiesBeyondTheHalfThickness) {
  auto s = steadySlabStore();
  s->expn2 = 0.7f;  // the second regime would give other times
  MemoryStreams m;
  setUpSlabGeometry(*s, m.rs);
  EXPECT_FLOAT_EQ(s->halfThick, 0.1f);
  EXPECT_FLOAT_EQ(s->tSolidFull, 1600.0f);
  // 1600 s at 0.02 m/s is 32 m; the boxes take 2 + 4 = 6 m of it and leave 26 m of strand.
  EXPECT_FLOAT_EQ(s->metLength, 32.0f);
  EXPECT_FLOAT_EQ(s->boxRegionEnd, 6.0f);
  EXPECT_FLOAT_EQ(s->strl, 26.0f);
  for (float x : {0.0f, 0.01f, 0.05f, 0.1f}) EXPECT_FLOAT_EQ(shellTime(*s, x), firstRegime(*s, x));
  EXPECT_EQ(shellTime(*s, 0.0f), 0.0f);  // the surface freezes at once
  EXPECT_EQ(m.console(), "");
}

TEST(SolidificationLaw, RegimesMeetAtTheBreak) {
  auto s = steadySlabStore();
  s->expn2 = 0.8f;
  s->fracsh = 1.0f;
  MemoryStreams m;
  setUpSlabGeometry(*s, m.rs);
  // fracsh = 1: the second regime starts at the half thickness, where it
  // gives the first regime's time.
  EXPECT_NEAR(s->tSolidFull, firstRegime(*s, s->halfThick), 1600 * 1e-5);

  s->fracsh = 0.5f;
  setUpSlabGeometry(*s, m.rs);
  const float s1 = s->shellBreak;
  EXPECT_FLOAT_EQ(s1, 0.05f);
  EXPECT_NEAR(shellTime(*s, s1), firstRegime(*s, s1), 400 * 1e-5);
  // Same growth rate on both sides of the break; beyond it the larger
  // exponent grows the shell faster than the first regime would.
  const float h = 1e-3f;
  // One-sided differences, so the curvature of the law enters: below the break (400 - 384.16) /
  // 0.001 = 15840 s/m against a slope of 16000 at the break itself. The 3 % tolerance leaves room
  // for this.
  const float rateBelow = (shellTime(*s, s1) - shellTime(*s, s1 - h)) / h;
  const float rateAbove = (shellTime(*s, s1 + h) - shellTime(*s, s1)) / h;
  EXPECT_NEAR(rateAbove / rateBelow, 1.0f, 0.03f);
  EXPECT_LT(shellTime(*s, 0.09f), firstRegime(*s, 0.09f));
  EXPECT_FLOAT_EQ(s->tSolidFull, shellTime(*s, s->halfThick));
  EXPECT_EQ(shellTime(*s, 0.0f), 0.0f);
}

TEST(SolidificationLaw, EqualExponentsMakeOneLaw) {
  auto s = steadySlabStore();
  // Puts the break at 0.03 m, so the depths below fall before it, on it and beyond it.
  s->fracsh = 0.3f;
  MemoryStreams m;
  setUpSlabGeometry(*s, m.rs);
  EXPECT_NEAR(s->shellOffsetA, 0.0f, 1e-9f);
  EXPECT_FLOAT_EQ(s->shellCoefB, s->akshll);
  for (float x : {0.01f, 0.03f, 0.07f, 0.1f}) {
    EXPECT_NEAR(shellTime(*s, x), firstRegime(*s, x), firstRegime(*s, x) * 1e-5f) << x;
  }
}

TEST(SolidificationLaw, SectionGridsTakeTheLargerDimensionAsWidth) {
  for (bool swapped : {false, true}) {
    auto s = steadySlabStore();
    if (swapped) std::swap(s->sectionDim1, s->sectionDim2);
    MemoryStreams m;
    setUpSlabGeometry(*s, m.rs);
    EXPECT_FLOAT_EQ(s->halfThick, 0.1f);
    EXPECT_EQ(s->widthGrid(1), 0.0f);
    EXPECT_EQ(s->thickGrid(1), 0.0f);
    EXPECT_NEAR(s->widthGrid(34), 0.75f, 1e-5f);
    EXPECT_NEAR(s->thickGrid(16), 0.1f, 1e-6f);
    // Sixteen points span the half thickness in 15 equal steps.
    EXPECT_NEAR(s->thickGrid(2), 0.1f / 15, 1e-7f);
  }
}

TEST(SolidificationLaw, SlabConcStartsAtZero) {
  auto s = steadySlabStore();
  // A nonzero fill, so that any cell the setup leaves untouched shows up.
  s->slabConc.fill(0.7f);
  MemoryStreams m;
  setUpSlabGeometry(*s, m.rs);
  for (float v : s->slabConc.v) ASSERT_EQ(v, 0.0f);
}

TEST(SolidificationLaw, StrandRegionOfZeroLengthPassesNegativeStops) {
  // K = 0.003125 gives (0.1 / K)^2 = 1024 s; at 2^-6 m/s that is 16 m.
  auto s = steadySlabStore();
  s->akshll = 0.003125f;
  s->vcmax = 0.015625f;
  s->boxLen1 = 12;
  s->boxLen2 = 4;
  MemoryStreams ok;
  setUpSlabGeometry(*s, ok.rs);
  EXPECT_EQ(s->strl, 0.0f);
  EXPECT_EQ(ok.console(), "");

  // Half a metre more of box makes the strand region -0.5 m long.
  s->boxLen2 = 4.5f;
  MemoryStreams bad;
  EXPECT_THROW(setUpSlabGeometry(*s, bad.rs), FatalStop);
  const std::string box =
      "\n"
      " ==========================================================\n"
      " |ERROR:   Box model region exceeds metallurgical length! |\n"
      " |         Please check the input data carefully!         |\n"
      " |                                                        |\n"
      " |         The metallurgical length is     16.000 m       |\n"
      " |         The box model region is up to   16.500 m       |\n"
      " |                                                        |\n"
      " |SUGGEST: Reduce box lengths of strand model.            |\n"
      " ==========================================================\n";
  // The closing stop line goes to the console alone; the other two outputs get just the box.
  EXPECT_EQ(bad.console(), box + "Stop - Program terminated.\n");
  EXPECT_EQ(bad.out(), box);
  EXPECT_EQ(bad.dst(), box);
}

}  // namespace
}  // namespace korva
