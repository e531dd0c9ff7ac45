#include "strand/strand_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "strand/box_model.h"
#include "strand/strand_case.h"

namespace korva {
namespace {

using testing::setHistory;
using testing::setUpSteadyCase;
using testing::StrandCase;

// Depth at which stored column k first falls through level, interpolated
// between table depths; -1 if it never does.
float depthWhereBelow(const CaseStore& s, int k, float level) {
  for (int j = 2; j <= kStrandDepths; ++j) {
    const float a = s.strandConc(j - 1, k);
    const float b = s.strandConc(j, k);
    if (a >= level && b < level) {
      return s.strandDepth(j - 1) +
             (a - level) / (a - b) * (s.strandDepth(j) - s.strandDepth(j - 1));
    }
  }
  return -1.0f;
}

// First stored column at or after time t.
int columnAt(const CaseStore& s, float t) {
  int k = 1;
  while (k < s.strandTimeCount && s.strandTime(k) < t) ++k;
  return k;
}

TEST(FlowDispersion, PlateausJoinTheSCurveContinuouslyAndItsMidPointIsTheMean) {
  const float qm = (0.0024f + 0.01f) / 2.0f;
  const float mean = (0.0075f + 0.0042f) * 0.5f;
  EXPECT_EQ(flowDispersion(0.0f), 0.0042f);
  EXPECT_EQ(flowDispersion(0.0024f), 0.0042f);
  EXPECT_EQ(flowDispersion(0.01f), 0.0075f);
  EXPECT_EQ(flowDispersion(0.5f), 0.0075f);
  EXPECT_EQ(flowDispersion(qm), mean);
  EXPECT_NEAR(flowDispersion(0.0024f + 1e-6f), 0.0042f, 1e-6f);
  EXPECT_NEAR(flowDispersion(0.01f - 1e-6f), 0.0075f, 1e-6f);
  EXPECT_NEAR(flowDispersion(qm + 1e-7f), mean, 5e-5f);
  EXPECT_NEAR(flowDispersion(qm - 1e-7f), mean, 5e-5f);
  // Rising and finite over the whole passage, symmetric about qm.
  float last = 0.0f;
  for (float q = 0.0020f; q < 0.0105f; q += 1e-5f) {
    const float e = flowDispersion(q);
    ASSERT_TRUE(std::isfinite(e)) << q;
    ASSERT_GE(e, last) << q;
    last = e;
  }
  EXPECT_NEAR(flowDispersion(qm + 0.002f) + flowDispersion(qm - 0.002f), 2.0f * mean, 1e-6f);
}

TEST(FlowDispersion, MidCurveValuesWorkedOutByHand) {
  // With qm = 0.0062 and 0.01 - qm = 0.0038 the curve is
  // e = 0.00585 +- 0.00165 (|Qv - qm| / 0.0038)^0.4.
  struct Case {
    float qv, e;
  } cases[] = {
      {0.0081f, 0.0071005f},  // 0.0019 / 0.0038 = 0.5; 0.5^0.4 = 0.757858
      {0.0043f, 0.0045995f},  // the same distance below qm
      {0.0072f, 0.0068173f},  // 0.001 / 0.0038 = 0.263158; ^0.4 = 0.586255
  };
  for (const Case& k : cases) EXPECT_NEAR(flowDispersion(k.qv), k.e, 1e-7f) << k.qv;
}

TEST(StrandVelocity, FactorOverTheThreeRangesOfR) {
  struct Case {
    float vLast;  // with sectionDim2 = 1 m this is R
    float factor;
  } cases[] = {{0.002f, 1.3f},  {0.004f, 1.3f}, {0.013f, 1.15f},
               {0.02704f, 1.06f}, {0.04f, 1.0f}, {0.05f, 1.0f}};
  for (const Case& k : cases) {
    StrandCase c;
    setUpSteadyCase(c, k.vLast);
    CaseStore& s = c.s();
    s.sectionDim2 = 1.0f;
    setStrandVelocityFactors(s);
    EXPECT_NEAR(s.velocityFactorHigh, k.factor, 1e-6f) << k.vLast;
    EXPECT_EQ(s.velocityFactorLow, s.velocityFactorHigh);
    EXPECT_NEAR(strandVelocity(s, 100.0f), k.factor * k.vLast, 1e-8f) << k.vLast;
  }
}

TEST(StrandVelocity, VaryingSpeedMovesTheFactorLinearlyBetweenItsEnds) {
  StrandCase c;
  CaseStore& s = c.s();
  s.speed(1, 1) = -100.0f;
  s.speed(1, 2) = 0.01f;
  s.speed(2, 1) = 0.0f;
  s.speed(2, 2) = 0.01f;
  s.speed(3, 1) = 100.0f;
  s.speed(3, 2) = 0.02f;
  s.speed.count = 3;
  s.vcmin = 0.01f;
  s.vcmax = s.vLast = 0.02f;
  s.speedVaries = 1;
  s.sectionDim2 = 1.0f;  // R = 0.02
  setStrandVelocityFactors(s);
  EXPECT_EQ(s.velocityFactorLow, 1.0f);
  EXPECT_FLOAT_EQ(strandVelocity(s, -50.0f), 0.01f);
  EXPECT_FLOAT_EQ(strandVelocity(s, 200.0f), 0.02f * s.velocityFactorHigh);
  EXPECT_FLOAT_EQ(strandVelocity(s, 50.0f), 0.015f * (1.0f + 0.5f * (s.velocityFactorHigh - 1.0f)));
}

TEST(Strand1d, InletOfOldSteelLeavesTheTableAtZero) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  setHistory(s, {{0.0f, 0.0f}, {1e5f, 0.0f}});
  runBoxModel(s, c.rs, 0.0f);
  runStrand1d(s, c.rs, 0.0f, 0.0f, 0.0f);
  ASSERT_GT(s.strandTimeCount, 2);
  for (int k = 1; k <= s.strandTimeCount; ++k) {
    for (int j = 1; j <= kStrandDepths; ++j) ASSERT_EQ(s.strandConc(j, k), 0.0f) << j << " " << k;
  }
}

TEST(Strand1d, DepthZeroIsTheBoxExitAndStoredTimesKeepTheirSpacing) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  runBoxModel(s, c.rs, 0.0f);
  runStrand1d(s, c.rs, 0.0f, 0.0f, 0.0f);
  const float tEnd = s.boxEndTime;
  const float dOut = tEnd / 499.0f;  // 5.73 s: steps of 5 s store every other
  EXPECT_EQ(s.dtmx, 2.5f);
  EXPECT_EQ(s.strandTime(1), 0.0f);
  EXPECT_EQ(s.strandTime(2), 6.0f);
  EXPECT_EQ(s.ioutgt, s.strandTimeCount + 1);
  EXPECT_GT(s.strandTime(s.strandTimeCount), tEnd - 2.0f * dOut);
  for (int k = 2; k <= s.strandTimeCount; ++k) {
    ASSERT_GE(s.strandTime(k) - s.strandTime(k - 1), dOut) << k;
    ASSERT_EQ(s.strandConc(1, k), boxExitConcAt(s, s.strandTime(k))) << k;
  }
  for (int j = 2; j <= kStrandDepths; ++j) {
    ASSERT_GE(s.strandDepth(j), s.strandDepth(j - 1));
  }
  EXPECT_NEAR(s.strandDepth(kStrandDepths), s.strl, 1e-4f);
}

