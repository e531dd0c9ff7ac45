#include "plot/chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plot/svg_text.h"
#include "support/xml_check.h"

namespace korva::plot {
namespace {

using korva::testing::allTexts;
using korva::testing::countElements;
using korva::testing::firstText;
using korva::testing::parseXml;

TEST(EscapeXml, SpecialCharactersAndControlCharacters) {
  EXPECT_EQ(escapeXml(R"(a<b & c>"d" 'e')"), "a&lt;b &amp; c&gt;&quot;d&quot; &#39;e&#39;");
  EXPECT_EQ(escapeXml("Mn\x01x"), "Mn\xEF\xBF\xBDx");
  EXPECT_EQ(escapeXml("wt% \xC2\xB5m\n"), "wt% \xC2\xB5m\n");  // UTF-8 and line ends kept
  // Bytes of another encoding, a cut sequence, an overlong form, a surrogate.
  EXPECT_EQ(escapeXml("Mn \xE9t\xE9"), "Mn \xEF\xBF\xBDt\xEF\xBF\xBD");
  EXPECT_EQ(escapeXml("a\xE2\x82"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(escapeXml("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(escapeXml("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(escapeXml("\xE2\x82\xAC \xF0\x9F\x98\x80"), "\xE2\x82\xAC \xF0\x9F\x98\x80");
}

TEST(SvgNumber, TwoDigitsTrimmed) {
  EXPECT_EQ(svgNumber(12.0), "12");
  EXPECT_EQ(svgNumber(3.14159), "3.14");
  EXPECT_EQ(svgNumber(-0.001), "0");
  EXPECT_EQ(svgNumber(std::nan("")), "0");
  EXPECT_EQ(svgNumber(-12.305), "-12.31");
  EXPECT_EQ(svgNumber(0.5), "0.5");
  EXPECT_EQ(svgNumber(-0.07), "-0.07");
  EXPECT_EQ(svgNumber(100.0), "100");
  EXPECT_EQ(svgNumber(3e15), "3000000000000000");
}

Chart sample() {
  Chart c;
  c.title = "Profiles <dimensionless> & cuts";
  c.x = {"distance along the product", "m", {}, {}};
  c.y = {"concentration", "", {}, {}};
  c.xBands = {{-5, -1.2, "old grade", 0}, {-1.2, 3.4, "intermixed", 1}, {3.4, 20, "new grade", 2}};
  c.series = {{"average \"16\"", {-5, 0, 5, 20}, {0, 0.2, 0.8, 1}, 0},
              {"surface", {-5, 0, 5, 20}, {0, 0.3, 0.9, 1}, 1}};
  c.levels = {{0.1, "old cut level", 4}, {0.9, "new cut level", 5}};
  c.markers = {{-1.2, "old cut -1.20 m", 6}, {3.4, "new cut 3.40 m", 7}};
  return c;
}

TEST(RenderSvg, WellFormedWithTitleAxesLegendAndEscapedText) {
  const std::string svg = renderSvg(sample());
  const auto doc = parseXml(svg);
  ASSERT_TRUE(doc) << svg;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  EXPECT_EQ(korva::testing::nodeName(root), "svg");
  ASSERT_TRUE(root->ns);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->ns->href), "http://www.w3.org/2000/svg");
  EXPECT_EQ(firstText(root, "title"), "Profiles <dimensionless> & cuts");
  EXPECT_EQ(countElements(root, "polyline"), 2);
  const std::string texts = allTexts(root, "text");
  // Round tick values on both axes, the axis titles with units, legend entries.
  for (const char* t : {"|-5|", "|0|", "|5|", "|10|", "|20|", "|0.2|", "|1.0|",
                        "distance along the product (m)|", "|concentration|", "average \"16\"|",
                        "old cut -1.20 m|", "|new grade|", "new cut level|"})
    EXPECT_NE(texts.find(t), std::string::npos) << t << " in " << texts;
  // Distinct dash patterns for the two series.
  EXPECT_NE(svg.find("stroke-dasharray=\"7 4\""), std::string::npos);
  for (const char* fetch : {"href", "src=", "@import"})
    EXPECT_EQ(svg.find(fetch), std::string::npos) << fetch;
  // A span's fill names only a pattern of the drawing itself.
  for (std::size_t at = svg.find("url("); at != std::string::npos; at = svg.find("url(", at + 1)) {
    ASSERT_EQ(svg.compare(at, 5, "url(#"), 0) << svg.substr(at, 40);
    const std::string id = svg.substr(at + 5, svg.find(')', at) - at - 5);
    EXPECT_NE(svg.find("<pattern id=\"" + id + "\""), std::string::npos) << id;
  }
}

TEST(RenderSvg, NonFiniteValuesBreakTheLine) {
  Chart c;
  c.series = {{"broken", {0, 1, 2, 3, 4}, {0, 1, std::nan(""), 3, 4}, 0}};
  const auto doc = parseXml(renderSvg(c));
  ASSERT_TRUE(doc);
  EXPECT_EQ(countElements(xmlDocGetRootElement(doc.get()), "polyline"), 2);
}

// A series of dots: one circle per finite point, none joined, and a dot in
// the legend.
TEST(RenderSvg, DotsAreCirclesNotALine) {
  Chart c;
  Series samples{"samples", {0, 1, 2, 3}, {0, 1, std::nan(""), 3}, 2};
  samples.dots = true;
  c.series = {samples};
  const auto doc = parseXml(renderSvg(c));
  ASSERT_TRUE(doc);
  EXPECT_EQ(countElements(xmlDocGetRootElement(doc.get()), "polyline"), 0);
  EXPECT_EQ(countElements(xmlDocGetRootElement(doc.get()), "circle"), 3 + 1);
}

// The drawn points of every polyline of a drawing, as "x,y" pairs of
// numbers, each polyline a list of its own.
std::vector<std::vector<std::pair<double, double>>> polylines(const std::string& svg) {
  std::vector<std::vector<std::pair<double, double>>> lines;
  const std::string mark = "<polyline points=\"";
  for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
    const std::size_t from = at + mark.size();
    std::istringstream in(svg.substr(from, svg.find('"', from) - from));
    lines.emplace_back();
    double x = 0, y = 0;
    char comma = 0;
    while (in >> x >> comma >> y) lines.back().emplace_back(x, y);
  }
  return lines;
}

// A curve of many points is drawn through at most four points per pixel
// column of the plot (636 at the default width): the first and last, the
// lowest and the highest, so its ends, a one-point peak and a one-point dip
// stay where they are; a curve within that bound is drawn point for point.
TEST(RenderSvg, ALineOfManyPointsKeepsItsEndsAndPeaksWithinItsColumns) {
  constexpr std::size_t kMost = 4 * 636;
  for (std::size_t n : {kMost, kMost + 1, std::size_t{200000}}) {
    SCOPED_TRACE(n);
    Series s{"curve", {}, {}, 0};
    for (std::size_t i = 0; i < n; ++i) {
      s.x.push_back(static_cast<double>(i));
      s.y.push_back(0.5 + 0.4 * std::sin(static_cast<double>(i) * 0.01));
    }
    s.y[n / 3] = 10;       // a peak of one point
    s.y[2 * n / 3] = -10;  // a dip of one point
    Chart c;
    c.y = {"y", "", -10.0, 10.0};
    c.x = {"x", "", 0.0, static_cast<double>(n - 1)};
    c.series = {s};
    const auto lines = polylines(renderSvg(c));
    ASSERT_EQ(lines.size(), 1u);
    const auto& drawn = lines.front();
    if (n == kMost) {
      EXPECT_EQ(drawn.size(), n);
    } else {
      EXPECT_LT(drawn.size(), n);
      EXPECT_LE(drawn.size(), kMost);
      EXPECT_GE(drawn.size(), 636u);  // a point in every column at least
    }
    double top = 1e9, bottom = -1e9;
    for (const auto& [x, y] : drawn) top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_EQ(top, 30);      // the peak at the top of the plot
    EXPECT_EQ(bottom, 290);  // the dip at its foot
    EXPECT_EQ(drawn.front().first, 66);
    EXPECT_EQ(drawn.back().first, 702);
    for (std::size_t i = 1; i < drawn.size(); ++i) EXPECT_GE(drawn[i].first, drawn[i - 1].first);
  }
}

// Thinned, a line breaks at most once per column, and dots keep the lowest
// and highest of each column.
TEST(RenderSvg, ThinnedBreaksAndDotsStayWithinTheirColumns) {
  Series broken{"broken", {}, {}, 0};
  Series dotted{"samples", {}, {}, 2};
  dotted.dots = true;
  for (int i = 0; i < 100000; ++i) {
    broken.x.push_back(i);
    broken.y.push_back(i % 2 == 0 ? std::nan("") : (i % 7) / 7.0);
    // The samples in no order along x.
    dotted.x.push_back((i * 7919) % 100000);
    dotted.y.push_back((i % 13) / 13.0);
  }
  dotted.y[4321] = 5;
  dotted.y[98765] = -5;
  Chart c;
  c.y = {"y", "", -5.0, 5.0};
  c.series = {broken, dotted};
  const std::string svg = renderSvg(c);
  EXPECT_LE(polylines(svg).size(), 636u);
  const auto doc = parseXml(svg);
  ASSERT_TRUE(doc);
  EXPECT_LE(countElements(xmlDocGetRootElement(doc.get()), "circle"), 2 * 636 + 1);
  EXPECT_NE(svg.find("cy=\"30\""), std::string::npos);   // the highest sample
  EXPECT_NE(svg.find("cy=\"290\""), std::string::npos);  // the lowest
}

TEST(RenderSvg, FixedAxisHoldsLinesAtTheEdgeAndNamesWhatIsOffThePlot) {
  Chart c = sample();
  c.y.min = -0.1;
  c.y.max = 1.1;
  c.levels.push_back({-1e20, "level far below", 3});
  c.series.push_back({"huge", {0, 10}, {1e20, -1e20}, 2});
  const std::string svg = renderSvg(c);
  const auto doc = parseXml(svg);
  ASSERT_TRUE(doc) << svg;
  const std::string texts = allTexts(xmlDocGetRootElement(doc.get()), "text");
  EXPECT_NE(texts.find("level far below (off the plot)"), std::string::npos);
  EXPECT_EQ(texts.find("1e+20"), std::string::npos);
  EXPECT_NE(texts.find("|1.0|"), std::string::npos);
  // The fixed end 1.1 ends the axis; the round tick beyond it is not drawn.
  EXPECT_EQ(texts.find("|1.2|"), std::string::npos) << texts;
  // No coordinate outside the drawing.
  EXPECT_EQ(svg.find("e+"), std::string::npos);
}

TEST(RenderSvg, EmptyChartStillDrawsAxes) {
  const auto doc = parseXml(renderSvg(Chart{}));
  ASSERT_TRUE(doc);
  EXPECT_EQ(countElements(xmlDocGetRootElement(doc.get()), "polyline"), 0);
}

// The label of a zone stands inside its zone where it crosses no line of
// the chart (the legend names every zone besides); a zone too narrow or too
// crowded for one has none.
TEST(RenderSvg, ZoneLabelsCrossNoLine) {
  Chart c = sample();
  // A line across every zone at the height where a label would sit first.
  c.series.push_back({"across", {-5, 20}, {0.74, 0.74}, 3});
  const std::string svg = renderSvg(c);
  const std::regex kLabel(
      R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" text-anchor="middle" class="zone-label"[^>]*>([^<]*)</text>)re");
  std::vector<std::string> placed;
  std::vector<std::vector<std::pair<double, double>>> lines = polylines(svg);
  const std::regex kLevel(
      R"re(<line class="level" x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kLevel); it != std::sregex_iterator();
       ++it)
    lines.push_back(
        {{std::stod((*it)[1]), std::stod((*it)[2])}, {std::stod((*it)[3]), std::stod((*it)[4])}});
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kLabel); it != std::sregex_iterator();
       ++it) {
    const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
    const double half = 6.6 * static_cast<double>((*it)[3].length()) / 2;
    placed.push_back((*it)[3]);
    for (const auto& line : lines)
      for (std::size_t i = 1; i < line.size(); ++i) {
        const auto [ax, ay] = line[i - 1];
        const auto [bx, by] = line[i];
        for (int k = 0; k <= 20; ++k) {  // points along the segment
          const double px = ax + (bx - ax) * k / 20, py = ay + (by - ay) * k / 20;
          EXPECT_FALSE(px > x - half && px < x + half && py > y - 11 && py < y + 3)
              << (*it)[3] << " crosses a line at " << px << "," << py;
        }
      }
  }
  // The old and new grades are wide enough for their labels; the
  // intermixed zone too.
  EXPECT_EQ(placed, (std::vector<std::string>{"old grade", "intermixed", "new grade"}));
}

// Marker labels from data: far apart they alternate rows as neighbours do;
// close together each takes the other side of its line or a row further
// down, so that no two boxes on one row come within the gap.
TEST(MarkerLabels, CloseLabelsTakeAnotherSideOrRowAndNeverOverlap) {
  struct Case {
    const char* what;
    std::vector<double> at, widths;
    std::vector<LabelPlace> expected;
  };
  const double left = 66, right = 702;
  const Case cases[] = {
      {"far apart", {100, 500}, {80, 80}, {{0, true}, {1, true}}},
      // The band's four cuts a few decimetres apart.
      {"four close",
       {200, 215, 230, 245},
       {99, 99, 79, 79},
       {{0, true}, {1, true}, {2, true}, {3, true}}},
      {"at the right edge", {690}, {80}, {{0, false}}},
      {"left of its line into a gap",
       {400, 600, 390},
       {60, 10, 40},
       {{0, true}, {1, true}, {0, false}}},
      // Turned left the third would have the first one's line between it and
      // its own; the fourth turns left, clear of every line.
      {"never beyond another's line",
       {200, 400, 202, 398},
       {99, 99, 79, 79},
       {{0, true}, {1, true}, {1, true}, {1, false}}},
      {"both sides taken", {100, 110, 120}, {40, 40, 40}, {{0, true}, {1, true}, {2, true}}},
  };
  for (const Case& c : cases) {
    const std::vector<LabelPlace> got = placeMarkerLabels(c.at, c.widths, left, right, 0);
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].row, c.expected[i].row) << c.what << " label " << i;
      EXPECT_EQ(got[i].right, c.expected[i].right) << c.what << " label " << i;
    }
  }
  // Many labels on top of each other: every box within the plot, none
  // within 4 px of another on its row, quiet ones from their first row on.
  std::vector<double> at, widths;
  for (int i = 0; i < 12; ++i) {
    at.push_back(300 + 7.0 * (i % 5) + 3.0 * i);
    widths.push_back(30 + 10.0 * (i % 3));
  }
  const std::vector<LabelPlace> got = placeMarkerLabels(at, widths, left, right, 2);
  for (std::size_t i = 0; i < got.size(); ++i) {
    auto box = [&](std::size_t k) {
      return got[k].right ? std::pair{at[k] + 4, at[k] + 4 + widths[k]}
                          : std::pair{at[k] - 4 - widths[k], at[k] - 4};
    };
    EXPECT_GE(got[i].row, 2);
    EXPECT_GE(box(i).first, left);
    EXPECT_LE(box(i).second, right);
    for (std::size_t k = 0; k < i; ++k) {
      if (got[k].row != got[i].row) continue;
      EXPECT_TRUE(box(i).first >= box(k).second + 4 || box(k).first >= box(i).second + 4)
          << "labels " << k << " and " << i << " on row " << got[i].row;
    }
  }
}

