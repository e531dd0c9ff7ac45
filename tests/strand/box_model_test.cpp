#include "strand/box_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "strand/strand_case.h"

namespace korva {
namespace {

using testing::setHistory;
using testing::setUpSteadyCase;
using testing::StrandCase;

// Lines of a text, numbered from 1.
std::string lineOf(const std::string& text, int n) {
  std::size_t begin = 0;
  for (int i = 1; i < n; ++i) {
    begin = text.find('\n', begin);
    if (begin == std::string::npos) return "<no line>";
    ++begin;
  }
  return text.substr(begin, text.find('\n', begin) - begin);
}

TEST(BoxModel, FullBoxesWashOutAsTwoMixedTanksInSeries) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  const float v = 0.0175f;
  EXPECT_FLOAT_EQ(runBoxModel(s, c.rs, 0.0f), 4.5f);

  // T_end: 20 m of domain after ladle open plus the metallurgical length.
  EXPECT_NEAR(s.boxEndTime, 50.0f / v, 0.05f);
  EXPECT_EQ(s.tbox(1), 0.0f);
  EXPECT_EQ(s.tbox(2), 0.0f);
  EXPECT_NEAR(s.boxTime(210), s.boxEndTime, 0.01f);
  EXPECT_NEAR(s.xbm(501), 0.999f * 4.5f, 1e-4f);
  EXPECT_EQ(s.secondBoxFillConc, s.boxC(2, 2));

  const double tau1 = 1.5 / v;
  const double tau2 = 3.0 / v;
  for (int w = 2; w <= 210; ++w) {
    const double t = s.boxTime(w);
    const double c1 = 1.0 - std::exp(-t / tau1);
    const double c2 = 1.0 - (tau1 * std::exp(-t / tau1) - tau2 * std::exp(-t / tau2)) / (tau1 - tau2);
    ASSERT_NEAR(s.boxC(1, w), c1, 2e-3) << w;
    ASSERT_NEAR(s.boxC(2, w), c2, 2e-3) << w;
    ASSERT_LT(s.boxC(2, w), s.boxC(1, w)) << w;
    // Straight line from box 1 at the meniscus to box 2 at the region's end.
    ASSERT_EQ(s.boxConc(1, w), s.boxC(1, w));
    ASSERT_NEAR(s.boxConc(501, w), s.boxC(1, w) + 0.999f * (s.boxC(2, w) - s.boxC(1, w)), 1e-5);
    ASSERT_NEAR(s.boxTime(w) - s.boxTime(w - 1), s.boxEndTime / 209.0f, 1e-3f);
  }
  for (int i = 1; i <= 501; ++i) ASSERT_EQ(s.boxConc(i, 1), 0.0f);
}

TEST(BoxModel, FirstBoxWashesOutWithTheLengthCastNotTheTime) {
  // The speed triples over the first 600 s after ladle open: box 1 follows
  // 1 - exp(-L / xbox(1)) with L the length cast since ladle open.
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  s.speed(1, 1) = -600.0f, s.speed(1, 2) = 0.01f;
  s.speed(2, 1) = 0.0f, s.speed(2, 2) = 0.01f;
  s.speed(3, 1) = 600.0f, s.speed(3, 2) = 0.03f;
  s.speed(4, 1) = 1.0e5f, s.speed(4, 2) = 0.03f;
  s.speed.count = 4;
  buildCastLengthTable(s);
  s.vcmin = 0.01f;
  s.vcmax = s.vLast = 0.03f;
  s.speedVaries = 1;
  runBoxModel(s, c.rs, 0.0f);
  int checked = 0;
  for (int w = 2; w <= 210; ++w) {
    const double t = s.boxTime(w);
    const double L = t < 600 ? 0.01 * t + 0.5 * (0.02 / 600) * t * t : 12.0 + 0.03 * (t - 600);
    ASSERT_NEAR(s.boxC(1, w), 1.0 - std::exp(-L / 1.5), 2e-3) << w;
    ASSERT_LT(s.boxC(2, w), s.boxC(1, w)) << w;
    checked += t < 600;
  }
  EXPECT_GT(checked, 10);  // the ramp is sampled, not only the steady end
}

TEST(BoxModel, InflowFollowsTheHistoryAndJumpsToOneAtItsLastRow) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  setHistory(s, {{0.0f, 0.0f}, {100.0f, 0.5f}, {200.0f, 0.8f}});
  struct Case {
    float t;
    float conc;
  } cases[] = {{-5.0f, 0.0f}, {0.0f, 0.0f},  {50.0f, 0.25f}, {100.0f, 0.5f},
               {150.0f, 0.65f}, {199.0f, 0.797f}, {200.0f, 1.0f}, {1e4f, 1.0f}};
  for (const Case& k : cases) EXPECT_NEAR(boxInflowConc(s, 1, k.t, 0, 0, 0, 0), k.conc, 1e-6f) << k.t;