TEST(Strand1d, FirstStepIsOneSecondThenTwiceDtmx) {
  struct Case {
    int tundishFlag;
    float tendbm;
    float dtmx;
    float secondStored;  // time of column 2
    float spacing;       // between later stored columns
  } cases[] = {
      // T_end 400 s: every step is stored, the first at 1 s.
      {0, 0.0f, 2.5f, 1.0f, 5.0f},
      // tendbm 990 s: dtmx stays 2.5; T_end 1390 s stores every step after 1 s.
      {1, 990.0f, 2.5f, 6.0f, 5.0f},
      // tendbm 9900 s: dtmx 10, steps of 20 s, T_end / 499 above 20.
      {1, 9900.0f, 10.0f, 21.0f, 40.0f},
  };
  for (const Case& k : cases) {
    StrandCase c;
    setUpSteadyCase(c, 0.05f, 15.0f);
    CaseStore& s = c.s();
    s.domainLength = 10.0f;  // 20 m cast after ladle open: 400 s
    if (k.tundishFlag != 0) setHistory(s, {{0.0f, 0.0f}, {50.0f, 1.0f}}, k.tendbm);
    runBoxModel(s, c.rs, 0.0f);
    runStrand1d(s, c.rs, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(s.dtmx, k.dtmx) << k.tendbm;
    EXPECT_EQ(s.strandTime(2), k.secondStored) << k.tendbm;
    EXPECT_EQ(s.strandTime(4) - s.strandTime(3), k.spacing) << k.tendbm;
    // The last step ends at or beyond T_end.
    EXPECT_GE(s.strandTime(s.strandTimeCount) + k.spacing, s.boxEndTime) << k.tendbm;
    // The first step runs on the inlet value set up for time 0.
    if (k.secondStored == 1.0f) {
      ASSERT_GT(boxExitConcAt(s, 1.0f), 0.0f);
      EXPECT_EQ(s.strandConc(1, 2), boxExitConcAt(s, 0.0f));
    }
  }
}

TEST(Strand1d, UnitStepTravelsAtTheStrandVelocityAndSpreads) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  // A box region whose exit turns from old to new steel over its first 10 s.
  s.boxEndTime = 2090.0f;
  for (int w = 1; w <= kBoxTimes; ++w) {
    s.boxTime(w) = 10.0f * static_cast<float>(w - 1);
    s.boxConc(kBoxDepths, w) = w == 1 ? 0.0f : 1.0f;
  }
  runStrand1d(s, c.rs, 0.0f, 0.0f, 0.0f);
  // R = 0.0175 / 1.32 = 0.0132576 /s: the factor is
  // 1.3 - 0.3 sqrt((R - 0.004) / 0.036) = 1.147869 and u = 0.0200877 m/s.
  // Qv = 1.32 u 0.23 = 0.00609863 m3/s lies 0.00010137 below qm = 0.0062:
  // e = 0.00585 - 0.00165 (0.00010137 / 0.0038)^0.4 = 0.0054628 m2/s, and
  // the base dispersion is 0.
  const float u = strandVelocity(s, 0.0f);
  EXPECT_NEAR(u, 0.0200877f, 1e-7f);
  const float gammaOverRho = 0.0054628f;

  float lastWidth = 0.0f;
  for (float t : {300.0f, 600.0f, 1000.0f}) {
    const int k = columnAt(s, t);
    const float tk = s.strandTime(k);
    // The half level of a step fed at a fixed inlet value runs ahead of the
    // advected step (at 5 s, the middle of the inlet's ramp) by D / u.
    const float front = depthWhereBelow(s, k, 0.5f);
    EXPECT_NEAR(front, u * (tk - 5.0f) + gammaOverRho / u, 0.1f) << t;
    // Between the 84 % and 16 % levels: about two standard deviations of the
    // dispersion, sqrt(2 D t) each, plus a little numerical spreading.
    const float width = depthWhereBelow(s, k, 0.16f) - depthWhereBelow(s, k, 0.84f);
    const float expected = 2.0f * std::sqrt(2.0f * gammaOverRho * tk);
    EXPECT_GT(width, 0.9f * expected) << t;
    EXPECT_LT(width, 1.3f * expected) << t;
    EXPECT_GT(width, lastWidth) << t;
    lastWidth = width;
    EXPECT_NEAR(s.strandConc(1, k), 1.0f, 1e-6f);
    if (t < 1000.0f) {
      EXPECT_LT(s.strandConc(kStrandDepths, k), 1e-3f);
    }
  }
}