// The drawing puts each marker's label where placeMarkerLabels says, the
// quiet ones on rows under the others', and the spans' labels under both.
TEST(RenderSvg, MarkerLabelsCloseTogetherReadApart) {
  Chart c = sample();
  c.markers = {{-1.2, "old cut at risk", 4},
               {-1.0, "deck old cut", 7},
               {-0.8, "new cut at risk", 4},
               {-0.6, "deck new cut", 7},
               {-0.9, "C: -0.90 m", 0, true}};
  const std::string svg = renderSvg(c);
  const std::regex kLabel(
      R"re(<text x="([-0-9.]+)" y="([-0-9.]+)"( text-anchor="end")?( class="quiet")? font-size="11"[^>]*>([^<]*)</text>)re");
  struct Box {
    double from, to, y;
    bool quiet;
    std::string label;
  };
  std::vector<Box> boxes;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kLabel); it != std::sregex_iterator();
       ++it) {
    const double x = std::stod((*it)[1]), w = 6.6 * static_cast<double>((*it)[5].length());
    boxes.push_back({(*it)[3].matched ? x - w : x, (*it)[3].matched ? x : x + w,
                     std::stod((*it)[2]), (*it)[4].matched, (*it)[5]});
  }
  ASSERT_EQ(boxes.size(), 5u) << svg;
  double lowestLoud = 0, highestQuiet = 1e9;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].quiet) {
      highestQuiet = std::min(highestQuiet, boxes[i].y);
    } else {
      lowestLoud = std::max(lowestLoud, boxes[i].y);
    }
    for (std::size_t k = 0; k < i; ++k)
      EXPECT_TRUE(boxes[i].y != boxes[k].y || boxes[i].from >= boxes[k].to ||
                  boxes[k].from >= boxes[i].to)
          << boxes[k].label << " and " << boxes[i].label;
  }
  EXPECT_GT(highestQuiet, lowestLoud);
  // The zones' labels sit under the lowest row of marker labels.
  const std::regex kZone(
      R"re(<text x="[-0-9.]+" y="([-0-9.]+)" text-anchor="middle" class="zone-label")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kZone); it != std::sregex_iterator();
       ++it)
    EXPECT_GT(std::stod((*it)[1]) - 11, highestQuiet) << svg;
}

}  // namespace
}  // namespace korva::plot
