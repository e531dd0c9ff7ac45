// The page of a fit in a real browser: headless Chromium loads the page that
// korva fit wrote, as a reader would; where Chromium is not installed the
// test says so and skips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/browser.h"
#include "report/page_checks.h"
#include "support/pulse_curve.h"
#include "support/text_count.h"

namespace korva::testing {
namespace {

TEST(FitInBrowser, PageOfTheExampleCurve) {
  const std::optional<fs::path> chromium = findChromium();
  if (!chromium) GTEST_SKIP() << "chromium not found on the PATH (nor $KORVA_CHROMIUM)";
  TempFolder work;
  fs::copy_file(sourcePath("examples/slb1-tracer.csv"), work.path / "slb1-tracer.csv");
  fs::copy_file(sourcePath("examples/slb1.inp"), work.path / "slb1.inp");
  const CommandResult r = runKorvaCommand(work.path, {"fit", "slb1-tracer.csv", "--deck", "slb1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string dom =
      renderedPage(*chromium, work.path / "slb1-tracer-fit.html", work.path, "1000,1900", 60000);
  EXPECT_EQ(countOf(dom, "<svg"), 3);
  EXPECT_GE(countOf(dom, "<polyline"), 4);  // the raw curve, F measured and fitted, E fitted
  EXPECT_EQ(countOf(dom, "<circle"), 0);    // the step's E is the fitted model's alone
  EXPECT_NE(dom.find("Tundish volume fractions from slb1-tracer.csv"), std::string::npos);
  EXPECT_EQ(partOrderProblem(dom, {report::Part::Pictures, report::Part::Tables}), "");
  // The box shows the row's m1; the peak is the fitted curve's.
  const std::vector<AnswerItem> items = answerItems(dom);
  ASSERT_GE(items.size(), 2u);
  const std::string row = elementOf(dom, "div", "id=\"row\"");
  EXPECT_NE(row.find("  " + items[1].value + "  "), std::string::npos) << row;
  EXPECT_EQ(countOf(dom, "peak (fitted)"), 4);  // marker and legend, F and E
}

// A pulse test: its E drawn measured and fitted.
TEST(FitInBrowser, PageOfAPulse) {
  const std::optional<fs::path> chromium = findChromium();
  if (!chromium) GTEST_SKIP() << "chromium not found on the PATH (nor $KORVA_CHROMIUM)";
  TempFolder work;
  writeFile(work.path / "pulse.csv", pulseCsv(10));
  const CommandResult r = runKorvaCommand(
      work.path, {"fit", "pulse.csv", "--volume", "10", "--flow", "0.02", "--pulse"});
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path page = work.path / "pulse-fit.html";
  EXPECT_TRUE(fetchesIn(readFile(page)).empty());
  const BrowserRun dom = runChromium(*chromium, page, {"--dump-dom"}, work.path);
  ASSERT_EQ(dom.status, 0) << dom.log;
  EXPECT_EQ(partOrderProblem(dom.output, {report::Part::Pictures, report::Part::Tables}), "");
  EXPECT_NE(dom.output.find("Pulse test, 401 points"), std::string::npos);
  const std::string e = svgElements(dom.output).at(2);
  EXPECT_NE(e.find("E curve"), std::string::npos);
  EXPECT_GE(countOf(e, "<polyline"), 2);  // measured and fitted
  EXPECT_NE(e.find(">measured<"), std::string::npos);
  EXPECT_NE(dom.output.find("peak of the measured curve"), std::string::npos);
}

}  // namespace
}  // namespace korva::testing