TEST(Strand1d, GrowingBoxKeepsTheUnfilledStrandUnchanged) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  s.ibox = 1;
  runBoxModel(s, c.rs, 0.0f);
  runStrand1d(s, c.rs, 0.0f, 0.0f, 0.0f);
  ASSERT_GT(s.secondBoxFillConc, 0.0f);
  for (float t : {300.0f, 600.0f, 1200.0f}) {
    const int k = columnAt(s, t);
    const float tk = s.strandTime(k);
    // Filled length below the box region at this time.
    const float xf = std::max(0.0175f * tk - s.boxRegionEnd, 0.0f);
    for (int j = 1; j <= kStrandDepths; ++j) {
      const float depth = s.strandDepth(j);
      if (depth > xf + 0.2f) {
        ASSERT_LT(s.strandConc(j, k), 1e-5f) << t << " " << depth;
      }
      // Behind the front the steel is at least as new as the first steel
      // that left the full box region.
      if (depth < xf - 0.2f) {
        ASSERT_GT(s.strandConc(j, k), 0.99f * s.secondBoxFillConc) << t << " " << depth;
      }
    }
  }
}

TEST(Strand1d, StrandRegionOfZeroLengthPassesTheInletThrough) {
  StrandCase c;
  setUpSteadyCase(c, 0.0175f, 4.5f);
  CaseStore& s = c.s();
  ASSERT_EQ(s.strl, 0.0f);
  runBoxModel(s, c.rs, 0.0f);
  runStrand1d(s, c.rs, 0.0f, 0.0f, 0.0f);
  for (int k = 2; k <= s.strandTimeCount; ++k) {
    for (int j = 1; j <= kStrandDepths; ++j) {
      ASSERT_EQ(s.strandConc(j, k), boxExitConcAt(s, s.strandTime(k))) << j << " " << k;
    }
  }
}

