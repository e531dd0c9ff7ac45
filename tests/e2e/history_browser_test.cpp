// The accuracy page of korva history report: in the shared shell and its
// parts in their order, "The case" last with the day it was drawn, fetching
// nothing, its answer box the bias and coverage of the report's JSON, and
// loaded in headless Chromium with one drift chart per cut, a row per
// sampled transition, and no error.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "e2e/browser.h"
#include "report/page_checks.h"
#include "support/text_count.h"
#include "textio/number_text.h"
#include "version/version.h"

namespace korva::testing {
namespace {

TEST(HistoryReportInBrowser, PageOfTwoSampledTransitions) {
  TempFolder work;
  for (const char* f : {"slb1.inp", "slb1-samples.csv"})
    fs::copy_file(sourcePath(std::string("examples/") + f), work.path / f);
  ASSERT_EQ(runKorvaCommand(work.path, {"run", "-q", "slb1"}).status, 0);
  fs::copy_file(work.path / "slb1.inp", work.path / "t002.inp");
  nlohmann::json copy = nlohmann::json::parse(readFile(work.path / "slb1.json"));
  copy["job"] = "t002";
  copy["selected"]["dold"] = -13.0;  // a prediction that covers the samples' old cut
  writeFile(work.path / "t002.json", copy.dump());
  auto korva = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"history", "h.db"});
    const CommandResult r = runKorvaCommand(work.path, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  korva({"add", "slb1", "--at", "2026-12-01T08:00Z"});
  korva({"add", "t002", "--at", "2026-12-03T20:00Z"});
  korva({"samples", "slb1", "slb1-samples.csv"});
  korva({"samples", "t002", "slb1-samples.csv"});
  korva({"report", "-o", "accuracy.html"});
  const nlohmann::json doc = nlohmann::json::parse(korva({"report", "--json"}));

  const std::string page = readFile(work.path / "accuracy.html");
  EXPECT_EQ(shellProblem(page, "korva history report h.db"), "");
  EXPECT_EQ(partOrderProblem(page), "");
  const std::string theCase = elementOf(page, "section", "data-part=\"case\"");
  EXPECT_NE(theCase.find("The history h.db: 2 transitions, 2 with samples."), std::string::npos)
      << theCase;
  EXPECT_NE(theCase.find("Run on 2026-01-01 with korva " + std::string(programVersion()) + "."),
            std::string::npos)
      << theCase;
  const std::vector<AnswerItem> items = answerItems(page);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].value,
            fixedText(doc["summary"]["error"]["dold"]["bias"].get<double>(), 2) + " m");
  EXPECT_EQ(items[2].key, "inside the predicted cuts");
  const std::string table = elementOf(page, "table", "id=\"transitions\"");
  EXPECT_EQ(countOf(table, "<tr>"), 3);  // the header and two transitions
  EXPECT_NE(table.find("2026-12-03T20:00Z"), std::string::npos);

  const std::optional<fs::path> chromium = findChromium();
  if (!chromium) GTEST_SKIP() << "chromium not found on the PATH (nor $KORVA_CHROMIUM)";
  // One load as A4 lays it out, with no text below 7 pt; one print on at
  // most three pages.
  EXPECT_TRUE(fetchesIn(page).empty());
  const PrintLook look = lookAsPrinted(*chromium, work.path / "accuracy.html", work.path);
  EXPECT_EQ(countOf(look.dom, "<svg"), 2);  // the drift of dold and of dnew
  EXPECT_NE(look.dom.find("Error of dnew over time"), std::string::npos);
  EXPECT_NE(look.dom.find("running mean of the last 10"), std::string::npos);
  EXPECT_GE(look.smallestPt, 7.0) << look.smallestText;
  EXPECT_EQ(printProblem(printToA4(*chromium, work.path / "accuracy.html", work.path)), "");
}

}  // namespace
}  // namespace korva::testing
