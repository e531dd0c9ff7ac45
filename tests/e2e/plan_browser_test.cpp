// The page of korva plan, JOB-plan.html: in the shared shell, fetching
// nothing, its answer box the plan's tonnes, and loaded in headless
// Chromium with one drawing per element of the deck, the pieces coloured by
// grade, and no error.
#include <gtest/gtest.h>

#include <string>

#include "e2e/browser.h"
#include "report/page_checks.h"
#include "support/text_count.h"

namespace korva::testing {
namespace {

TEST(PlanInBrowser, PageOfTheExampleWithItsOrderBook) {
  TempFolder work;
  for (const char* f : {"slb1.inp", "slb1-orders.csv"})
    fs::copy_file(sourcePath(std::string("examples/") + f), work.path / f);
  const CommandResult r = runKorvaCommand(
      work.path, {"plan", "slb1", "--length", "4:12", "--orders", "slb1-orders.csv", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = readFile(work.path / "slb1-plan.html");
  EXPECT_EQ(shellProblem(page, "korva plan slb1"), "");
  EXPECT_EQ(partOrderProblem(page), "");
  EXPECT_TRUE(fetchesIn(page).empty());
  const std::vector<AnswerItem> items = answerItems(page);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].key, "downgraded");
  EXPECT_EQ(items[0].value, "17.0 t");
  EXPECT_EQ(items[1].value, "58.8 t");
  EXPECT_EQ(items[2].value, "41.8 t");
  // The hand plan's cuts from the meniscus at ladle open first, then from
  // the transition point.
  EXPECT_EQ(items[1].note,
            "cuts at 2.39 m and 16.23 m from the meniscus at ladle open; -10.55 m and 3.29 m "
            "from the transition point");
  // The case last, with the model's parameters and the day of the run.
  const std::string theCase = page.substr(page.find("data-part=\"case\""));
  for (const char* part : {"Order grades: c-mn, mn-low-c.", "<table class=\"model\">",
                           "1 (the base model)", "Run on 2026-01-01 with korva "})
    EXPECT_NE(theCase.find(part), std::string::npos) << part;
  // One row per piece, each with its grade.
  const std::string table = elementOf(page, "table", "id=\"pieces\"");
  EXPECT_EQ(countOf(table, "<tr>"), 5);  // the header and four pieces
  for (const char* grade : {"old", "c-mn", "downgraded", "mn-low-c"})
    EXPECT_NE(table.find("<td>" + std::string(grade) + "</td>"), std::string::npos) << grade;

  const std::optional<fs::path> chromium = findChromium();
  if (!chromium) GTEST_SKIP() << "chromium not found on the PATH (nor $KORVA_CHROMIUM)";
  // One load as A4 lays it out: the parts in order, every drawing there, no
  // text below 7 pt; one print on at most three pages.
  const PrintLook look = lookAsPrinted(*chromium, work.path / "slb1-plan.html", work.path);
  EXPECT_EQ(partOrderProblem(look.dom), "");
  EXPECT_EQ(countOf(look.dom, "<svg"), 4);       // one per element of the deck
  EXPECT_GE(countOf(look.dom, "<polyline"), 8);  // the centreline and the surface of each
  EXPECT_GE(look.smallestPt, 7.0) << look.smallestText;
  EXPECT_EQ(printProblem(printToA4(*chromium, work.path / "slb1-plan.html", work.path)), "");
}

}  // namespace
}  // namespace korva::testing