  // Without a history, or with one of no rows, the new steel arrives at
  // ladle open.
  for (int flag : {0, 1}) {
    s.tundishFlag = flag;
    s.ntds = flag == 0 ? 3 : 0;
    EXPECT_EQ(boxInflowConc(s, 1, 0.0f, 0, 0, 0, 0), 0.0f) << flag;
    EXPECT_EQ(boxInflowConc(s, 1, 1e-3f, 0, 0, 0, 0), 1.0f) << flag;
  }
  // Box 2 takes box 1's straight line over the sub-step.
  EXPECT_FLOAT_EQ(boxInflowConc(s, 2, 12.0f, 10.0f, 14.0f, 0.2f, 0.6f), 0.4f);
}

// The box integration reads the speed and the history through cursors; every
// value must be the scanning functions' to the bit, times rising or not.
TEST(BoxModel, InflowWalkGivesTheScannedValuesBitForBit) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  const float speeds[][2] = {{-50, 0.01f}, {0, 0.01f}, {40, 0.013f}, {40, 0.02f}, {300, 0.017f}};
  s.speed.count = 5;
  for (int i = 1; i <= 5; ++i) {
    s.speed(i, 1) = speeds[i - 1][0];
    s.speed(i, 2) = speeds[i - 1][1];
  }
  setHistory(s, {{0.0f, 0.0f}, {20.0f, 0.1f}, {20.0f, 0.3f}, {100.0f, 0.5f}, {200.0f, 0.8f}});
  s.tbox(1) = 30.0f;
  for (int flag : {1, 0}) {
    s.tundishFlag = flag;
    BoxInflowWalk walk(s);
    std::vector<float> times;
    for (float t = -60.0f; t < 400.0f; t += 0.37f) times.push_back(t);
    for (float t : {0.0f, 20.0f, 40.0f, 200.0f, 10.0f, 350.0f, -70.0f, 39.99f}) times.push_back(t);
    for (float t : times) {
      for (int nb : {1, 2}) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(walk.flowSpeed(nb, t)),
                  std::bit_cast<std::uint32_t>(boxFlowSpeed(s, nb, t)))
            << flag << " " << nb << " " << t;
      }
      EXPECT_EQ(std::bit_cast<std::uint32_t>(walk.inletConc(t)),
                std::bit_cast<std::uint32_t>(boxInflowConc(s, 1, t, 0, 0, 0, 0)))
          << flag << " " << t;
    }
  }
}

TEST(BoxModel, HistoryRunAddsTendbmAndReportsTheJumpInTheInletRecord) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  setHistory(s, {{0.0f, 0.0f}, {500.0f, 0.4f}}, 300.0f);
  runBoxModel(s, c.rs, 0.0f);
  EXPECT_NEAR(s.boxEndTime, 50.0f / 0.0175f + 300.0f, 0.05f);
  // Box 1 rises slowly on the history, then quickly once the inflow is 1.
  int wBefore = 0;
  while (s.boxTime(wBefore + 1) < 500.0f) ++wBefore;
  EXPECT_LT(s.boxC(1, wBefore), 0.4f);
  EXPECT_GT(s.boxC(1, 210), 0.99f);
}

