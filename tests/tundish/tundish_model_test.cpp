#include "tundish/tundish_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "memory_streams.h"
#include "support/temp_folder.h"
#include "tundish/compartments.h"
#include "tundish_fixture.h"

namespace korva {
namespace {

using namespace korva::testing;

void runModel(CaseStore& s, MemoryStreams& run) {
  runTundishModel(s, run.rs, s.nstrand, s.sectionDim1, s.sectionDim2, s.lastContentTonnes);
}

// The number after the '=' of the first line of text that contains label.
float valueAfter(const std::string& text, const std::string& label) {
  const auto at = text.find(label);
  EXPECT_NE(at, std::string::npos) << label;
  if (at == std::string::npos) return NAN;
  const auto eq = text.find('=', at);
  return std::stof(text.substr(eq + 1, text.find('\n', eq) - eq - 1));
}

// Outlet of two equal perfectly mixed volumes of residence time tau each.
double twoTanks(double t, double tau) {
  return t <= 0 ? 0 : 1 - (1 + t / tau) * std::exp(-t / tau);
}

TEST(TundishModel, TwoEqualMixedVolumesGiveTheTwoTankResponse) {
  const float v = 0.0175f, vol = 8.0f;
  auto s = steadyStore(v, vol, {0.5f, 0.5f, 0, 0, 0, 0}, 3000);
  MemoryStreams run;
  runModel(*s, run);
  const double tau = 0.5 * vol / (v * 2 * 1.32 * 0.23);
  EXPECT_EQ(s->ntendtds, 100);
  EXPECT_EQ(s->ctund0(1, 1), 0);
  EXPECT_EQ(s->ctund0(1, 2), 0);
  for (int row = 1; row <= 100; ++row) {
    const float t = s->ctund0(row, 1);
    EXPECT_NEAR(s->ctund0(row, 2), twoTanks(t, tau), 5e-4) << row;
    // No outlet plug: the outlet is the mixed-volume history itself.
    EXPECT_NEAR(s->ctund0(row, 2), s->mixedHistory(row), 1e-6) << row;
  }
  EXPECT_NEAR(valueAfter(run.console(), "steady mean residence time"), 2 * tau, 0.01);
  EXPECT_NEAR(valueAfter(run.console(), "steady plug flow time"), 0, 1e-4);
}

TEST(TundishModel, PlugsDelayTheMixedResponse) {
  const float v = 0.0175f, vol = 8.0f;
  const double q = v * 2 * 1.32 * 0.23;
  const double tauM = 0.4 * vol / q, tauP = 0.2 * vol / q;
  // Outlet plug: the outlet is the mixed history delayed; inlet plug: the
  // step enters m1 late. Both shift the two-tank response by tauP.
  for (bool outlet : {true, false}) {
    const Fractions f = outlet ? Fractions{0.4f, 0.4f, 0, 0.2f, 0, 0} : Fractions{0.4f, 0.4f, 0.2f, 0, 0, 0};
    auto s = steadyStore(v, vol, f, 3000);
    MemoryStreams run;
    runModel(*s, run);
    for (int row = 1; row <= 100; ++row) {
      const float t = s->ctund0(row, 1);
      EXPECT_NEAR(s->ctund0(row, 2), twoTanks(t - tauP, tauM), 3e-3) << outlet << " " << row;
    }
    EXPECT_NEAR(valueAfter(run.console(), "steady plug flow time"), tauP, 0.05) << outlet;
  }
}

// The old-grade balance of the console box, (Vout - Vold) / Vold.
float balanceError(const std::string& con) {
  const float vOld = valueAfter(con, "volume left in tundish");
  const float vOut = valueAfter(con, "volume by trapezoid integration");
  return (vOut - vOld) / vOld;
}

TEST(TundishModel, OldGradeBalancesWhenNoDeadVolumeChanges) {
  // The dead volumes hold old steel that the model never lets out: only
  // when they change does the balance move by more than the integration
  // error.
  const Fractions noDead{0.45f, 0.4f, 0.08f, 0.07f, 0, 0};
  auto steady = steadyStore(0.0175f, 7.857f, {0.35f, 0.35f, 0.08f, 0.07f, 0.08f, 0.07f}, 3000);
  auto dip = exampleStore();
  deriveFractionRows(*dip, noDead);
  for (CaseStore* s : {steady.get(), dip.get()}) {
    MemoryStreams run;
    runModel(*s, run);
    EXPECT_LT(std::fabs(balanceError(run.console())), 0.005);
  }
}

TEST(TundishModel, ExampleCaseBalancesOldGradeAndWarnsNowhere) {
  auto s = exampleStore();
  MemoryStreams run;
  runModel(*s, run);
  const std::string con = run.console();
  EXPECT_EQ(con.find(" =================================================\n Tundmix running\n"), 1u);
  EXPECT_NE(con.find(" tundmix1 --- dtbm="), std::string::npos);
  EXPECT_NEAR(valueAfter(con, "volume left in tundish"), 55.0f / 7 * 0.85f, 1e-3);
  EXPECT_LT(std::fabs(balanceError(con)), 0.05);
  EXPECT_NE(con.find("  (m3)\n volume by trapezoid integration ="), std::string::npos);
  EXPECT_GT(s->ctund0(100, 2), 0.98f);
  EXPECT_EQ(con.find("ctund0(ntds)"), std::string::npos);
  EXPECT_EQ(con.find("Simulation starting time"), std::string::npos);
  EXPECT_EQ(run.out(), "");
  EXPECT_EQ(run.dst(), "");
  EXPECT_EQ(run.cob(), "");
  // Concentrations rise from old to new steel and stay in [0, 1].
  for (int row = 2; row <= 100; ++row) {
    EXPECT_GE(s->ctund0(row, 2), s->ctund0(row - 1, 2) - 1e-6f) << row;
    EXPECT_LE(s->ctund0(row, 2), 1.0f + 1e-5f) << row;
  }
}

TEST(TundishModel, EndTimeRaisedToOneAndAHalfContentsOrKept) {
  const float v = 0.0175f;
  auto s = steadyStore(v, 8, {0.5f, 0.5f, 0, 0, 0, 0}, 100);
  s->lastContentTonnes = 56;
  MemoryStreams run;
  runModel(*s, run);
  const float length = 56 * 1500 / (2 * 7000 * 1.32f * 0.23f);
  EXPECT_NEAR(s->tendbm, length / v, 0.01);
  EXPECT_FLOAT_EQ(s->dtbm, s->tendbm / 99);

  auto longer = steadyStore(v, 8, {0.5f, 0.5f, 0, 0, 0, 0}, 3000);
  MemoryStreams run2;
  runModel(*longer, run2);
  EXPECT_EQ(longer->tendbm, 3000);
}

TEST(TundishModel, HistoryThatIsNotNumbersStopsBeforeTheFileIsWritten) {
  auto s = steadyStore(0.0175f, 8, {0.5f, 0.5f, 0, 0, 0, 0}, 1e30f);
  MemoryStreams run;
  EXPECT_THROW(runModel(*s, run), FatalStop);
  EXPECT_NE(run.console().find(" Error: the tundish outlet history holds values that are not "
                                   "numbers at row "),
            std::string::npos)
      << run.console();
  EXPECT_NE(run.dst().find("are not numbers"), std::string::npos);
  EXPECT_NE(run.out().find("are not numbers"), std::string::npos);
  EXPECT_EQ(run.tun(), "");
}

TEST(TundishModel, EveryRowFilledWhereRepeatedAdditionOvershoots) {
  // With 7136 s the sum of 98 steps passes tendbm + 0.01 before row 100.
  float t = 7136.0f / 99, dt = t;
  for (int row = 2; row < 100; ++row) t += dt;
  ASSERT_GT(t, 7136.01f);

  auto s = steadyStore(0.0175f, 8, {0.5f, 0.5f, 0, 0, 0, 0}, 7136);
  MemoryStreams run;
  runModel(*s, run);
  EXPECT_EQ(s->tendbm, 7136);
  EXPECT_NEAR(s->ctund0(100, 1), 7136, 0.1);
  EXPECT_GT(s->ctund0(100, 2), 0.99f);
  for (int row = 2; row <= 100; ++row) EXPECT_GT(s->ctund0(row, 1), s->ctund0(row - 1, 1)) << row;
}

TEST(TundishModel, SpeedCurveStartingLateWarnsAtEachEarlierStepAndGoesOn) {
  // dtbm = 1 s; the speed curve starts at 3.5 s, after the steps at 1, 2, 3 s.
  auto s = steadyStore(0.0175f, 8, {0.5f, 0.5f, 0, 0, 0, 0}, 99);
  setCurve(s->speed, {{3.5f, 0.0175f}, {20000, 0.0175f}});
  buildCastLengthTable(*s);
  s->lastContentTonnes = 0.001f;  // no raise of the end time
  MemoryStreams run;
  runModel(*s, run);
  ASSERT_EQ(s->dtbm, 1.0f);
  const std::string con = run.console();
  const std::string warning =
      "Simulation starting time is less than the first time point\n"
      "of the casting speed curve. Simulation failed!\n";
  int count = 0;
  for (auto at = con.find(warning); at != std::string::npos; at = con.find(warning, at + 1)) ++count;
  EXPECT_EQ(count, 3) << con;
  EXPECT_LT(con.find(" tundmix1 --- dtbm="), con.find(warning));
  EXPECT_LT(con.rfind(warning), con.find(" Mass balance check"));
  EXPECT_EQ(run.out().find("Simulation"), std::string::npos);
  EXPECT_EQ(run.dst().find("Simulation"), std::string::npos);
  EXPECT_NEAR(s->ctund0(100, 1), 99, 1e-3);
}

TEST(TundishModel, ShortEndTimeAndBadBalanceWarnButGoOn) {
  auto s = steadyStore(0.0175f, 8, {0.5f, 0.5f, 0, 0, 0, 0}, 200);
  s->lastContentTonnes = 0.1f;  // no raise of the end time
  MemoryStreams run;
  runModel(*s, run);
  EXPECT_EQ(s->tendbm, 200);
  const std::string con = run.console(), out = run.out(), dst = run.dst();
  EXPECT_NE(con.find(" ctund0(ntds)"), std::string::npos);
  const std::string endWarning =
      "\n =================================================\n"
      " WARNING: The simulation time \"tendbm\" maybe is not\n"
      "          long enough ( .200E+03 sec). Please check\n"
      "          to see if rerun is needed.\n"
      " =================================================\n";
  const std::string massWarning = " WARNING: >20% mass balance error on old grade in tundish\n";
  const std::string box = " Mass balance check on old grade in tundish\n";
  EXPECT_EQ(out.find(endWarning), 0u) << out;
  // .out: end-time warning, box, mass warning; .dst: box, mass warning;
  // console: box, mass warning.
  EXPECT_LT(out.find(endWarning), out.find(box));
  EXPECT_LT(out.find(box), out.find(massWarning));
  EXPECT_LT(dst.find(box), dst.find(massWarning));
  EXPECT_NE(dst.find(massWarning), std::string::npos);
  EXPECT_EQ(dst.find("tendbm"), std::string::npos);
  EXPECT_LT(con.find(box), con.find(massWarning));
  EXPECT_NE(con.find(massWarning), std::string::npos);
  EXPECT_NE(con.find(" **** Results are not reliable ****\n"), std::string::npos);
  EXPECT_EQ(run.cob(), "");
}

// The root in [lo, hi] of a function that rises through the target there.
double solveRising(double (*f)(double), double target, double lo, double hi) {
  for (int k = 0; k < 100; ++k) {
    const double mid = 0.5 * (lo + hi);
    (f(mid) < target ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// For two equal mixed volumes of residence time tau each, ending at x = T / tau:
// the outlet concentration, and the old steel let out over [0, T] against
// the old steel held at ladle open, 2 tau q: 1 - (2 + x) e^-x / 2.
double outletAtEnd(double x) { return twoTanks(x, 1.0); }
double oldGradeOut(double x) { return 1.0 - (2.0 + x) * std::exp(-x) / 2.0; }

TEST(TundishModel, EndTimeAndMassBalanceWarningsAtTheirThresholds) {
  const float v = 0.0175f, vol = 8.0f;
  const double tau = 0.5 * vol / (v * 2 * 1.32 * 0.23);
  struct Case {
    const char* name;
    double x;  // tendbm / tau
    bool endWarning, massWarning;
  } cases[] = {
      {"outlet 0.978 at the end", solveRising(outletAtEnd, 0.978, 1, 20), true, false},
      {"outlet 0.982 at the end", solveRising(outletAtEnd, 0.982, 1, 20), false, false},
      {"balance error -21 %", solveRising(oldGradeOut, 0.79, 0.1, 20), true, true},
      {"balance error -19 %", solveRising(oldGradeOut, 0.81, 0.1, 20), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = steadyStore(v, vol, {0.5f, 0.5f, 0, 0, 0, 0}, static_cast<float>(c.x * tau));
    s->lastContentTonnes = 0.1f;  // no raise of the end time
    MemoryStreams run;
    runModel(*s, run);
    const std::string con = run.console();
    // The closed form puts each case 0.002 or 0.01 from its threshold, far
    // beyond the model's error: the model's own values lie on that side.
    const float end = s->ctund0(100, 2);
    EXPECT_EQ(end < 0.98f, c.endWarning) << end;
    EXPECT_EQ(std::fabs(balanceError(con)) > 0.2f, c.massWarning) << balanceError(con);
    EXPECT_EQ(con.find(" ctund0(ntds)") != std::string::npos, c.endWarning);
    EXPECT_EQ(run.out().find("WARNING: The simulation time") != std::string::npos, c.endWarning);
    for (const std::string& text : {con, run.out(), run.dst()}) {
      EXPECT_EQ(text.find("WARNING: >20% mass balance error") != std::string::npos, c.massWarning);
    }
  }
}

TEST(TundishResult, WrittenFileReadsBackTheSameRows) {
  auto s = exampleStore();
  MemoryStreams run;
  runModel(*s, run);
  const std::string file = run.tun();
  std::size_t sixthLineEnd = 0;
  for (int i = 0; i < 6; ++i) sixthLineEnd = file.find('\n', sixthLineEnd) + 1;
  EXPECT_EQ(file.substr(0, sixthLineEnd),
            "# Dimensionless concentration out of tundish\n"
            "\n"
            "100  ntendtds   Number of data points\n"
            "\n"
            "#  t (sec)        Concentration\n"
            "    0.000000E+00   0.000000E+00       1.000000\n");
  int lines = 0;
  for (char ch : file) lines += ch == '\n';
  EXPECT_EQ(lines, 105);

  auto back = newCaseStore();
  MemoryStreams run2({.tundishResult = file, .tundishName = "ab  .tun"});
  readTundishResult(*back, run2.rs, run2.rs.tunIn);
  EXPECT_EQ(back->ntds, 100);
  for (int row = 1; row <= 100; ++row) {
    EXPECT_NEAR(back->ctund0(row, 1), s->ctund0(row, 1), 1e-6 * s->ctund0(row, 1)) << row;
    EXPECT_NEAR(back->ctund0(row, 2), s->ctund0(row, 2), 1e-6) << row;
  }
}

std::string handMadeTun(int count, int rows, const char* sep) {
  std::ostringstream f;
  f << "hand-made history\n\n" << count << "  rows\nno blank here\n# t c\n";
  for (int i = 1; i <= rows; ++i) f << 10 * (i - 1) << sep << 0.025 * (i - 1) << sep << "x\n";
  return f.str();
}

TEST(TundishResult, HandMadeFileWithCommasAndFewerRows) {
  auto s = newCaseStore();
  MemoryStreams run({.tundishResult = handMadeTun(37, 37, " , "), .tundishName = "ab  .tun"});
  readTundishResult(*s, run.rs, run.rs.tunIn);
  EXPECT_EQ(s->ntds, 37);
  EXPECT_FLOAT_EQ(s->ctund0(37, 1), 360);
  EXPECT_FLOAT_EQ(s->ctund0(37, 2), 0.9f);
  EXPECT_EQ(s->ctund0(38, 1), 0);  // untouched
}

TEST(TundishResult, BadCountsAndMissingRowsStopNamingTheFile) {
  const struct {
    int count, rows;
    const char* says;
    int stored;  // rows read before the stop
  } cases[] = {
      {150, 150, "row count 150", 0},
      {0, 3, "row count 0", 0},
      {-2, 3, "row count -2", 0},
      {10, 5,
       "ab  .tun line 11: end of file inside a read statement; expected the time of row 6 of 10",
       5},
  };
  for (const auto& c : cases) {
    auto s = newCaseStore();
    MemoryStreams run({.tundishResult = handMadeTun(c.count, c.rows, " "), .tundishName = "ab  .tun"});
    EXPECT_THROW(readTundishResult(*s, run.rs, run.rs.tunIn), FatalStop) << c.says;
    const std::string con = run.console();
    EXPECT_NE(con.find("ab  .tun"), std::string::npos) << con;
    EXPECT_NE(con.find(c.says), std::string::npos) << con;
    EXPECT_NE(con.find("Stop - Program terminated."), std::string::npos);
    EXPECT_NE(run.dst().find(c.says), std::string::npos);
    // A refused count reads no row; a file ending early leaves the rows read
    // before it and nothing after them, and no row count is taken.
    for (int row = 1; row <= kHistoryRows; ++row) {
      EXPECT_EQ(s->ctund0(row, 1), row <= c.stored ? 10.0f * (row - 1) : 0.0f) << c.says << row;
    }
    EXPECT_EQ(s->ntds, 0) << c.says;
  }
}

// Concentrations beyond the rounding of 0 to 1 and times that go back are
// refused with the row and the value; the edges of the rounding pass.
TEST(TundishResult, ImpossibleRowsStopNamingRowAndValue) {
  const struct {
    const char* row3;  // replaces the third data row (time 20)
    const char* says;  // empty: accepted
  } cases[] = {
      {"20 -5",
       "ab  .tun line 8: the concentration of row 3 of 5 must lie within -0.01 to 1.01; read -5"},
      {"20 7", "the concentration of row 3 of 5 must lie within -0.01 to 1.01; read 7"},
      {"20 1e30", "the concentration of row 3 of 5 must lie within -0.01 to 1.01; read 1e+30"},
      {"5 0.05",
       "ab  .tun line 8: the time of row 3 of 5 goes back; read 5 after 10 on the row before"},
      {"20 -0.01", ""},
      {"20 1.01", ""},
      {"10 0.05", ""},  // a repeated time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row3);
    std::string text = handMadeTun(5, 5, " ");
    const std::size_t at = text.find("20 0.05");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 7, c.row3);
    auto s = newCaseStore();
    MemoryStreams run({.tundishResult = text, .tundishName = "ab  .tun"});
    if (*c.says == '\0') {
      readTundishResult(*s, run.rs, run.rs.tunIn);
      EXPECT_EQ(s->ntds, 5);
      continue;
    }
    EXPECT_THROW(readTundishResult(*s, run.rs, run.rs.tunIn), FatalStop);
    EXPECT_NE(run.console().find(c.says), std::string::npos) << run.console();
    EXPECT_NE(run.dst().find(c.says), std::string::npos);
  }
}

}  // namespace
}  // namespace korva
