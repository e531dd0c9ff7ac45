// The page of korva band, JOB-band.html: in the shared shell, fetching
// nothing, its answer box first with the JSON's cuts at risk, the deck's
// answer and the margin, its drivers' table the JSON's numbers, and loaded
// in headless Chromium with its parts in the shell's order, a drawing per
// element, per cut and of the drivers, the case with the run date, and no
// error; printed to A4 on at most three pages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "e2e/browser.h"
#include "report/page_checks.h"
#include "report/page_shell.h"
#include "support/text_count.h"
#include "textio/number_text.h"

namespace korva::testing {
namespace {

TEST(BandInBrowser, PageOfTheExampleHoldsTheJsonsNumbers) {
  TempFolder work;
  fs::copy_file(sourcePath("examples/slb1.inp"), work.path / "slb1.inp");
  const CommandResult r = runKorvaCommand(
      work.path, {"band", "slb1", "--vary", "openContent=normal:2", "--vary",
                  "speedScale=normal:1%", "--samples", "64", "--margin", "1", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  const std::string page = readFile(work.path / "slb1-band.html");
  EXPECT_EQ(shellProblem(page, "korva band slb1"), "");
  EXPECT_TRUE(fetchesIn(page).empty());
  auto m = [](const nlohmann::json& v) { return report::metresText(v.get<double>()); };
  const std::vector<AnswerItem> items = answerItems(page);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].key, "old cut at risk 0.01");
  EXPECT_EQ(items[0].value, m(doc["risk"]["dold"]));
  EXPECT_EQ(items[1].value, m(doc["risk"]["dnew"]));
  EXPECT_EQ(items[2].value, m(doc["risk"]["total"]));
  EXPECT_EQ(items[2].note, report::tonnesText(doc["risk"]["tonnes"].get<double>()));
  EXPECT_EQ(items[3].value, m(doc["deterministic"]["total"]));
  EXPECT_EQ(items[4].value, m(doc["margin"]["total"]));
  const std::string drivers = elementOf(page, "table", "id=\"driver-table\"");
  for (const nlohmann::json& d : doc["drivers"]) {
    std::string row;
    for (const char* k : {"dold", "dold_error", "dnew", "dnew_error"})
      row += "<td>" + fixedText(d[k].get<double>(), 3) + "</td>";
    EXPECT_NE(drivers.find(row), std::string::npos) << d.dump();
  }

  // The case's model parameters are those the report page of the deck's own
  // run shows.
  ASSERT_EQ(runKorvaCommand(work.path, {"run", "slb1", "-q"}).status, 0);
  const std::string model = elementOf(page, "table", "class=\"model\"");
  EXPECT_NE(model.find("m1 "), std::string::npos) << model;
  EXPECT_EQ(model, elementOf(readFile(work.path / "slb1.html"), "table", "class=\"model\""));

  const std::optional<fs::path> chromium = findChromium();
  if (!chromium) GTEST_SKIP() << "chromium not found on the PATH (nor $KORVA_CHROMIUM)";
  // One load with the print rules in force: the smallest text as printed
  // no smaller than 7 pt.
  const PrintLook look = lookAsPrinted(*chromium, work.path / "slb1-band.html", work.path);
  EXPECT_GE(look.smallestPt, 7.0) << look.smallestText;
  const std::string& dom = look.dom;
  // The answer box first, then the shell's parts in their order, the case
  // last with the deck's model parameters and the day of the run.
  EXPECT_EQ(partOrderProblem(dom), "");
  const std::string theCase = elementOf(dom, "section", "data-part=\"case\"");
  EXPECT_NE(theCase.find("Run on " + doc["run_date"].get<std::string>() + " with korva "),
            std::string::npos)
      << theCase;
  EXPECT_NE(theCase.find("backmixing boxes"), std::string::npos) << theCase;
  const std::size_t elements = doc["profiles"]["elements"].size();
  EXPECT_EQ(countOf(dom, "<svg"), static_cast<int>(elements + 3));
  for (const char* id : {"profiles", "cuts", "drivers", "inputs", "not-holding"})
    EXPECT_NE(dom.find("id=\"" + std::string(id) + "\""), std::string::npos) << id;
  EXPECT_NE(dom.find("old cut at risk"), std::string::npos);
  // Printed to A4 on at most three pages, none holding only a heading or a
  // short table.
  EXPECT_EQ(printProblem(printToA4(*chromium, work.path / "slb1-band.html", work.path)), "");
}

}  // namespace
}  // namespace korva::testing