TEST(BoxModel, GrowingBoxFillsFromTheTopAndStartsBoxTwoOnce) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  s.ibox = 1;
  const float v = 0.0175f;
  runBoxModel(s, c.rs, 0.0f);
  EXPECT_NEAR(s.tbox(1), 1.5f / v, 0.01f);
  EXPECT_NEAR(s.tbox(2), 4.5f / v, 0.01f);

  int started = 0;  // the column before the step in which box 2 starts
  for (int w = 2; w <= 210; ++w) {
    const float grown = s.growingBoxLength(w);
    if (s.boxTime(w) < s.tbox(1)) {
      EXPECT_NEAR(grown, v * s.boxTime(w) + 2e-5f, 1e-4f);
      for (int i = 1; i <= 501; ++i) {
        ASSERT_EQ(s.boxConc(i, w), s.xbm(i) < grown ? s.boxC(1, w) : 0.0f) << i << " " << w;
      }
    } else if (grown < s.xb(2)) {
      // Box 1 full, box 2 filling: box 1's value down to its bottom, box 2's
      // down to the filled length, the still empty depths below at 0.
      for (int i = 1; i <= 501; ++i) {
        const float expected =
            s.xbm(i) < s.xb(1) ? s.boxC(1, w) : (s.xbm(i) < grown ? s.boxC(2, w) : 0.0f);
        ASSERT_EQ(s.boxConc(i, w), expected) << i << " " << w;
      }
    }
    if (started == 0 && grown >= s.xbox(1)) started = w - 1;
  }
  ASSERT_GT(started, 1);
  EXPECT_EQ(s.boxC(2, started), s.boxC(1, started));
  EXPECT_GT(s.boxC(1, started), 0.0f);
  // Before it, box 2 held nothing; after it, it lags box 1 again.
  for (int w = 1; w < started; ++w) EXPECT_EQ(s.boxC(2, w), 0.0f) << w;
  for (int w = started + 1; w <= 210; ++w) EXPECT_LT(s.boxC(2, w), s.boxC(1, w)) << w;
  // secondBoxFillConc is box 2 at the end of the step that contains tbox(2).
  int wFull = 2;
  while (s.boxTime(wFull) < s.tbox(2)) ++wFull;
  EXPECT_EQ(s.secondBoxFillConc, s.boxC(2, wFull));
}

TEST(BoxModel, BoxLengthAndFlowWhileGrowing) {
  StrandCase c;
  setUpSteadyCase(c, 0.02f);
  CaseStore& s = c.s();
  s.ibox = 1;
  runBoxModel(s, c.rs, 0.5f);
  // Box 1 holds 0.5 m at ladle open and is full after another 1.0 m.
  EXPECT_NEAR(s.tbox(1), 50.0f, 1e-3f);
  EXPECT_NEAR(s.tbox(2), 200.0f, 1e-3f);
  EXPECT_FLOAT_EQ(boxLength(s, 1, 0.0f), 0.5f);
  EXPECT_FLOAT_EQ(boxLength(s, 1, 25.0f), 1.0f);
  EXPECT_FLOAT_EQ(boxLength(s, 1, 80.0f), 1.5f);
  EXPECT_FLOAT_EQ(boxLength(s, 2, 25.0f), 0.0f);
  EXPECT_FLOAT_EQ(boxLength(s, 2, 100.0f), 1.0f);
  EXPECT_FLOAT_EQ(boxLength(s, 2, 500.0f), 3.0f);
  EXPECT_EQ(boxFlowSpeed(s, 2, 25.0f), 0.0f);
  EXPECT_FLOAT_EQ(boxFlowSpeed(s, 1, 25.0f), 0.02f);
  EXPECT_FLOAT_EQ(boxFlowSpeed(s, 2, 60.0f), 0.02f);
}

