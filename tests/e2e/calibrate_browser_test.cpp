// The page of korva calibrate, JOB-calibration.html, loaded in headless
// Chromium: one drawing per element with its samples over the profiles
// before and after, nothing fetched, no error.
#include <gtest/gtest.h>

#include <string>

#include "e2e/browser.h"
#include "support/text_count.h"

namespace korva::testing {
namespace {

TEST(CalibrateInBrowser, PageOfTheExampleSamples) {
  const std::optional<fs::path> chromium = findChromium();
  if (!chromium) GTEST_SKIP() << "chromium not found on the PATH (nor $KORVA_CHROMIUM)";
  TempFolder work;
  fs::copy_file(sourcePath("examples/slb1-samples.csv"), work.path / "slb1-samples.csv");
  fs::copy_file(sourcePath("examples/slb1.inp"), work.path / "slb1.inp");
  const CommandResult r =
      runKorvaCommand(work.path, {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string dom =
      renderedPage(*chromium, work.path / "slb1-calibration.html", work.path, "1000,2400", 60000);
  EXPECT_EQ(countOf(dom, "<svg"), 4);  // one per element of the deck
  EXPECT_GE(countOf(dom, "<polyline"), 8);
}

}  // namespace
}  // namespace korva::testing
