// The page of a sweep in a real browser: headless Chromium loads the
// JOB-sweep.html that korva sweep writes for the example, for one and for two
// varied quantities; where Chromium is not installed the tests say so and
// skip.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <sstream>
#include <string>

#include "e2e/browser.h"
#include "report/page_checks.h"
#include "support/text_count.h"
#include "support/xml_check.h"

namespace korva::testing {
namespace {

struct SweepCase {
  const char* vary;  // the options that vary the deck
  int drawings;      // the page's SVG drawings
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.vary; }

// A case is named for the quantities it varies: "boxLen2",
// "openContentAndSpeedScale".
std::string variedQuantities(const ::testing::TestParamInfo<SweepCase>& info) {
  std::string name;
  std::istringstream words(info.param.vary);
  for (std::string word; words >> word;) {
    if (word == "--vary") continue;
    std::string quantity = word.substr(0, word.find('='));
    if (!name.empty()) {
      name += "And";
      quantity[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(quantity[0])));
    }
    name += quantity;
  }
  return name;
}

class SweepPageInBrowser : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepPageInBrowser, LoadsWithItsDrawingsAndNoError) {
  const std::optional<fs::path> chromium = findChromium();
  if (!chromium) GTEST_SKIP() << "chromium not found on the PATH (nor $KORVA_CHROMIUM): the sweep page is not checked in a browser";
  const auto [vary, drawings] = GetParam();
  TempFolder work;
  fs::copy_file(sourcePath("examples/slb1.inp"), work.path / "slb1.inp");
  const std::string cmd = "cd '" + work.path.string() + "' && '" + std::string(KORVA_BINARY) +
                          "' sweep slb1 " + vary + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const fs::path page = work.path / "slb1-sweep.html";
  const std::string text = readFile(page);
  const auto svgs = svgElements(text);
  ASSERT_EQ(static_cast<int>(svgs.size()), drawings);
  for (const std::string& svg : svgs) EXPECT_TRUE(parseXml(svg));
  EXPECT_TRUE(fetchesIn(text).empty());

  const BrowserRun dom = runChromium(*chromium, page, {"--dump-dom"}, work.path);
  ASSERT_EQ(dom.status, 0) << dom.log;
  const auto errors = pageErrors(dom.log);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(countOf(dom.output, "<svg"), drawings);
  EXPECT_NE(dom.output.find("Sweep of slb1"), std::string::npos);
  // The answer box first, the parts in the shell's order; the criterion
  // codes explained, the axes in the deck's words, the contours labelled.
  EXPECT_EQ(partOrderProblem(dom.output, {report::Part::Pictures, report::Part::Tables}), "");
  EXPECT_EQ(countOf(dom.output, "Criteria: A16 16-point average"), 1);
  const bool maps = std::string(vary).find("speedScale") != std::string::npos;
  EXPECT_NE(dom.output.find(maps ? "factor on every casting speed" : "second box length (m)"),
            std::string::npos);
  if (maps) {
    EXPECT_GE(countOf(dom.output, "class=\"contour-label\""), 2);
  }
  EXPECT_EQ(dom.output.find("korva korva"), std::string::npos);

  const fs::path png = work.path / "page.png";
  const BrowserRun shot = runChromium(
      *chromium, page, {"--window-size=1000,1400", "--screenshot=" + png.string()}, work.path);
  ASSERT_EQ(shot.status, 0) << shot.log;
  const std::string image = readFile(png);
  EXPECT_EQ(image.substr(1, 3), "PNG");
  EXPECT_GT(image.size(), 60000u);  // a blank page compresses to a few kilobytes
}

INSTANTIATE_TEST_SUITE_P(
    Example, SweepPageInBrowser,
    ::testing::Values(SweepCase{"--vary boxLen2=1:30:7", 2},
                      SweepCase{"--vary openContent=30:60:6 --vary speedScale=0.8:1.2:5", 2},
                      // Short domains clip the answer: hatched cells on the maps.
                      SweepCase{"--vary domainLength=8:25:5 --vary speedScale=0.9:1.1:3", 2}),
    variedQuantities);

}  // namespace
}  // namespace korva::testing