TEST(TimeAtCastLengthExact, InvertsTheCastLengthWithinEachPiece) {
  StrandCase c;
  CaseStore& s = c.s();
  // Accelerating from 0.01 to 0.02 m/s over 100 s after ladle open, then
  // steady; a standstill before ladle open.
  const float rows[][2] = {{-100, 0}, {-50, 0}, {0, 0.01f}, {100, 0.02f}, {300, 0.02f}};
  for (int i = 1; i <= 5; ++i) {
    s.speed(i, 1) = rows[i - 1][0];
    s.speed(i, 2) = rows[i - 1][1];
  }
  s.speed.count = 5;
  buildCastLengthTable(s);
  EXPECT_EQ(timeAtCastLengthExact(s, 0.0f), 0.0f);
  for (float t : {10.0f, 50.0f, 99.0f, 150.0f, 250.0f}) {
    EXPECT_NEAR(timeAtCastLengthExact(s, castLengthBetween(0, t, s.speed)), t, 2e-3f) << t;
  }
  // Constant speed: the linear interpolation.
  EXPECT_FLOAT_EQ(timeAtCastLengthExact(s, 2.5f), 100.0f + 1.0f / 0.02f);
  // Held at the ends of the cumulative table.
  EXPECT_EQ(timeAtCastLengthExact(s, 100.0f), 300.0f);
  EXPECT_EQ(timeAtCastLengthExact(s, -1.0f), -100.0f);
}

TEST(BoxExitConcAt, InterpolatesTheBottomRowAndHoldsItsEnds) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  runBoxModel(s, c.rs, 0.0f);
  EXPECT_EQ(boxExitConcAt(s, -10.0f), 0.0f);
  EXPECT_EQ(boxExitConcAt(s, 0.0f), 0.0f);
  EXPECT_EQ(boxExitConcAt(s, s.boxTime(100)), s.boxConc(501, 100));
  const float mid = 0.5f * (s.boxTime(100) + s.boxTime(101));
  EXPECT_NEAR(boxExitConcAt(s, mid), 0.5f * (s.boxConc(501, 100) + s.boxConc(501, 101)), 1e-6f);
  EXPECT_EQ(boxExitConcAt(s, s.boxTime(210) + 100.0f), s.boxConc(501, 210));
}

TEST(BoxModel, CobRecordsInOrderAndLayout) {
  StrandCase c;
  setUpSteadyCase(c);
  CaseStore& s = c.s();
  runBoxModel(s, c.rs, 0.0f);
  const std::string cob = c.cob();
  EXPECT_EQ(lineOf(cob, 1), " xbm(i),i=1,nxabm");
  // 501 depths five to a line: 101 lines, the last holding one value.
  EXPECT_EQ(lineOf(cob, 2).substr(0, 16), "     .000000E+00");
  EXPECT_EQ(lineOf(cob, 2).size(), 76u);
  EXPECT_EQ(lineOf(cob, 102), "     .449549E+01");  // 500 additions of the step
  const char* geometry[] = {
      " ",
      " (tbox(nb),nb=1,nbox)",
      "    0.000000E+00   0.000000E+00",
      " (xbox(nb),nb=1,nbox)",
      "        1.500000       3.000000",
      " (xb(nb),nb=1,nbox)",
      "        1.500000       4.500000",
      " xbend",
      "        4.500000",
      "#      t (sec)         t (min)     c0             c0A         ",
      "#           nb=              1              2",
      "#       t (sec)  c (first box) c (second box) metll. lnth(m) growing box(m)",
  };
  for (int k = 0; k < 12; ++k) EXPECT_EQ(lineOf(cob, 103 + k), geometry[k]) << k;
  // First step: inlet record, then box record.
  EXPECT_EQ(lineOf(cob, 115), "       13.670540        .227842    .100000E+01    .000000E+00");
  const std::string box = lineOf(cob, 116);
  EXPECT_EQ(box.substr(0, 15), "  2     13.6705");
  EXPECT_EQ(box.substr(15 + 30), "    .300000E+02    .450002E+01");
  // 209 steps of two records each end the file.
  EXPECT_EQ(static_cast<int>(std::count(cob.begin(), cob.end(), '\n')), 114 + 2 * 209);
  EXPECT_EQ(lineOf(cob, 114 + 2 * 209).substr(0, 15), "210   2857.1487");
}

}  // namespace
}  // namespace korva
