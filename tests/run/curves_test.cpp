/*
 * Drives the set-up of a run's casting-speed and tundish-content curves and of the heat boundary
 * on values placed directly in a case store, with no deck read. The speed lines go in as clock
 * seconds and m/s, the ladle-open time is set next, and the set-up then rewrites the same rows in
 * place, so their contents differ before and after the call. Messages are read back from the
 * memory streams, where the tests also check which stream got which text.
 */
#include "run/curves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/case_input_support.h"
#include "run/deck.h"

namespace korva {
namespace {

using testing::MemoryRun;

// ---- Speed and tundish curves -----------------------------------------------

// Speed lines in clock seconds and m/s, as readTimeLine leaves them.
void setSpeedLines(CaseStore& s, const std::vector<std::pair<float, float>>& lines) {
  int i = 0;
  for (const auto& [t, v] : lines) {
    ++i;
    s.speed(i, 1) = t;
    s.speed(i, 2) = v;
  }
  // The count is one more than the lines written, because the set-up fills one extra row at ladle
  // open: three lines give a count of 4 both before and after it.
  s.speed.count = i + 1;
  s.tundVolume.count = 1;
  // 50 t lies within the 2 to 80 tonnes of the model scope, so a test that leaves it alone gets no
  // tundish warning.
  s.tundVolume(1, 2) = 50.0f;
}

// Ladle open at 36900 s is halfway between the first two lines, so the new row's speed is (0.02 +
// 0.01) / 2 = 0.015. Subtracting 36900 from every time then puts the new row at 0 and the first
// line at -900.
TEST(SpeedCurve, InsertsLadleOpenRowAndShifts) {
  MemoryRun m;
  CaseStore& s = *m.store;
  setSpeedLines(s, {{36000, 0.02f}, {37800, 0.01f}, {39600, 0.03f}});
  s.ladleOpenTime = 36900;
  setUpSpeedCurve(s, m.rs);
  ASSERT_EQ(s.speed.count, 4);
  EXPECT_EQ(s.ladleOpenPoint, 2);
  const float t[] = {-900, 0, 900, 2700};
  const float v[] = {0.02f, 0.015f, 0.01f, 0.03f};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FLOAT_EQ(s.speed(i, 1), t[i - 1]) << i;
    EXPECT_FLOAT_EQ(s.speed(i, 2), v[i - 1]) << i;
  }
  EXPECT_FLOAT_EQ(s.vcmin, 0.01f);
  EXPECT_FLOAT_EQ(s.vcmax, 0.03f);
  EXPECT_FLOAT_EQ(s.vLast, 0.03f);
  EXPECT_EQ(s.speedVaries, 1);
  EXPECT_TRUE(m.dst().empty());
}

// When ladle open falls exactly on a line, the new row goes in before that line: 37800 gives point
// 2 with the line itself moved to row 3, and 39600 gives point 3 with the last line in row 4.
TEST(SpeedCurve, LadleOpenAtASpeedTimeAndAtTheLast) {
  for (float open : {37800.0f, 39600.0f}) {
    MemoryRun m;
    CaseStore& s = *m.store;
    setSpeedLines(s, {{36000, 0.02f}, {37800, 0.01f}, {39600, 0.015f}});
    s.ladleOpenTime = open;
    setUpSpeedCurve(s, m.rs);
    const int k = s.ladleOpenPoint;
    EXPECT_EQ(k, open == 37800 ? 2 : 3);
    // The inserted point carries the line's speed and duplicates its time.
    EXPECT_FLOAT_EQ(s.speed(k, 1), 0.0f);
    EXPECT_FLOAT_EQ(s.speed(k, 2), s.speed(k + 1, 2));
    EXPECT_FLOAT_EQ(s.speed(k + 1, 1), 0.0f);
  }
}

TEST(SpeedCurve, LadleOpenOutsideTheSpeedLinesStops) {
  struct Case {
    std::vector<std::pair<float, float>> lines;
    float open;
  };
  // The first two cases miss the range by one second, after the last line and before the first.
  const Case cases[] = {{{{36000, 0.02f}, {37800, 0.01f}}, 37801},
                        {{{36000, 0.02f}, {37800, 0.01f}}, 35999},
                        {{{36000, 0.02f}}, 36000}};  // a single line has no segment
  for (const Case& c : cases) {
    MemoryRun m;
    setSpeedLines(*m.store, c.lines);
    m.store->ladleOpenTime = c.open;
    EXPECT_THROW(setUpSpeedCurve(*m.store, m.rs), FatalStop);
    EXPECT_NE(m.console().find(" Input Error: casting speed time data does not bracket ladle "
                                   "open time\n first time for speed data:    36000.000000 s\n"),
              std::string::npos)
        << m.console();
  }
}

TEST(SpeedCurve, SteadinessAndScopeWarnings) {
  struct Case {
    float low, last;
    int varies;
    bool speedWarning;
  };
  // Speeds are in m/min here and divided by 60 on entry. A first speed 5% below the last still
  // counts as steady, one 20% below does not; 2.6 and 0.01 fall outside the scope of 0.02 to 2.5.
  const Case cases[] = {{1.0f, 1.0f, 0, false},
                        {0.95f, 1.0f, 0, false},
                        {0.8f, 1.0f, 1, false},
                        {2.6f, 2.6f, 0, true},
                        {0.01f, 0.01f, 0, true}};
  for (const Case& c : cases) {
    MemoryRun m;
    CaseStore& s = *m.store;
    setSpeedLines(s, {{36000, c.low / 60}, {37800, c.last / 60}});
    s.tundVolume(1, 2) = 81.0f;  // last content above the scope as well
    s.ladleOpenTime = 36000;
    setUpSpeedCurve(s, m.rs);
    EXPECT_EQ(s.speedVaries, c.varies) << c.low;
    const std::string speedLines =
        " Input error: casting speed exceeds range of model scope\n"
        " please restrict casting speed between 0.02 to 2.5 m/min\n";
    const std::string tundLines =
        " Input error: tundish volume exceeds range of model scope\n"
        " please restrict tundish volume between 2 to 80 tonnes\n";
    // The speed warning comes before the tundish one, and neither stops the run although both are
    // worded as input errors.
    const std::string expected = (c.speedWarning ? speedLines : "") + tundLines;
    EXPECT_EQ(m.dst(), expected);
    EXPECT_EQ(m.out(), expected);
    EXPECT_EQ(m.console(), expected);
  }
}

// At 7 t/m3, 56 t becomes 8 m3 and 35 t becomes 5 m3. The last content is also kept in tonnes,
// since the table no longer holds it in that unit afterwards.
TEST(TundishCurve, ShiftsAndConvertsKeepingTonnes) {
  CaseStore s;
  s.rho = 7000;
  s.ladleOpenTime = 37800;
  s.tundVolume.count = 2;
  s.tundVolume(1, 1) = 37800, s.tundVolume(1, 2) = 56;
  s.tundVolume(2, 1) = 38400, s.tundVolume(2, 2) = 35;
  setUpTundishCurve(s);
  EXPECT_FLOAT_EQ(s.lastContentTonnes, 35);
  EXPECT_FLOAT_EQ(s.tundVolume(1, 1), 0);
  EXPECT_FLOAT_EQ(s.tundVolume(2, 1), 600);
  EXPECT_FLOAT_EQ(s.tundVolume(1, 2), 8);
  EXPECT_FLOAT_EQ(s.tundVolume(2, 2), 5);
}

TEST(HeatBoundary, OptionsAndConsoleLine) {
  struct Case {
    float option, content;
    float heatb, tperm;
    const char* line;
  };
  // Tonnes per metre of one strand: 7 x 1.32 x 0.23 = 2.1252. With 55 t and two strands, option -1
  // puts the boundary at 55 / 4.2504, about 12.94 m; with no content it stays at 0 and the
  // meniscus line is printed.
  const float tperm = 7000.0f / 1000.0f * 1.32f * 0.23f;
  const Case cases[] = {
      {0, 55, 0, 0, " Output distances are relative to meniscus at ladle open\n"},
      {-1, 0, 0, tperm, " Output distances are relative to meniscus at ladle open\n"},
      {-1, 55, 55 / (tperm * 2), tperm, " Output distances are relative to heat boundary\n"},
      {3.5f, 55, 3.5f, 0,
       " Output distances are relative to heat boundary\n        3.500000 m offset above "
       "meniscus at ladle open\n"},
  };
  for (const Case& c : cases) {
    MemoryRun m;
    CaseStore& s = *m.store;
    s.heatBoundaryOption = c.option;
    s.tundVolume(1, 2) = c.content;
    s.rho = 7000, s.sectionDim1 = 0.23f, s.sectionDim2 = 1.32f, s.rnstrand = 2;
    setHeatBoundary(s, m.rs);
    EXPECT_FLOAT_EQ(s.heatb, c.heatb);
    EXPECT_FLOAT_EQ(s.tperm, c.tperm);
    EXPECT_EQ(m.console().rfind(c.line, 0), 0u) << m.console();
  }
}

}  // namespace
}  // namespace korva
