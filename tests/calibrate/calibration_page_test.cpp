// The calibration's page stands in the shell every page shares, its table
// of parameters led by their names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calibrate/calibration_report.h"
#include "report/page_checks.h"

namespace korva {
namespace {

TEST(CalibrationPage, StandsInTheSharedShell) {
  CalibrationResult r;
  FitParameter p;
  p.name = "boxLen2";
  p.deckValue = 2;
  r.parameters = {p};
  r.values = {2.5};
  r.standardErrors = {0.1};
  const auto asRead = std::make_unique<CaseStore>();
  const std::string page = reportPage(r, "c<1>", {}, *asRead);
  EXPECT_EQ(testing::shellProblem(page, "korva calibration: c<1>"), "");
  EXPECT_TRUE(testing::fetchesIn(page).empty());
  EXPECT_NE(page.find("<h1>Calibration of job c&lt;1&gt;</h1>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th class=\"name\">parameter</th><th>deck</th><th>fitted</th><th>std. "
                      "error</th></tr>\n"
                      "<tr><td>boxLen2</td>"),
            std::string::npos);
}

}  // namespace
}  // namespace korva
