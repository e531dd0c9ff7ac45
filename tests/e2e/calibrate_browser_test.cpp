// The page of korva calibrate, JOB-calibration.html, loaded in headless
// Chromium: one drawing per element with its samples over the profiles
// before and after, nothing fetched, no error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/browser.h"
#include "report/page_checks.h"
#include "support/text_count.h"

namespace korva::testing {
namespace {

TEST(CalibrateInBrowser, PageOfTheExampleSamples) {
  const std::optional<fs::path> chromium = findChromium();
  if (!chromium) GTEST_SKIP() << "chromium not found on the PATH (nor $KORVA_CHROMIUM)";
  TempFolder work;
  fs::copy_file(sourcePath("examples/slb1-samples.csv"), work.path / "slb1-samples.csv");
  fs::copy_file(sourcePath("examples/slb1.inp"), work.path / "slb1.inp");
  // A few runs only (a whole fit takes minutes under the sanitizers): the
  // fit does not settle, and the page says so under its answer.
  const CommandResult r = runKorvaCommand(
      work.path, {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2", "--max-runs", "12"});
  ASSERT_EQ(r.status, 1) << r.err;
  const std::string dom =
      renderedPage(*chromium, work.path / "slb1-calibration.html", work.path, "1000,2400", 60000);
  EXPECT_EQ(countOf(dom, "<svg"), 4);  // one per element of the deck
  EXPECT_GE(countOf(dom, "<polyline"), 8);
  EXPECT_EQ(partOrderProblem(dom, {report::Part::Pictures, report::Part::Tables}), "");
  // The case: the day SOURCE_DATE_EPOCH gives the tests and the deck's model.
  const std::string kase = elementOf(dom, "section", "data-part=\"case\"");
  for (const char* shown : {"Run on 2026-01-01", "backmixing boxes", "base dispersion coefficient"})
    EXPECT_NE(kase.find(shown), std::string::npos) << shown << " in " << kase;
  const std::vector<AnswerItem> items = answerItems(dom);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].key, "boxLen2 fitted");
  EXPECT_EQ(items[4].key, "downgraded after");
  EXPECT_NE(items[4].note.find("before "), std::string::npos);
  EXPECT_NE(elementOf(dom, "section", "class=\"warnings\"").find("ran out of runs"),
            std::string::npos);
  EXPECT_EQ(countOf(dom, "old grade"), 4);  // a grade band on each element's panel
  EXPECT_GE(countOf(dom, "fill=\"#000000\" stroke=\"#ffffff\""),
            36);  // the samples, large and black
}

}  // namespace
}  // namespace korva::testing
