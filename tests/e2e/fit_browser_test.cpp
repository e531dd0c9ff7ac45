// The page of a fit in a real browser: headless Chromium loads the page that
// korva fit wrote, as a reader would; where Chromium is not installed the
// test says so and skips.
#include <gtest/gtest.h>

#include <string>

#include "e2e/browser.h"
#include "report/page_checks.h"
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
  EXPECT_GE(countOf(dom, "<polyline"), 4);    // the raw curve, F measured and fitted, E fitted
  EXPECT_GT(countOf(dom, "<circle"), 100);    // E measured: the step's differences
  EXPECT_NE(dom.find("Tundish volume fractions from slb1-tracer.csv"), std::string::npos);
}

}  // namespace
}  // namespace korva::testing
