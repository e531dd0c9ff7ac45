#include "slab/composition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "slab/solidification.h"
#include "slab_fixture.h"

namespace korva {
namespace {

using testing::linesOf;
using testing::MemoryStreams;
using testing::steadySlabStore;

// Liquid concentration planes of the two tables; different, so that a point
// read from the wrong table shows.
float boxPlane(float depth, float time) { return 0.01f * depth + 1e-4f * time; }
float strandPlane(float depth, float time) { return 0.5f + 0.001f * depth + 1e-4f * time; }

constexpr double kBoxStep = 20.0;    // s between box-table columns
constexpr double kStrandStep = 20.0;  // s between stored strand profiles
constexpr int kStrandColumns = 300;

// Fills both tables as the strand stage would lay them out (box region
// ending at xbend = 6 m, strand region of strl below it).
void fillTables(CaseStore& s) {
  s.xbm(1) = 0;
  for (int i = 2; i <= 501; ++i) s.xbm(i) = s.xbm(i - 1) + 0.999f * s.boxRegionEnd / 500;
  for (int w = 1; w <= 210; ++w) s.boxTime(w) = static_cast<float>((w - 1) * kBoxStep);
  for (int w = 1; w <= 210; ++w)
    for (int i = 1; i <= 501; ++i) s.boxConc(i, w) = boxPlane(s.xbm(i), s.boxTime(w));
  s.strandDepth(1) = 0;
  for (int j = 2; j <= 302; ++j) s.strandDepth(j) = s.strandDepth(j - 1) + s.strl / 301;
  s.strandTimeCount = kStrandColumns;
  for (int k = 1; k <= kStrandColumns; ++k) {
    s.strandTime(k) = static_cast<float>((k - 1) * kStrandStep);
    for (int j = 1; j <= 302; ++j) s.strandConc(j, k) = strandPlane(s.strandDepth(j), s.strandTime(k));
  }
}

// Independent expectation for product point i, thickness point j: at a
// steady 0.02 m/s the point passes the meniscus at -pos / 0.02 and travels
// 0.02 x tsol before it freezes.
float expectedConc(const CaseStore& s, float xbend, int i, int j) {
  const double ds = s.domainLength / 59.0;
  const double pos = s.domainLeadLength - (i - 1) * ds;
  const double tau = -pos / 0.02;
  const double d = 0.1 * (16 - j) / 15.0;
  const double tsol = std::pow(d / s.akshll, 2.0);
  const double ts = tau + tsol;
  const double depth = ts < 0 ? 0 : 0.02 * tsol;
  const double boxLimit = xbend - 0.005;
  if (depth < boxLimit) {
    return boxPlane(static_cast<float>(std::min(depth, 0.999 * 6.0)),
                    static_cast<float>(std::clamp(ts, 0.0, 209 * kBoxStep)));
  }
  return strandPlane(static_cast<float>(depth - boxLimit),
                     static_cast<float>(std::clamp(ts, 0.0, (kStrandColumns - 1) * kStrandStep)));
}

TEST(SlabComposition, EveryPointReadsTheTableOfItsFreezingDepth) {
  auto s = steadySlabStore();
  MemoryStreams m;
  setUpSlabGeometry(*s, m.rs);
  fillTables(*s);
  evaluateSlabComposition(*s, m.rs, 6.0f);
  int fromBox = 0, fromStrand = 0;
  for (int i = 1; i <= 60; ++i) {
    for (int j = 1; j <= 16; ++j) {
      const float want = expectedConc(*s, 6.0f, i, j);
      ASSERT_NEAR(s->slabConc(i, j), want, 3e-4f) << i << " " << j;
      (want >= 0.5f ? fromStrand : fromBox)++;
    }
    // The profiles from the expected values, not from the table the code
    // filled: the mean of the 16 points, the mean of centreline and surface.
    double sum = 0;
    for (int j = 1; j <= 16; ++j) sum += expectedConc(*s, 6.0f, i, j);
    const float centre = expectedConc(*s, 6.0f, i, 1), surface = expectedConc(*s, 6.0f, i, 16);
    EXPECT_NEAR(s->cAVG16(i), sum / 16, 3e-4) << i;
    EXPECT_NEAR(s->cAVGCS(i), 0.5 * (centre + surface), 3e-4) << i;
    EXPECT_NEAR(s->cCenterline(i), centre, 3e-4f) << i;
    EXPECT_NEAR(s->cSurface(i), surface, 3e-4f) << i;
  }
  EXPECT_GT(fromBox, 0);
  EXPECT_GT(fromStrand, 0);
  // The surface freezes at the meniscus: before ladle open at time 0.
  EXPECT_NEAR(s->cSurface(1), boxPlane(0, 0), 1e-6f);
}

TEST(SlabComposition, DistancesRunFromTheTransitionPoint) {
  for (float heatb : {0.0f, 1.5f}) {
    auto s = steadySlabStore();
    s->heatb = heatb;
    MemoryStreams m;
    setUpSlabGeometry(*s, m.rs);
    fillTables(*s);
    evaluateSlabComposition(*s, m.rs, 6.0f);
    EXPECT_NEAR(s->DS(1), -8.0f - heatb, 1e-5f);
    EXPECT_NEAR(s->DS(60), 12.0f - heatb, 1e-5f);
    // (i - 1) x ds, not an accumulated sum.
    const float ds = s->domainLength / 59;
    EXPECT_EQ(s->DS(43) + s->domainLeadLength + heatb, 42 * ds);

    const auto rcb = linesOf(m.rcb());
    ASSERT_EQ(rcb.size(), 7u + 60u);
    EXPECT_EQ(rcb[0], "#Distribution of element B along casting direction");
    EXPECT_EQ(rcb[2], "#\"DS\", Distance down Slab,");
    EXPECT_EQ(rcb[6], "# DS (m)          cAVG16         cAVGCS         Centerline     Surface  ");
    EXPECT_EQ(rcb[7].size(), 75u);
    if (heatb == 0) {
      EXPECT_EQ(rcb[7].substr(0, 15), "   -.800000E+01");
    }
  }
}

TEST(SlabComposition, APointAtTheBoxLimitReadsTheStrandTableAtDepthZero) {
  // The box region ending 5 mm below the meniscus puts boxLimit at 0: the
  // surface, which freezes at depth 0, reads the strand table's top.
  auto s = steadySlabStore();
  MemoryStreams m;
  setUpSlabGeometry(*s, m.rs);
  fillTables(*s);
  evaluateSlabComposition(*s, m.rs, 0.005f);
  for (int i : {1, 30, 60}) {
    EXPECT_NEAR(s->cSurface(i), expectedConc(*s, 0.005f, i, 16), 2e-4f);
    EXPECT_GE(s->cSurface(i), 0.5f);
  }
}

TEST(SlabComposition, PointsWithinFiveMillimetresAboveTheBoxRegionEndReadTheStrandTable) {
  // Thickness point 15, 0.1/15 m below the surface, freezes 7.1111 s after
  // the meniscus, 0.142222 m deep. The strand table starts 5 mm above the end
  // of the box region: within that band the point reads the strand table
  // (0.5 and more), above it the box table (below 0.02 here).
  struct Case {
    float xbend;
    bool strand;
  } cases[] = {
      {0.1420f, true},   // below the end of the box region
      {0.1440f, true},   // 1.8 mm above it
      {0.1470f, true},   // 4.8 mm above it
      {0.1474f, false},  // 5.2 mm above it
      {0.1600f, false},
  };
  for (const Case& c : cases) {
    auto s = steadySlabStore();
    MemoryStreams m;
    setUpSlabGeometry(*s, m.rs);
    fillTables(*s);
    evaluateSlabComposition(*s, m.rs, c.xbend);
    for (int i : {30, 60}) {
      EXPECT_EQ(s->slabConc(i, 15) >= 0.5f, c.strand) << c.xbend << " " << s->slabConc(i, 15);
      EXPECT_NEAR(s->slabConc(i, 15), expectedConc(*s, c.xbend, i, 15), 2e-4f) << c.xbend;
    }
  }
}

}  // namespace
}  // namespace korva
