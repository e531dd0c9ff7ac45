// What a fit tells its user beyond the fitted numbers: the pasteable row
// rounded so that it sums to 1, and the note on a mixed fraction held at
// its floor.
#include "fit/fit_report.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>

#include "fit/classic_estimates.h"
#include "fit_fixture.h"

namespace korva {
namespace {

using namespace korva::testing;

// Four decimals each, the rounding's remainder on the largest fraction: up
// when the six round down, down when they round up.
TEST(FitReport, TheRowsRoundingRemainderGoesToTheLargestFraction) {
  const struct {
    const char* name;
    VolumeFractions row;
    std::array<double, 6> values;
    const char* text;
  } cases[] = {
      // 4600 + 900 + 850 + 850 + 1400 + 1398 = 9998: the largest takes 2.
      {"rounded down",
       {0.46004f, 0.09004f, 0.08504f, 0.08504f, 0.14004f, 0.1398f},
       {0.4602, 0.09, 0.085, 0.085, 0.14, 0.1398},
       "0.0  0.4602  0.0900  0.0850  0.0850  0.1400  0.1398"},
      // 1500 + 4501 + 851 + 850 + 1299 + 1001 = 10002, the largest second.
      {"rounded up",
       {0.14996f, 0.45006f, 0.08506f, 0.08496f, 0.12994f, 0.10006f},
       {0.15, 0.4499, 0.0851, 0.085, 0.1299, 0.1001},
       "0.0  0.1500  0.4499  0.0851  0.0850  0.1299  0.1001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::array<double, 6> v = rowValues(c.row);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(v[i], c.values[i]) << i;
    EXPECT_EQ(rowText(c.row), c.text);
  }
}

// A step test's curve and its classic estimates, the fit left to the test.
FitOutcome stepOutcome() {
  FitOutcome o;
  o.curveName = "curve.csv";
  const auto c =
      normalised(stepCsv(modelF({0.35f, 0.25f, 0.1f, 0.1f, 0.1f, 0.1f}, 3000), 3000, 200));
  EXPECT_TRUE(c.ok());
  if (!c.ok()) return o;
  o.curve = *c;
  o.classic = classicEstimates(o.curve);
  return o;
}

// The console's table gives the figures the pasted row gives: m1 the row's
// vf_m1 with the rounding's remainder on it, p and d the sums of the row's
// plug and dead fractions, not each fraction rounded on its own.
TEST(FitReport, TheConsoleShowsTheFiguresOfTheRow) {
  FitOutcome o = stepOutcome();
  // Rounded one by one the six sum to 0.9998: m1 takes the remainder.
  o.fit.row = {0.45384f, 0.09914f, 0.12704f, 0.04234f, 0.16664f, 0.11104f};
  o.fit.m1 = 0.45384, o.fit.m2 = 0.09914, o.fit.p = 0.16938, o.fit.d = 0.27768;
  o.fit.stdErr = std::array<double, 5>{0.01, 0.2, 0.01, 0.01, 0.0125};
  ASSERT_EQ(rowText(o.fit.row), "0.0  0.4540  0.0991  0.1270  0.0423  0.1666  0.1110");
  std::ostringstream report;
  writeFitReport(o, report);
  const std::string t = report.str();
  for (const char* line :
       {"  plug     p        0.1693 ", "  mixed    m1       0.4540 ", "           m2       0.0991 ",
        "  dead     d        0.2776 ", "their sum m1 + m2 = 0.5531 +/- "})
    EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
  // The JSON keeps the fitted values as they are.
  EXPECT_EQ(fitJson(o)["fitted"]["m1"], 0.45384);
}

// A curve of one mixed volume leaves the smaller at its floor, and the
// report and the JSON say so; a curve of two does not.
TEST(FitReport, TheSmallerMixedFractionAtItsFloorIsNoted) {
  const double p = 0.3, m = 0.4;  // dead 0.3
  auto oneMixed = [&](double t) {
    const double th = t * kFlow / kVolume;
    return th < p ? 0.0 : 1 - std::exp(-(th - p) / m);
  };
  const std::string note =
      "The smaller mixed fraction sits at its lower bound 0.0050: the curve shows one mixed volume "
      "(the model needs both above zero).\n";
  for (const auto& [csv, atFloor] :
       {std::pair{stepCsv(oneMixed, 2500, 250), true},
        std::pair{stepCsv(modelF({0.35f, 0.25f, 0.1f, 0.1f, 0.1f, 0.1f}, 3000), 3000, 200),
                  false}}) {
    SCOPED_TRACE(atFloor);
    FitOutcome o;
    o.curveName = "curve.csv";
    const auto c = normalised(csv);
    ASSERT_TRUE(c.ok());
    o.curve = *c;
    o.classic = classicEstimates(o.curve);
    const auto f = fitFractions(o.curve, o.classic, FitSetup{});
    ASSERT_TRUE(f.ok()) << f.error().text();
    o.fit = *f;
    std::ostringstream report;
    writeFitReport(o, report);
    EXPECT_EQ(report.str().find(note) != std::string::npos, atFloor) << report.str();
    const nlohmann::json j = fitJson(o);
    EXPECT_EQ(j["mixed_at_floor"], atFloor);
    EXPECT_EQ(j["mixed_floor"], 0.005);
  }
}

// The note that the curve hardly tells m1 and m2 apart: printed when the
// error of either mixed fraction is beyond 0.05, with the sum's error.
TEST(FitReport, EitherMixedFractionsLargeErrorLeavesTheSplitUndetermined) {
  FitOutcome o = stepOutcome();
  o.fit.m1 = 0.25;
  o.fit.m2 = 0.2;
  o.fit.row = {0.25f, 0.2f, 0.15f, 0.15f, 0.125f, 0.125f};  // the figures the report gives
  const std::string note =
      "The curve hardly tells the two mixed volumes apart: their sum m1 + m2 = 0.4500 +/- 0.0125 "
      "is what it determines.\n";
  for (const auto& [m1, m2, noted] :
       {std::tuple{0.2, 0.01, true}, std::tuple{0.01, 0.2, true}, std::tuple{0.05, 0.05, false},
        std::tuple{0.01, 0.02, false}}) {
    SCOPED_TRACE(std::to_string(m1) + " " + std::to_string(m2));
    o.fit.stdErr = std::array<double, 5>{0.01, m1, m2, 0.01, 0.0125};
    std::ostringstream report;
    writeFitReport(o, report);
    EXPECT_EQ(report.str().find(note) != std::string::npos, noted) << report.str();
  }
}

FitOutcome fitOutcomeOf(const std::string& csv) {
  FitOutcome o;
  o.curveName = "curve.csv";
  const auto c = normalised(csv);
  EXPECT_TRUE(c.ok()) << c.error().text();
  o.curve = *c;
  o.classic = classicEstimates(o.curve);
  const auto f = fitFractions(o.curve, o.classic, FitSetup{});
  EXPECT_TRUE(f.ok()) << f.error().text();
  o.fit = *f;
  return o;
}

// A mixed zone exchanging slowly with a stagnant one: a fast rise, then a
// slow tail no plug and two mixed volumes in series can make. The report
// says so with the RMS residual against the curve's noise (and not that m1
// and m2 are hard to tell apart); a curve the model can make gets no note.
// Every report says how its errors were obtained.
TEST(FitReport, ACurveTheModelCannotFollowIsSaidSo) {
  auto exchanging = [](double t) {
    const double th = t * kFlow / kVolume;
    return 1 - 0.75 * std::exp(-th / 0.25) - 0.25 * std::exp(-th / 2.5);
  };
  const std::string note =
      "The compartment model does not describe this curve well: RMS "
      "residual of F ";
  for (const auto& [csv, poor] :
       {std::pair{stepCsv(exchanging, 8000, 600, 0.2, 3.0, 0.01, 3), true},
        std::pair{stepCsv(modelF({0.35f, 0.25f, 0.1f, 0.1f, 0.1f, 0.1f}, 3000), 3000, 600, 0.2, 3.0,
                          0.01, 3),
                  false}}) {
    SCOPED_TRACE(poor);
    const FitOutcome o = fitOutcomeOf(csv);
    EXPECT_EQ(o.fit.poorlyDescribed, poor);
    std::ostringstream report;
    writeFitReport(o, report);
    const std::string t = report.str();
    EXPECT_EQ(t.find(note) != std::string::npos, poor) << t;
    EXPECT_EQ(t.find("hardly tells the two mixed volumes apart"), std::string::npos) << t;
    EXPECT_NE(t.find("Standard errors from the scatter of the residuals, with the curve's level "
                     "and height fitted alongside the fractions.\n"),
              std::string::npos);
    const nlohmann::json j = fitJson(o);
    EXPECT_EQ(j["model_describes_curve"], !poor);
    EXPECT_EQ(j["standard_errors_from"], kErrorsFrom);
    // The curve's own noise: 1 % of the step.
    EXPECT_NEAR(j["noise"].get<double>(), 0.01, 0.002);
    if (poor) {
      EXPECT_GT(o.fit.rms, 1.5 * o.fit.noise);
    }
  }
}

}  // namespace
}  // namespace korva
