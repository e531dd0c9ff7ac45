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
  const fs::path page = work.path / "slb1-tracer-fit.html";
  EXPECT_TRUE(fetchesIn(readFile(page)).empty());

  const BrowserRun dom = runChromium(*chromium, page, {"--dump-dom"}, work.path);
  ASSERT_EQ(dom.status, 0) << dom.log;
  const auto errors = pageErrors(dom.log);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(countOf(dom.output, "<svg"), 2);
  EXPECT_GE(countOf(dom.output, "<polyline"), 4);
  EXPECT_NE(dom.output.find("Tundish volume fractions from slb1-tracer.csv"), std::string::npos);

  const fs::path png = work.path / "page.png";
  const BrowserRun shot = runChromium(*chromium, page,
                                      {"--window-size=1000,1900", "--screenshot=" + png.string()},
                                      work.path);
  ASSERT_EQ(shot.status, 0) << shot.log;
  const std::string image = readFile(png);
  EXPECT_EQ(image.substr(1, 3), "PNG");
  EXPECT_GT(image.size(), 60000u);  // a blank page compresses to a few kilobytes
}

}  // namespace
}  // namespace korva::testing
