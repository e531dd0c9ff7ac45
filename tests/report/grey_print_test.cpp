// The report's drawings printed in grey: the zones of the product and every
// two lines of a plot must stay apart when colour is lost. Checked on the
// drawings' own SVG: each zone's pattern and tint, each line's colour, width
// and dash, as a grey printer receives them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "plan/plan_fixture.h"
#include "plot/palette.h"
#include "report/page_checks.h"
#include "report/report_fixture.h"
#include "report/report_json.h"

namespace korva::testing {
namespace {

// Two tones of grey a reader tells apart on paper: a tenth of the way from
// black to white.
constexpr double kGreyStep = 0.10;

std::string attribute(const std::string& tag, const std::string& name) {
  std::smatch m;
  if (std::regex_search(tag, m, std::regex("\\s" + name + "=\"([^\"]*)\""))) return m[1];
  return {};
}

// The grey of a tint at its opacity over white paper.
double tintGrey(const std::string& colour, const std::string& opacity) {
  const double a = opacity.empty() ? 1.0 : std::stod(opacity);
  return a * plot::luminance(colour) + (1 - a);
}

struct Zone {
  std::string hatch;  // the pattern's transform and what it draws over the tint
  double grey = 0;
};

struct Stroke {
  std::string what;  // the element, for the message
  double grey = 0;
  std::string dash;
  bool quiet = false;  // an element's own cut: all of one kind
};

// The patterns of a drawing's spans by their ids, each by its hatch and the
// grey of its tint.
std::map<std::string, Zone> patternsOf(const std::string& svg) {
  std::map<std::string, Zone> patterns;
  static const std::regex kPattern(
      R"re(<pattern id="([^"]+)"([^>]*)>(<rect[^>]*/>)(.*?)</pattern>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kPattern);
       it != std::sregex_iterator(); ++it) {
    const std::string tint = (*it)[3];
    // A hatch by its shape alone: the ink's colour is lost in grey print.
    const std::string shape = std::regex_replace(
        (*it)[4].str(), std::regex(R"re( (stroke|fill)="#[0-9a-fA-F]{6}")re"), "");
    patterns[(*it)[1]] = {attribute((*it)[2], "patternTransform") + shape,
                          tintGrey(attribute(tint, "fill"), attribute(tint, "fill-opacity"))};
  }
  return patterns;
}

// What keeps the drawing's zones or lines from staying apart in grey print,
// empty when nothing does.
std::string greyPrintProblem(const std::string& svg) {
  std::map<std::string, Zone> patterns = patternsOf(svg);
  std::vector<Zone> zones;
  static const std::regex kZone(R"re(<rect [^>]*class="zone"[^>]*/>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kZone); it != std::sregex_iterator();
       ++it) {
    const std::string fill = attribute(it->str(), "fill");
    if (fill.rfind("url(#", 0) != 0) {
      zones.push_back({"", tintGrey(fill, attribute(it->str(), "fill-opacity"))});
      continue;
    }
    const std::string id = fill.substr(5, fill.size() - 6);
    if (!patterns.contains(id)) return "a zone filled with a pattern the drawing lacks: " + id;
    zones.push_back(patterns[id]);
  }
  for (std::size_t i = 0; i < zones.size(); ++i)
    for (std::size_t j = i + 1; j < zones.size(); ++j)
      if (zones[i].hatch == zones[j].hatch && std::fabs(zones[i].grey - zones[j].grey) < kGreyStep)
        return "zones " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
               " print as one: the same hatch and greys " + std::to_string(zones[i].grey) + ", " +
               std::to_string(zones[j].grey);

  std::vector<Stroke> strokes;
  static const std::regex kStroke(
      R"re(<g class="series"[^>]*>|<line class="(level|marker)[^"]*"[^>]*/>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kStroke);
       it != std::sregex_iterator(); ++it) {
    const std::string tag = it->str();
    strokes.push_back({tag, plot::luminance(attribute(tag, "stroke")),
                       attribute(tag, "stroke-dasharray"),
                       tag.find("class=\"marker quiet\"") != std::string::npos});
  }
  for (std::size_t i = 0; i < strokes.size(); ++i)
    for (std::size_t j = i + 1; j < strokes.size(); ++j) {
      const Stroke &a = strokes[i], &b = strokes[j];
      if (a.quiet && b.quiet) continue;
      if (a.dash == b.dash && std::fabs(a.grey - b.grey) < kGreyStep)
        return "two lines print as one: " + a.what + " and " + b.what;
    }
  return {};
}

// Every drawing of a page stays apart in grey, one of them with at least
// `zones` zones.
void expectGreyPrintApart(const std::string& page, std::size_t zones) {
  std::size_t mostZones = 0;
  for (const std::string& svg : svgElements(page)) {
    EXPECT_EQ(greyPrintProblem(svg), "") << svg.substr(0, 300);
    std::size_t n = 0;
    for (std::size_t at = svg.find("class=\"zone\""); at != std::string::npos;
         at = svg.find("class=\"zone\"", at + 1))
      ++n;
    mostZones = std::max(mostZones, n);
  }
  EXPECT_GE(mostZones, zones);
}

TEST(GreyPrint, ZonesAndLinesOfTheReportStayApart) {
  // The three zones of a case with an intermixed length.
  expectGreyPrintApart(*report::reportPageFromJson(smallResult().dump(), "tst1.json"), 3);
  // A new cut before the old cut: old grade, either grade, new grade.
  nlohmann::json crossed = smallResult();
  crossed["selected"]["dold"] = 6.0;
  crossed["selected"]["dnew"] = 2.0;
  expectGreyPrintApart(*report::reportPageFromJson(crossed.dump(), "tst1.json"), 3);
}

// The check itself catches what a grey printer would merge.
TEST(GreyPrint, TheCheckCatchesZonesAndLinesThatPrintAlike) {
  const std::string page = *report::reportPageFromJson(smallResult().dump(), "tst1.json");
  const std::string svg = svgElements(page).front();
  ASSERT_EQ(greyPrintProblem(svg), "");
  // Every zone drawn with the first zone's pattern.
  const std::string first = attribute(svg.substr(svg.find("class=\"zone\"") - 30), "fill");
  std::string sameZones =
      std::regex_replace(svg, std::regex(R"re(class="zone" fill="url\(#[^)]+\)")re"),
                         "class=\"zone\" fill=\"" + first + "\"");
  EXPECT_NE(greyPrintProblem(sameZones), "");
  // Two plain tints of one grey, without a hatch.
  std::string plain =
      std::regex_replace(svg, std::regex(R"re(class="zone" fill="url\(#[^)]+\)")re"),
                         "class=\"zone\" fill=\"#888888\"");
  EXPECT_NE(greyPrintProblem(plain), "");
  // Every line solid: lines of close greys meet.
  std::string solid = std::regex_replace(svg, std::regex(R"re( stroke-dasharray="[^"]*")re"), "");
  EXPECT_NE(greyPrintProblem(solid), "");
}

// A cut plan's grades: old, new, downgraded and five order grades, each
// piece and each grade's band filled with its grade's pattern. No two grades
// share a hatch and a grey within a step, and every grade has a pattern of
// its own, defined inside each drawing.
TEST(GreyPrint, GradesOfThePlanStayApart) {
  const std::vector<std::string> orders = {"a", "b", "c", "d", "e"};
  PagePlan p = pagePlan();
  PlanReport& r = p.report;
  r.orders = orders;
  std::vector<std::string> sold = {"old"};
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const double low = 0.1 * static_cast<double>(i + 1);
    p.grades.orders.push_back({orders[i], {{0, low, low + 0.1}}});
    sold.push_back(orders[i]);
  }
  sold.insert(sold.end(), {"downgraded", "new"});
  r.plan.pieces.clear();
  for (std::size_t i = 0; i < sold.size(); ++i) {
    const double from = r.firstCut + 2.0 * static_cast<double>(i);
    r.plan.pieces.push_back({from, from + 2, 200, sold[i], {}, {}});
  }
  const std::string page = planPage(r, p.product, p.grades);
  const std::vector<std::string> drawings = svgElements(page);
  ASSERT_EQ(drawings.size(), 1u);
  for (const std::string& svg : drawings) {
    // The patterns the zones are filled with, every one defined here.
    std::map<std::string, Zone> patterns = patternsOf(svg);
    std::set<std::string> used;
    static const std::regex kZone(R"re(<rect [^>]*class="zone" fill="url\(#([^)]+)\)")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kZone);
         it != std::sregex_iterator(); ++it) {
      used.insert((*it)[1]);
      EXPECT_TRUE(patterns.contains((*it)[1])) << (*it)[1];
    }
    EXPECT_EQ(used.size(), sold.size());
    for (auto a = used.begin(); a != used.end(); ++a)
      for (auto b = std::next(a); b != used.end(); ++b) {
        const Zone &x = patterns[*a], &y = patterns[*b];
        EXPECT_FALSE(x.hatch == y.hatch && std::fabs(x.grey - y.grey) < kGreyStep)
            << *a << " and " << *b << " print as one grey: " << x.grey << ", " << y.grey;
      }
  }
}

}  // namespace
}  // namespace korva::testing
