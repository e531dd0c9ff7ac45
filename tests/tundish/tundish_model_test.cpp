#include "tundish/tundish_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/korva_process.h"
#include "memory_streams.h"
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

  auto back = std::make_unique<CaseStore>();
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
  auto s = std::make_unique<CaseStore>();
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
  } cases[] = {
      {150, 150, "row count 150"},
      {0, 3, "row count 0"},
      {-2, 3, "row count -2"},
      {10, 5, "(row 6 of 10)"},
  };
  for (const auto& c : cases) {
    auto s = std::make_unique<CaseStore>();
    MemoryStreams run({.tundishResult = handMadeTun(c.count, c.rows, " "), .tundishName = "ab  .tun"});
    EXPECT_THROW(readTundishResult(*s, run.rs, run.rs.tunIn), FatalStop) << c.says;
    const std::string con = run.console();
    EXPECT_NE(con.find("ab  .tun"), std::string::npos) << con;
    EXPECT_NE(con.find(c.says), std::string::npos) << con;
    EXPECT_NE(con.find("Stop - Program terminated."), std::string::npos);
    EXPECT_NE(run.dst().find(c.says), std::string::npos);
    EXPECT_EQ(s->ctund0(101 - 1, 1), c.rows == 150 ? 0 : s->ctund0(100, 1));
  }
}

}  // namespace
}  // namespace korva