TEST(Strand1d, CobRecordsBeforeTheTimeLoop) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  runBoxModel(s, c.rs, 0.0f);
  c.clear();
  runStrand1d(s, c.rs, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(c.cob(),
            " strl,nx,dx,vcmax\n"
            "       25.500000        500   5.110221E-02   1.750000E-02\n"
            " dtmxgt=       2.500000\n");
}

TEST(Strand1d, MoreThan499ProfilesStopsTheRun) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  runBoxModel(s, c.rs, 0.0f);
  runStrand1d(s, c.rs, 0.0f, 0.0f, 0.0f);
  s.ioutgt = 500;
  storeStrandProfile(s, c.rs, 3000.0f);  // the last column still fits
  EXPECT_EQ(s.strandTimeCount, 500);
  EXPECT_EQ(s.strandTime(500), 3000.0f);
  try {
    storeStrandProfile(s, c.rs, 3010.0f);
    FAIL() << "no stop";
  } catch (const FatalStop&) {
  }
  EXPECT_EQ(c.out(),
            " **** ioutgt exceeds array dimension nta1d\n"
            " **** ioutgt exceeds array dimension nta1d\n");
  EXPECT_EQ(c.dst(),
            " ioutgt=         501nta1d=         500\n"
            " ioutgt=         501nta1d=         500\n");
  EXPECT_NE(c.console().find("Stop - Program terminated."), std::string::npos);
  EXPECT_EQ(s.strandTimeCount, 500);
}

TEST(Strand1d, EndTimeOutOfReachStopsTheRunInsteadOfRunningOnForEver) {
  // Casting stops at the end of the speed curve: the product never reaches
  // the end of the evaluated length, and without a tundish history the steps
  // stay 5 s long.
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  s.speed(3, 1) = 600.0f;  // 5 m cast after ladle open, then a standstill
  s.speed(3, 2) = 0.0f;
  buildCastLengthTable(s);
  runBoxModel(s, c.rs, 0.0f);
  try {
    runStrand1d(s, c.rs, 0.0f, 0.0f, 0.0f);
    FAIL() << "no stop";
  } catch (const FatalStop&) {
  }
  const std::string console = c.console();
  EXPECT_NE(console.find(" Error: the strand model cannot reach its end time of "), std::string::npos)
      << console;
  EXPECT_NE(console.find("check the casting speed at the end of the speed curve"), std::string::npos);
  EXPECT_NE(c.dst().find("cannot reach its end time"), std::string::npos);
  EXPECT_NE(c.out().find("cannot reach its end time"), std::string::npos);
  EXPECT_NE(console.find("Stop - Program terminated."), std::string::npos);

  // A long but reachable end time still runs.
  StrandCase ok;
  setUpSteadyCase(ok);
  ok.s().domainLength = 400.0f;
  runBoxModel(ok.s(), ok.rs, 0.0f);
  runStrand1d(ok.s(), ok.rs, 0.0f, 0.0f, 0.0f);
  EXPECT_GT(ok.s().strandTimeCount, 400);
}

}  // namespace
}  // namespace korva
