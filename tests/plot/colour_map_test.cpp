// The contours of a colour map where they belong: on a map whose value grows
// along one quantity alone, every contour runs straight across the other,
// one line for each level inside the values.
#include "plot/colour_map.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace korva::plot {
namespace {

struct Segment {
  double x0, y0, x1, y1;
};

// The segments ("Mx yLx y") of the contour paths, each path taken once
// (every contour is drawn twice, dark under light).
std::vector<Segment> contourSegments(const std::string& svg) {
  const std::size_t from = svg.find("<g class=\"contours\"");
  const std::size_t to = svg.find("</g>", from);
  const std::string group = svg.substr(from, to - from);
  std::vector<Segment> segments;
  std::set<std::string> seen;
  const std::regex path("<path d=\"([^\"]*)\"");
  const std::regex segment("M([-0-9.]+) ([-0-9.]+)L([-0-9.]+) ([-0-9.]+)");
  for (std::sregex_iterator p(group.begin(), group.end(), path), end; p != end; ++p) {
    const std::string d = (*p)[1];
    if (!seen.insert(d).second) continue;
    for (std::sregex_iterator s(d.begin(), d.end(), segment); s != end; ++s) {
      segments.push_back(
          {std::stod((*s)[1]), std::stod((*s)[2]), std::stod((*s)[3]), std::stod((*s)[4])});
    }
  }
  return segments;
}

ColourMap threeByThree(bool alongX) {
  ColourMap m;
  m.xs = {0, 1, 2};
  m.ys = {10, 20, 30};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) m.values.push_back(alongX ? m.xs[i] : m.ys[j]);
  }
  return m;
}

// Along x the contours are vertical lines, along y horizontal ones; either
// way one line for each level strictly inside 0 to 2 on the round scale
// (0.5, 1 and 1.5).
TEST(ColourMap, ContoursRunAcrossTheQuantityTheValueDoesNotFollow) {
  for (const bool alongX : {true, false}) {
    SCOPED_TRACE(alongX ? "value along x" : "value along y");
    const std::vector<Segment> segments = contourSegments(renderSvg(threeByThree(alongX)));
    ASSERT_FALSE(segments.empty());
    std::set<double> across;  // where each line crosses the quantity the value follows
    for (const Segment& s : segments) {
      const double from = alongX ? s.x0 : s.y0, to = alongX ? s.x1 : s.y1;
      const double alongFrom = alongX ? s.y0 : s.x0, alongTo = alongX ? s.y1 : s.x1;
      EXPECT_DOUBLE_EQ(from, to);
      EXPECT_NE(alongFrom, alongTo);
      across.insert(from);
    }
    EXPECT_EQ(across.size(), 3u);
  }
}

// The scale runs from its darkest colour at 0 to its lightest at 1 and grows
// lighter (in relative luminance) with every step between.
TEST(ColourMap, ScaleGrowsLighterFromItsDarkEndToItsLightEnd) {
  EXPECT_EQ(scaleColour(0), "#440154");
  EXPECT_EQ(scaleColour(1), "#fde725");
  EXPECT_EQ(scaleColour(-3), scaleColour(0));
  EXPECT_EQ(scaleColour(7), scaleColour(1));
  auto luminance = [](const std::string& hex) {
    const auto channel = [&](int at) { return std::stoi(hex.substr(at, 2), nullptr, 16); };
    return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
  };
  double before = -1;
  for (int k = 0; k <= 16; ++k) {
    const double now = luminance(scaleColour(k / 16.0));
    EXPECT_GT(now, before) << k;
    before = now;
  }
}

}  // namespace
}  // namespace korva::plot
