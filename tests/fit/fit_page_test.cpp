#include "fit/fit_page.h"

#include <gtest/gtest.h>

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

TEST(FitPage, TwoWellFormedDrawingsTheRowAndNothingFetched) {
  const auto F = modelF({0.45f, 0.15f, 0.1f, 0.1f, 0.1f, 0.1f}, 3000);
  const FitOutcome o = outcomeOf(stepCsv(F, 3000, 300, 0.2, 3.0, 0.01, 4), TestKind::Step);
  const std::string page = renderFitPage(o, "9.9.9");
  const auto svgs = svgElements(page);
  ASSERT_EQ(svgs.size(), 2u);
  for (std::size_t i = 0; i < svgs.size(); ++i) {
    const XmlDoc doc = parseXml(svgs[i]);
    ASSERT_TRUE(doc) << svgs[i].substr(0, 200);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (i == 0) {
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

TEST(FitPage, NamedAfterTheCurveBesideIt) {
  EXPECT_EQ(fitPagePath("tests/run3.csv"), std::filesystem::path("tests/run3-fit.html"));
  EXPECT_EQ(fitPagePath("run3.csv"), std::filesystem::path("run3-fit.html"));
  EXPECT_EQ(fitPagePath("a.b/curve"), std::filesystem::path("a.b/curve-fit.html"));
}

}  // namespace
}  // namespace korva
