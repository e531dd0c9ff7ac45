#include "fit/fit_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <vector>

#include "fit/classic_estimates.h"
#include "fit/fraction_fit.h"
#include "fit_fixture.h"
#include "report/page_checks.h"
#include "support/pulse_curve.h"
#include "support/xml_check.h"

namespace korva {
namespace {

using namespace korva::testing;

FitOutcome outcomeOf(const std::string& csv, TestKind kind) {
  FitOutcome o;
  o.curveName = "run<3>.csv";
  o.curve = *normalised(csv, kind);
  o.classic = classicEstimates(o.curve);
  o.fit = *fitFractions(o.curve, o.classic, FitSetup{});
  return o;
}

TEST(FitPage, ThreeWellFormedDrawingsTheRowAndNothingFetched) {
  const auto F = modelF({0.45f, 0.15f, 0.1f, 0.1f, 0.1f, 0.1f}, 3000);
  const FitOutcome o = outcomeOf(stepCsv(F, 3000, 300, 0.2, 3.0, 0.01, 4), TestKind::Step);
  const std::string page = renderFitPage(o, "9.9.9");
  const auto svgs = svgElements(page);
  ASSERT_EQ(svgs.size(), 3u);
  for (std::size_t i = 0; i < svgs.size(); ++i) {
    const XmlDoc doc = parseXml(svgs[i]);
    ASSERT_TRUE(doc) << svgs[i].substr(0, 200);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (i == 0) {
      // The curve as logged, and its baseline.
      EXPECT_GE(countElements(root, "polyline"), 1);
      EXPECT_GE(countElements(root, "line"), 1);
    } else if (i == 1) {
      // F: measured and fitted, each a line.
      EXPECT_GE(countElements(root, "polyline"), 2);
    } else {
      // E of a step: the fitted line alone (tested below).
      EXPECT_GE(countElements(root, "polyline"), 1);
    }
  }
  EXPECT_TRUE(fetchesIn(page).empty());
  EXPECT_EQ(shellProblem(page, "korva fit run<3>.csv"), "");
  EXPECT_NE(page.find(rowText(o.fit.row)), std::string::npos);
  EXPECT_NE(page.find("run&lt;3&gt;.csv"), std::string::npos);
  EXPECT_EQ(page.find("run<3>"), std::string::npos);
  EXPECT_NE(page.find("korva 9.9.9"), std::string::npos);
}

// A curve of a million points gives a page of the same size as one of a few
// hundred: each drawing takes at most four points of a line (two dots) per
// pixel column, the curve itself stays whole in the fit's numbers.
TEST(FitPage, AMillionPointCurveGivesASmallPage) {
  const auto F = modelF({0.45f, 0.15f, 0.1f, 0.1f, 0.1f, 0.1f}, 3000);
  FitOutcome o = outcomeOf(stepCsv(F, 3000, 300, 0.2, 3.0, 0.01, 4), TestKind::Step);
  const std::string few = renderFitPage(o, "9.9.9");
  NormalisedCurve& c = o.curve;
  const std::vector<double> theta = c.theta, stepF = c.F;
  constexpr std::size_t kPoints = 1000000;
  c.time.assign(kPoints, 0), c.theta.assign(kPoints, 0), c.F.assign(kPoints, 0);
  c.E.assign(kPoints, 0), c.conc.assign(kPoints, 0);
  for (std::size_t i = 0; i < kPoints; ++i) {
    const double at = theta.back() * static_cast<double>(i) / (kPoints - 1);
    const std::size_t k = std::min<std::size_t>(
        std::upper_bound(theta.begin(), theta.end(), at) - theta.begin(), theta.size() - 1);
    c.theta[i] = at;
    c.time[i] = at * c.nominalTime;
    // The step's measured values with a noise of their own on every point.
    c.F[i] = stepF[k] + 0.01 * std::sin(static_cast<double>(i));
    c.E[i] = i == 0 ? 0 : (c.F[i] - c.F[i - 1]) / (c.theta[i] - c.theta[i - 1]);
    c.conc[i] = c.baseline + c.scale * c.F[i];
  }
  const std::string page = renderFitPage(o, "9.9.9");
  EXPECT_NE(page.find("1000000 points"), std::string::npos);
  // About 160 KB (the page of 300 points about 50 KB; unthinned, 100 MB).
  EXPECT_LT(page.size(), 256u * 1024) << page.size() << " against " << few.size();
  for (const std::string& svg : svgElements(page)) ASSERT_TRUE(parseXml(svg));
}

// The x of the vertical line of colour `colour` in a drawing (a marker).
double markerX(const std::string& svg, const std::string& colour) {
  static const std::regex kLine(
      R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)"(?: class="[^"]*")? stroke="(#[0-9A-Fa-f]+)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kLine); it != std::sregex_iterator();
       ++it) {
    const auto& m = *it;
    if (m[1] == m[3] && m[5] == colour && std::stod(m[4]) - std::stod(m[2]) > 100)
      return std::stod(m[1]);
  }
  return NAN;
}

// The E drawing of a step is the fitted model's alone (the measured
// differences are its noise); a pulse's shows the measured E as well. Its
// peak is the fitted curve's, between the first appearance and the mean
// where the fitted curve places it.
TEST(FitPage, TheECurveOfAStepIsTheFittedOnesAndItsPeakTheFittedPeak) {
  const auto F = modelF({0.45f, 0.15f, 0.1f, 0.1f, 0.1f, 0.1f}, 3000);
  for (const TestKind kind : {TestKind::Step, TestKind::Pulse}) {
    const bool step = kind == TestKind::Step;
    SCOPED_TRACE(step ? "step" : "pulse");
    const FitOutcome o =
        outcomeOf(step ? stepCsv(F, 3000, 300, 0.2, 3.0, 0.03, 4) : pulseCsv(10), kind);
    const std::string e = svgElements(renderFitPage(o, "9.9.9")).at(2);
    const std::string legend = elementOf(e, "g", "class=\"legend\"");
    EXPECT_NE(legend.find("model, fitted"), std::string::npos);
    EXPECT_EQ(legend.find("measured") == std::string::npos, step);
    EXPECT_EQ(e.find("<circle"), std::string::npos);  // no point drawn as a dot
    EXPECT_NE(e.find("peak (fitted)"), std::string::npos);
    // Markers: first appearance (style 4), peak (7), mean (6), at x linear
    // in theta.
    const double first = markerX(e, "#000000"), peak = markerX(e, "#555555"),
                 mean = markerX(e, "#56B4E9");
    ASSERT_TRUE(std::isfinite(first) && std::isfinite(peak) && std::isfinite(mean))
        << e.substr(0, 400);
    const ClassicEstimates& c = o.classic;
    EXPECT_NEAR((peak - first) / (mean - first),
                (o.fit.modelPeak - c.firstAppearance) / (c.mean - c.firstAppearance), 0.02);
  }
}

// The box shows the figures the row pastes: the row's rounding to four
// decimals puts its remainder on the largest fraction, so m1 of the box is
// the row's vf_m1, p and d the sums of its plug and dead fractions.
TEST(FitPage, TheBoxShowsTheFiguresOfTheRow) {
  const auto F = modelF({0.45f, 0.15f, 0.1f, 0.1f, 0.1f, 0.1f}, 3000);
  FitOutcome o = outcomeOf(stepCsv(F, 3000, 300, 0.2, 3.0, 0.01, 4), TestKind::Step);
  // Rounded one by one the six sum to 0.9998: m1 takes the remainder.
  o.fit.row = {0.45384f, 0.09914f, 0.12704f, 0.04234f, 0.16664f, 0.11104f};
  o.fit.m1 = 0.45384, o.fit.m2 = 0.09914, o.fit.p = 0.16938, o.fit.d = 0.27768;
  const std::string page = renderFitPage(o, "9.9.9");
  ASSERT_EQ(rowText(o.fit.row), "0.0  0.4540  0.0991  0.1270  0.0423  0.1666  0.1110");
  const std::vector<AnswerItem> items = answerItems(page);
  ASSERT_GE(items.size(), 4u);
  EXPECT_EQ(items[0].value, "0.1693");  // plug p1 + p2
  EXPECT_EQ(items[1].value, "0.4540");  // m1
  EXPECT_EQ(items[2].value, "0.0991");  // m2
  EXPECT_EQ(items[3].value, "0.2776");  // dead d1 + d2
}

// "The case" gives the day of the fit and the model parameters of the deck
// it was made for, with the steady outlet's level; without a deck the level
// alone.
TEST(FitPage, TheCaseGivesTheRunDateAndTheDecksModel) {
  const auto F = modelF({0.45f, 0.15f, 0.1f, 0.1f, 0.1f, 0.1f}, 3000);
  FitOutcome o = outcomeOf(stepCsv(F, 3000, 300, 0.2, 3.0, 0.01, 4), TestKind::Step);
  o.runDate = "2026-12-25";
  o.resolution = 4;
  auto caseOf = [&] {
    return testing::elementOf(renderFitPage(o, "9.9.9"), "section", "data-part=\"case\"");
  };
  const std::string alone = caseOf();
  EXPECT_NE(alone.find("Run on 2026-12-25 with korva 9.9.9."), std::string::npos) << alone;
  EXPECT_NE(alone.find("grids</th><td class=\"name\">4</td>"), std::string::npos) << alone;
  EXPECT_EQ(alone.find("backmixing boxes"), std::string::npos) << alone;
  o.deck = DeckTundish{};
  o.deck->model = RunModel{{0.4f, 0.15f, 0.15f, 0.05f, 0.15f, 0.1f}, 1, 1.5f, 2.0f, 0.001f};
  const std::string kase = caseOf();
  for (const char* shown : {"tundish fractions, first of 1 row", "m1 0.400, m2 0.150",
                            "1.50 m and 2.00 m", "0.001 m2/s", "Run on 2026-12-25"})
    EXPECT_NE(kase.find(shown), std::string::npos) << shown << " in " << kase;
}

TEST(FitPage, NamedAfterTheCurveBesideIt) {
  EXPECT_EQ(fitPagePath("tests/run3.csv"), std::filesystem::path("tests/run3-fit.html"));
  EXPECT_EQ(fitPagePath("run3.csv"), std::filesystem::path("run3-fit.html"));
  EXPECT_EQ(fitPagePath("a.b/curve"), std::filesystem::path("a.b/curve-fit.html"));
}

}  // namespace
}  // namespace korva
