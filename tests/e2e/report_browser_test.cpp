// The report page in a real browser: headless Chromium loads it from a file
// as a reader would, with nothing to fetch. A page that does not load, that
// makes the browser log an error, or that lacks its plots fails; where
// Chromium is not installed the tests say so and skip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/browser.h"
#include "report/page_checks.h"
#include "report/report_fixture.h"
#include "report/report_json.h"
#include "support/text_count.h"
#include "support/xml_check.h"

namespace korva::testing {
namespace {

#define REQUIRE_CHROMIUM(var)                                                           \
  const std::optional<fs::path> var = findChromium();                                   \
  if (!var) GTEST_SKIP() << "chromium not found on the PATH (nor $KORVA_CHROMIUM): the " \
                            "report is not checked in a browser"

// Loads the page in Chromium three ways (its DOM, a screenshot, a print on
// A4) and checks each: no error the page caused, `plots` drawings in the
// rendered DOM, images of non-trivial size.
void checkInBrowser(const fs::path& chromium, const fs::path& page, std::size_t plots,
                    const fs::path& work) {
  const std::string text = readFile(page);
  const auto svgs = svgElements(text);
  ASSERT_EQ(svgs.size(), plots);
  for (const std::string& svg : svgs) EXPECT_TRUE(parseXml(svg)) << svg.substr(0, 200);
  const auto fetches = fetchesIn(text);
  EXPECT_TRUE(fetches.empty()) << fetches.front();

  const BrowserRun dom = runChromium(chromium, page, {"--dump-dom"}, work);
  ASSERT_EQ(dom.status, 0) << dom.log;
  const auto errors = pageErrors(dom.log);
  EXPECT_TRUE(errors.empty()) << errors.front();
  // The browser's own parse of the page holds every plot with its lines.
  EXPECT_EQ(countOf(dom.output, "<svg"), static_cast<int>(plots)) << dom.output.substr(0, 500);
  EXPECT_GE(countOf(dom.output, "<polyline"), static_cast<int>(plots));
  EXPECT_NE(dom.output.find("Intermixed length"), std::string::npos);

  const fs::path png = work / "page.png";
  const BrowserRun shot =
      runChromium(chromium, page, {"--window-size=1000,2000", "--screenshot=" + png.string()}, work);
  ASSERT_EQ(shot.status, 0) << shot.log;
  EXPECT_TRUE(pageErrors(shot.log).empty());
  ASSERT_TRUE(fs::exists(png));
  const std::string image = readFile(png);
  EXPECT_EQ(image.substr(1, 3), "PNG");
  // A blank or failed page compresses to a few kilobytes.
  EXPECT_GT(image.size(), 60000u);

  const fs::path pdf = work / "page.pdf";
  const BrowserRun print =
      runChromium(chromium, page, {"--no-pdf-header-footer", "--print-to-pdf=" + pdf.string()}, work);
  ASSERT_EQ(print.status, 0) << print.log;
  EXPECT_TRUE(pageErrors(print.log).empty());
  const std::string printed = readFile(pdf);
  EXPECT_EQ(printed.substr(0, 5), "%PDF-");
  EXPECT_GT(printed.size(), 20000u);
  // Pages of A4, 595 x 842 points.
  EXPECT_NE(printed.find("/MediaBox [0 0 594.9"), std::string::npos);
}

TEST(ReportInBrowser, PageOfAResultDocument) {
  REQUIRE_CHROMIUM(chromium);
  TempFolder work;
  const fs::path page = work.path / "tst1.html";
  writeFile(page, *report::reportPageFromJson(smallResult().dump(), "tst1.json"));
  checkInBrowser(*chromium, page, 6, work.path);
}

// A page whose answer does not hold shows the bound in the answer box and
// the reason in a box of its own, as the browser lays the page out.
TEST(ReportInBrowser, AnswerThatDoesNotHold) {
  REQUIRE_CHROMIUM(chromium);
  TempFolder work;
  const fs::path page = work.path / "tst1.html";
  const nlohmann::json clipped = {
      {{"code", "mixing_past_new_end"},
       {"text", "the mixing runs past the new end of the evaluated length (20.00 m)"},
       {"criterion", 3}}};
  writeFile(page, *report::reportPageFromJson(withVerdict(clipped).dump(), "tst1.json"));
  checkInBrowser(*chromium, page, 6, work.path);
  const BrowserRun dom = runChromium(*chromium, page, {"--dump-dom"}, work.path);
  ASSERT_EQ(dom.status, 0) << dom.log;
  const std::size_t answer = dom.output.find("id=\"answer\"");
  const std::size_t verdict = dom.output.find("id=\"verdict\"");
  ASSERT_NE(answer, std::string::npos);
  ASSERT_NE(verdict, std::string::npos);
  const std::string box = dom.output.substr(answer, verdict - answer);
  EXPECT_NE(box.find("at least 13.83 m"), std::string::npos) << box;
  EXPECT_NE(box.find("at least 12.60 m"), std::string::npos) << box;
  EXPECT_NE(dom.output.find("The answer does not hold", verdict), std::string::npos);
  EXPECT_LT(verdict, dom.output.find("id=\"warnings\""));
}

// A run on an evaluated length that --extend-domain lengthened says so in
// the answer box, as the browser lays it out.
TEST(ReportInBrowser, ExtendedDomainInTheAnswerBox) {
  REQUIRE_CHROMIUM(chromium);
  TempFolder work;
  const fs::path page = work.path / "tst1.html";
  nlohmann::json extended = withVerdict(nlohmann::json::array());
  extended["domain"] = {{"extended", true}, {"lead_m", 20.0}, {"length_m", 60.0}};
  writeFile(page, *report::reportPageFromJson(extended.dump(), "tst1.json"));
  checkInBrowser(*chromium, page, 6, work.path);
  const BrowserRun dom = runChromium(*chromium, page, {"--dump-dom"}, work.path);
  ASSERT_EQ(dom.status, 0) << dom.log;
  const std::size_t answer = dom.output.find("id=\"answer\"");
  ASSERT_NE(answer, std::string::npos);
  const std::string box = dom.output.substr(answer, dom.output.find("</section>", answer) - answer);
  EXPECT_NE(box.find("evaluated length extended to 60.0 m (lead 20.0 m)"), std::string::npos)
      << box;
}

// The check itself: a page that tries to fetch is caught in the log.
TEST(ReportInBrowser, AFetchIsLoggedAsAnError) {
  REQUIRE_CHROMIUM(chromium);
  TempFolder work;
  std::string text = *report::reportPageFromJson(smallResult().dump(), "tst1.json");
  text.insert(text.find("</body>"), "<img src=\"elsewhere.png\" alt=\"\">");
  const fs::path page = work.path / "fetching.html";
  writeFile(page, text);
  const BrowserRun dom = runChromium(*chromium, page, {"--dump-dom"}, work.path);
  EXPECT_FALSE(pageErrors(dom.log).empty()) << dom.log;
  EXPECT_FALSE(fetchesIn(text).empty());
  const BrowserRun missing = runChromium(*chromium, work.path / "absent.html", {"--dump-dom"}, work.path);
  EXPECT_FALSE(pageErrors(missing.log).empty()) << missing.log;
}

// The twenty-element reference deck cut to its first twelve elements, the
// twelfth marked as the last.
std::string twelveElementDeck() {
  std::istringstream in(readFile(sourcePath("tests/reference/e20m/e20m.inp")));
  std::string line, deck;
  int elements = 0;
  bool inElements = true;
  while (std::getline(in, line)) {
    if (inElements && !line.empty() && (line[0] == '>' || line[0] == '*')) {
      ++elements;
      if (line[0] == '*') inElements = false;
      if (elements > 12) continue;
      if (elements == 12) line[0] = '*';
    }
    deck += line + "\n";
  }
  return deck;
}

// The profile charts' axis switch in the browser, with the page's print
// rules in force (as lookAsPrinted does): the view by distance first, the
// switch itself not printed, and the counter's view in its place once its
// button is checked (as a click on its label does).
TEST(ReportInBrowser, TheAxisSwitchShowsOneViewAtATime) {
  REQUIRE_CHROMIUM(chromium);
  TempFolder work;
  nlohmann::json r = smallResult();
  r["case"]["heat_boundary"]["offset_m"] = 0.5;
  std::string text = *report::reportPageFromJson(r.dump(), "tst1.json", 1000.0);
  const std::string policy = "style-src 'unsafe-inline'\">";
  ASSERT_NE(text.find(policy), std::string::npos);
  text.replace(text.find(policy), policy.size(),
               "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">");
  for (std::size_t p = text.find("@media print"); p != std::string::npos;
       p = text.find("@media print", p))
    text.replace(p, 12, "@media all  ");
  text.insert(text.rfind("</body>"), R"(<script>
(function () {
  const shown = s => getComputedStyle(document.querySelector(s)).display !== 'none';
  const look = () => [shown('.by-distance'), shown('.by-counter'), shown('.axis-switch')].join('/');
  const seen = [look()];
  document.getElementById('axis-counter').checked = true;
  seen.push(look(), document.querySelector('label[for=axis-counter]').control.id);
  document.body.setAttribute('data-views', seen.join(','));
})();
</script>
)");
  const fs::path page = work.path / "switch.html";
  writeFile(page, text);
  const BrowserRun dom = runChromium(*chromium, page, {"--dump-dom"}, work.path);
  ASSERT_EQ(dom.status, 0) << dom.log;
  const auto errors = pageErrors(dom.log);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_NE(dom.output.find("data-views=\"true/false/false,false/true/false,axis-counter\""),
            std::string::npos)
      << dom.output.substr(0, 300);
}

struct RunCase {
  std::string job;
  std::vector<std::pair<std::string, std::string>> files;  // name, text
};

class RunPage : public ::testing::TestWithParam<std::string> {};

RunCase runCase(const std::string& job) {
  if (job == "e12m") return {job, {{"e12m.inp", twelveElementDeck()}}};
  RunCase c{job, {{job + ".inp", readFile(sourcePath("examples/" + job + ".inp"))}}};
  if (job == "slb2") c.files.push_back({"slb2model.dat", readFile(sourcePath("examples/slb2model.dat"))});
  return c;
}

// A run of the real program writes JOB.html beside JOB.json; the page has
// the transition, one plot per element and the inputs in time, and loads in
// the browser without an error.
TEST_P(RunPage, CompleteRunWritesAPageTheBrowserShows) {
  REQUIRE_CHROMIUM(chromium);
  TempFolder work;
  const RunCase c = runCase(GetParam());
  for (const auto& [name, text] : c.files) writeFile(work.path / name, text);
  const ProgramResult run = runKorva(work.path, "'" + c.job + "'\n");
  ASSERT_EQ(run.status, 0) << run.console;
  const fs::path page = work.path / (c.job + ".html");
  ASSERT_TRUE(fs::exists(page));
  const auto result = nlohmann::json::parse(readFile(work.path / (c.job + ".json")));
  const std::size_t elements = result["case"]["elements"].size();
  if (c.job == "e12m") {
    EXPECT_EQ(elements, 12u);
  }
  const std::size_t plots = 1 + elements + 2 + (result["tundish_outlet"].is_null() ? 0 : 1);
  const std::string text = readFile(page);
  EXPECT_EQ(svgElements(text).size(), plots);
  for (const std::string& svg : svgElements(text)) EXPECT_TRUE(parseXml(svg)) << svg.substr(0, 200);
  EXPECT_TRUE(fetchesIn(text).empty()) << fetchesIn(text).front();

  // One load as A4 lays it out: the answer box first, the parts in order,
  // every plot drawn, no text below 7 pt.
  const PrintLook look = lookAsPrinted(*chromium, page, work.path);
  EXPECT_EQ(countOf(look.dom, "<svg"), static_cast<int>(plots));
  EXPECT_EQ(partOrderProblem(look.dom), "");
  EXPECT_GE(look.smallestPt, 7.0) << look.smallestText;
  // One print: the examples on at most three pages of A4, none holding only
  // a heading or a short table; the deck of twelve elements on as many as
  // it takes, each a page's worth of text.
  const PrintedPage printed = printToA4(*chromium, page, work.path);
  if (c.job != "e12m") {
    EXPECT_EQ(printProblem(printed), "");
  } else {
    EXPECT_NE(printed.pdf.find("/MediaBox [0 0 594.9"), std::string::npos);
    for (std::size_t p = 0; p < printed.lines.size(); ++p)
      EXPECT_GE(printed.lines[p], 30) << "page " << p + 1;
  }
  // The page is the one drawn from the run's JOB.json.
  EXPECT_EQ(readFile(page),
            *report::reportPageFromJson(readFile(work.path / (c.job + ".json")), c.job + ".json"));
}

INSTANTIATE_TEST_SUITE_P(Decks, RunPage, ::testing::Values("slb1", "slb2", "blm1", "e12m"));

}  // namespace
}  // namespace korva::testing
