#include "fit/fit_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fit/classic_estimates.h"
#include "fit/fraction_fit.h"
#include "fit_fixture.h"
#include "report/page_checks.h"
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
      // E of a step: the fitted line, and the measured differences as dots.
      EXPECT_GE(countElements(root, "polyline"), 1);
      EXPECT_GT(countElements(root, "circle"), 50);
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

TEST(FitPage, NamedAfterTheCurveBesideIt) {
  EXPECT_EQ(fitPagePath("tests/run3.csv"), std::filesystem::path("tests/run3-fit.html"));
  EXPECT_EQ(fitPagePath("run3.csv"), std::filesystem::path("run3-fit.html"));
  EXPECT_EQ(fitPagePath("a.b/curve"), std::filesystem::path("a.b/curve-fit.html"));
}

}  // namespace
}  // namespace korva
