#include "plot/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "plot/palette.h"
#include "plot/svg_text.h"
#include "plot/ticks.h"

namespace korva::plot {

namespace {

constexpr double kLeft = 66;      // room for the y tick labels and title
constexpr double kRight = 18;
constexpr double kTop = 30;       // room for the chart title
constexpr double kAxisRoom = 46;  // x tick labels and x axis title
constexpr double kLegendRow = 18;
constexpr double kCharWidth = 6.6;  // estimated width of one 11-12 px character
// The most points drawn per pixel column of the plot: a chart of the default
// width (636 columns) draws at most 2544 points of a line and 1272 dots of a
// series, however many the data hold.
constexpr std::size_t kLinePointsPerColumn = 4;
constexpr std::size_t kDotsPerColumn = 2;

// One end-to-end range of an axis, from the data or fixed.
struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return lo > hi; }
};

struct Scale {
  AxisTicks ticks;
  double lo = 0, hi = 1;  // ends of the axis as drawn
};

Scale scaleFor(const Axis& axis, const Range& data) {
  Scale s;
  double lo = axis.min.value_or(data.empty() ? 0 : data.lo);
  double hi = axis.max.value_or(data.empty() ? 1 : data.hi);
  if (hi < lo) std::swap(lo, hi);
  s.ticks = niceTicks(lo, hi);
  // A fixed end stays where it is; a free end goes out to its round tick.
  s.lo = axis.min ? lo : s.ticks.lo;
  s.hi = axis.max ? hi : s.ticks.hi;
  if (!(s.hi > s.lo)) {
    s.lo = s.ticks.lo;
    s.hi = s.ticks.hi;
  }
  return s;
}

bool within(const Scale& s, double v) {
  const double slack = 1e-9 * (s.hi - s.lo);
  return std::isfinite(v) && v >= s.lo - slack && v <= s.hi + slack;
}

std::string axisTitle(const Axis& a) {
  return a.unit.empty() ? a.title : a.title + " (" + a.unit + ")";
}

// Attributes of a stroke in line style `style`.
std::string strokeOf(int style, double widthFactor = 1.0) {
  const LineStyle ls = lineStyle(style);
  std::string s = " stroke=\"" + std::string(ls.colour) + "\" stroke-width=\"" +
                  svgNumber(ls.width * widthFactor) + "\"";
  if (!ls.dash.empty()) s += " stroke-dasharray=\"" + std::string(ls.dash) + "\"";
  return s;
}

// The id of shade `shadeIndex`'s pattern in the chart whose ids start with
// `prefix`.
std::string patternId(const std::string& prefix, int shadeIndex) {
  return prefix + "-hatch" + std::to_string(((shadeIndex % kShades) + kShades) % kShades);
}

// A span's fill: its pattern, the tint and the hatch over it.
std::string fillOf(const std::string& prefix, int shadeIndex) {
  return " fill=\"url(#" + patternId(prefix, shadeIndex) + ")\"";
}

// The pattern of a shade: a tile of its tint with the hatch drawn over it.
std::string patternOf(const std::string& prefix, int shadeIndex) {
  const Shade sh = shade(shadeIndex);
  // Thin and half strong, so that the lines of the data stay in front.
  const std::string ink =
      " stroke=\"" + std::string(sh.ink) + "\" stroke-width=\"0.8\" stroke-opacity=\"0.6\"";
  std::string tile = "<rect width=\"8\" height=\"8\" fill=\"" + std::string(sh.fill) +
                     "\" fill-opacity=\"" + svgNumber(sh.opacity) + "\"/>";
  // A line across the tile and one down it, the hatches' strokes.
  const std::string across = "<line x1=\"0\" y1=\"4\" x2=\"8\" y2=\"4\"" + ink + "/>";
  const std::string down = "<line x1=\"4\" y1=\"0\" x2=\"4\" y2=\"8\"" + ink + "/>";
  std::string angle = "0";
  switch (sh.hatch) {
    case Hatch::Rising:
      angle = "-45";
      tile += across;
      break;
    case Hatch::Falling:
      angle = "45";
      tile += across;
      break;
    case Hatch::Cross:
      angle = "45";
      tile += across + down;
      break;
    case Hatch::Dots:
      tile += "<circle cx=\"4\" cy=\"4\" r=\"1.2\" fill=\"" + std::string(sh.ink) + "\"/>";
      break;
    case Hatch::Level:
      tile += across;
      break;
    case Hatch::Upright:
      angle = "90";
      tile += across;
      break;
    case Hatch::Grid:
      tile += across + down;
      break;
    case Hatch::Rings:
      tile += "<circle cx=\"4\" cy=\"4\" r=\"2\" fill=\"none\"" + ink + "/>";
      break;
  }
  return "<pattern id=\"" + patternId(prefix, shadeIndex) +
         "\" class=\"hatch\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\"" +
         (angle == "0" ? std::string() : " patternTransform=\"rotate(" + angle + ")\"") + ">" +
         tile + "</pattern>\n";
}

// The prefix of a chart's pattern ids: its own, or one made from its title
// (FNV-1a), so that two charts of one page do not share an id.
std::string idPrefix(const Chart& c) {
  if (!c.id.empty()) return c.id;
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : c.title) h = (h ^ ch) * 1099511628211ull;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "chart-";
  for (int i = 0; i < 8; ++i) s += kHex[(h >> (4 * i)) & 0xf];
  return s;
}

// A text drawn over lines: a white outline keeps it readable.
std::string text(double x, double y, std::string_view anchor, std::string_view body,
                 std::string_view extra = "") {
  std::string s = "<text x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\"";
  if (anchor != "start") s += " text-anchor=\"" + std::string(anchor) + "\"";
  s += std::string(extra) + ">" + escapeXml(body) + "</text>\n";
  return s;
}

std::string haloText(double x, double y, std::string_view anchor, std::string_view body) {
  return text(x, y, anchor, body,
              " font-size=\"11\" stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\"");
}

std::string line(double x1, double y1, double x2, double y2, const std::string& attrs) {
  return "<line x1=\"" + svgNumber(x1) + "\" y1=\"" + svgNumber(y1) + "\" x2=\"" + svgNumber(x2) +
         "\" y2=\"" + svgNumber(y2) + "\"" + attrs + "/>\n";
}

std::string rect(double x, double y, double w, double h, const std::string& attrs) {
  return "<rect x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" width=\"" + svgNumber(w) +
         "\" height=\"" + svgNumber(h) + "\"" + attrs + "/>\n";
}

double textWidth(std::string_view s) { return kCharWidth * static_cast<double>(s.size()); }

// A dot of line style `style`'s colour, with a white rim that keeps it
// apart from the lines it sits on.
// An open dot is a ring of that colour around a white centre, larger, so
// that it reads over a line of the same colour. A filled dot's radius grows
// with its series' weight.
std::string dot(double x, double y, int style, bool open = false, double weight = 1) {
  const std::string colour(lineStyle(style).colour);
  return "<circle cx=\"" + svgNumber(x) + "\" cy=\"" + svgNumber(y) + "\" r=\"" +
         (open ? "4.5\" fill=\"#ffffff\" stroke=\"" + colour + "\" stroke-width=\"1.8\"/>\n"
               : svgNumber(3.2 * weight) + "\" fill=\"" + colour +
                     "\" stroke=\"#ffffff\" stroke-width=\"1\"/>\n");
}

// The points of a series drawn as dots, at the plot positions the callers
// give.
template <class PX, class PY>
std::string dots(const Series& s, const std::vector<std::size_t>& drawn, PX px, PY py) {
  std::string out = s.open ? "<g class=\"series dots open\">\n" : "<g class=\"series dots\">\n";
  for (std::size_t i : drawn) out += dot(px(i), py(i), s.style, s.open, s.weight);
  return out + "</g>\n";
}

// The points of a series that are drawn, as runs of indices: each run of a
// line one polyline, the dots one run. A series of more finite points than
// kLinePointsPerColumn (dots: kDotsPerColumn) per pixel column of the plot
// is thinned to that: a line along the x axis keeps, of the points that
// fall in one column one after the other, the first, the lowest, the
// highest and the last, in their order, so that every peak and step stays
// where it is drawn; the dots keep the lowest and the highest of each
// column. A non-finite value breaks the line, once thinned after the
// column it falls in. `column(i)` is the pixel column of point i, 0 to
// `columns` - 1.
template <class Column>
std::vector<std::vector<std::size_t>> drawnRuns(const Series& s, Column column, int columns) {
  const std::size_t n = std::min(s.x.size(), s.y.size());
  auto finite = [&](std::size_t i) { return std::isfinite(s.x[i]) && std::isfinite(s.y[i]); };
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += finite(i) ? 1 : 0;
  const std::size_t perColumn = s.dots ? kDotsPerColumn : kLinePointsPerColumn;
  const bool thinned = count > perColumn * static_cast<std::size_t>(columns);
  std::vector<std::vector<std::size_t>> runs(1);
  auto breakLine = [&] {
    if (!runs.back().empty()) runs.emplace_back();
  };
  if (!thinned) {
    for (std::size_t i = 0; i < n; ++i) {
      if (finite(i)) {
        runs.back().push_back(i);
      } else if (!s.dots) {
        breakLine();
      }
    }
  } else if (s.dots) {
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> low(static_cast<std::size_t>(columns), kNone), high = low;
    for (std::size_t i = 0; i < n; ++i) {
      if (!finite(i)) continue;
      const auto c = static_cast<std::size_t>(column(i));
      if (low[c] == kNone || s.y[i] < s.y[low[c]]) low[c] = i;
      if (high[c] == kNone || s.y[i] > s.y[high[c]]) high[c] = i;
    }
    for (std::size_t c = 0; c < low.size(); ++c) {
      if (low[c] == kNone) continue;
      runs.back().push_back(std::min(low[c], high[c]));
      if (high[c] != low[c]) runs.back().push_back(std::max(low[c], high[c]));
    }
  } else {
    int at = -1;               // the column of the points held
    std::size_t keep[4] = {};  // first, lowest, highest, last
    bool held = false, broken = false;
    auto put = [&] {
      if (held) {
        std::sort(keep, keep + 4);
        for (std::size_t i : keep) {
          if (runs.back().empty() || runs.back().back() != i) runs.back().push_back(i);
        }
      }
      if (broken) breakLine();
      held = broken = false;
    };
    for (std::size_t i = 0; i < n; ++i) {
      if (!finite(i)) {
        broken = true;
        continue;
      }
      if (const int c = column(i); c != at) {
        put();
        at = c;
      }
      if (!held) {
        keep[0] = keep[1] = keep[2] = i;
        held = true;
      } else {
        if (s.y[i] < s.y[keep[1]]) keep[1] = i;
        if (s.y[i] > s.y[keep[2]]) keep[2] = i;
      }
      keep[3] = i;
    }
    put();
  }
  if (runs.back().empty()) runs.pop_back();
  return runs;
}

// Whether a line through `points` (plot positions; one point a dot) passes
// through the box from (x0, y0) to (x1, y1), with the dot's radius around it.
bool crossesBox(const std::vector<std::vector<std::pair<double, double>>>& lines, double x0,
                double y0, double x1, double y1) {
  constexpr double kRoom = 3;
  for (const auto& points : lines) {
    if (points.size() == 1) {
      const auto [x, y] = points[0];
      if (x >= x0 - kRoom && x <= x1 + kRoom && y >= y0 - kRoom && y <= y1 + kRoom) return true;
      continue;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
      // Plain copies, not structured bindings, as the lambda below takes them.
      double ax = points[i - 1].first, ay = points[i - 1].second;
      double bx = points[i].first, by = points[i].second;
      if (ax > bx) std::swap(ax, bx), std::swap(ay, by);
      const double lo = std::max(ax, x0), hi = std::min(bx, x1);
      if (lo > hi) continue;
      // The segment's heights over the part of it within the box's columns.
      auto at = [&](double x) { return bx > ax ? ay + (by - ay) * (x - ax) / (bx - ax) : ay; };
      const double ylo = std::min({at(lo), at(hi), bx > ax ? at(lo) : std::min(ay, by)});
      const double yhi = std::max({at(lo), at(hi), bx > ax ? at(hi) : std::max(ay, by)});
      if (yhi >= y0 - kRoom && ylo <= y1 + kRoom) return true;
    }
  }
  return false;
}

struct LegendEntry {
  enum Kind { Stroke, Swatch, Dot, OpenDot } kind;
  int style;
  std::string label;
  double weight = 1;
};

// The room from a marker's line to its label, and the least gap between two
// labels on one row (px).
constexpr double kLabelOffset = 4;
constexpr double kLabelGap = 4;
constexpr double kLabelRow = 14;  // from one row of marker labels to the next

}  // namespace

std::vector<LabelPlace> placeMarkerLabels(const std::vector<double>& at,
                                          const std::vector<double>& widths, double left,
                                          double right, int firstRow) {
  struct Box {
    int row;
    double from, to;
  };
  std::vector<Box> boxes;
  std::vector<LabelPlace> places;
  auto boxOf = [&](std::size_t i, const LabelPlace& p) {
    return p.right ? Box{p.row, at[i] + kLabelOffset, at[i] + kLabelOffset + widths[i]}
                   : Box{p.row, at[i] - kLabelOffset - widths[i], at[i] - kLabelOffset};
  };
  auto clear = [&](const Box& b) {
    for (const Box& o : boxes)
      if (o.row == b.row && b.from < o.to + kLabelGap && o.from < b.to + kLabelGap) return false;
    return true;
  };
  // Whether another marker's line stands between label i's line and the far
  // end of its box.
  auto crossesLine = [&](std::size_t i, const Box& b) {
    const double from = std::min(b.from, at[i]) - 1, to = std::max(b.to, at[i]) + 1;
    for (std::size_t j = 0; j < at.size(); ++j)
      if (j != i && at[j] >= from && at[j] <= to) return true;
    return false;
  };
  for (std::size_t i = 0; i < at.size() && i < widths.size(); ++i) {
    const bool fitsRight = at[i] + kLabelOffset + widths[i] <= right;
    const bool fitsLeft = at[i] - kLabelOffset - widths[i] >= left;
    const int preferred = firstRow + static_cast<int>(i % 2);
    // The preferred row, then every row from the first on.
    auto tryRow = [&](int row, LabelPlace* p) {
      for (const bool side : {fitsRight, !fitsRight}) {
        if (side != fitsRight && !(fitsRight && fitsLeft)) continue;
        // A label turned to the other side never has another marker's line
        // between it and its own, where it would read as that marker's.
        if (side != fitsRight && crossesLine(i, boxOf(i, {row, side}))) continue;
        if (clear(boxOf(i, {row, side}))) {
          *p = {row, side};
          return true;
        }
      }
      return false;
    };
    LabelPlace chosen{preferred, fitsRight};
    if (!tryRow(preferred, &chosen)) {
      for (int row = firstRow;; ++row)
        if (row != preferred && tryRow(row, &chosen)) break;
    }
    boxes.push_back(boxOf(i, chosen));
    places.push_back(chosen);
  }
  return places;
}

std::string renderSvg(const Chart& c) {
  // Ranges of both axes from everything the chart shows.
  Range xr, yr;
  for (const Series& s : c.series) {
    for (double v : s.x) xr.add(v);
    for (double v : s.y) yr.add(v);
  }
  for (const Level& l : c.levels) yr.add(l.value);
  for (const Marker& m : c.markers) xr.add(m.value);
  for (const Band& b : c.xBands) xr.add(b.from), xr.add(b.to);
  for (const Band& b : c.yBands) yr.add(b.from), yr.add(b.to);
  const Scale xs = scaleFor(c.x, xr);
  const Scale ys = scaleFor(c.y, yr);

  const double plotW = c.width - kLeft - kRight;
  const double plotH = c.plotHeight;
  const double bottom = kTop + plotH;
  auto px = [&](double v) { return kLeft + (v - xs.lo) / (xs.hi - xs.lo) * plotW; };
  auto py = [&](double v) { return bottom - (v - ys.lo) / (ys.hi - ys.lo) * plotH; };
  auto clampX = [&](double v) { return std::clamp(v, xs.lo, xs.hi); };
  auto clampY = [&](double v) { return std::clamp(v, ys.lo, ys.hi); };

  // The legend, laid out in rows under the x axis title.
  std::vector<LegendEntry> legend;
  for (const Band& b : c.xBands)
    if (!b.label.empty()) legend.push_back({LegendEntry::Swatch, b.shade, b.label});
  for (const Band& b : c.yBands)
    if (!b.label.empty()) legend.push_back({LegendEntry::Swatch, b.shade, b.label});
  for (const Series& s : c.series)
    legend.push_back(
        {s.dots ? (s.open ? LegendEntry::OpenDot : LegendEntry::Dot) : LegendEntry::Stroke, s.style,
         s.label, s.weight});
  for (const Level& l : c.levels)
    legend.push_back({LegendEntry::Stroke, l.style,
                      within(ys, l.value) ? l.label : l.label + " (off the plot)"});
  for (const Marker& m : c.markers)
    if (!m.quiet && c.markersInLegend)
      legend.push_back({LegendEntry::Stroke, m.style,
                        within(xs, m.value) ? m.label : m.label + " (off the plot)"});
  struct Placed {
    double x, y;
  };
  std::vector<Placed> places;
  double lx = kLeft, ly = bottom + kAxisRoom + 12;
  for (const LegendEntry& e : legend) {
    const double w = 34 + textWidth(e.label) + 16;
    if (lx > kLeft && lx + w > c.width - kRight) {
      lx = kLeft;
      ly += kLegendRow;
    }
    places.push_back({lx, ly});
    lx += w;
  }
  const double height = (legend.empty() ? bottom + kAxisRoom : ly + 8) + 4;

  std::string svg;
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" role=\"img\" viewBox=\"0 0 " +
         svgNumber(c.width) + " " + svgNumber(height) + "\" width=\"" + svgNumber(c.width) +
         "\" height=\"" + svgNumber(height) +
         "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\" font-size=\"12\">\n";
  svg += "<title>" + escapeXml(c.title) + "</title>\n";
  // The patterns of the spans, inside the drawing itself: nothing of it
  // stands elsewhere on the page.
  const std::string prefix = idPrefix(c);
  {
    std::vector<bool> used(kShades, false);
    for (const std::vector<Band>* bands : {&c.xBands, &c.yBands})
      for (const Band& b : *bands)
        used[static_cast<std::size_t>(((b.shade % kShades) + kShades) % kShades)] = true;
    std::string defs;
    for (int k = 0; k < kShades; ++k)
      if (used[static_cast<std::size_t>(k)]) defs += patternOf(prefix, k);
    if (!defs.empty()) svg += "<defs>\n" + defs + "</defs>\n";
  }
  svg += rect(0, 0, c.width, height, " fill=\"#ffffff\"");

  // Shaded spans first, under everything else.
  for (const Band& b : c.xBands) {
    const double a = px(clampX(std::min(b.from, b.to))), z = px(clampX(std::max(b.from, b.to)));
    if (!(z - a > 0)) continue;
    svg += rect(a, kTop, z - a, plotH, " class=\"zone\"" + fillOf(prefix, b.shade));
  }
  for (const Band& b : c.yBands) {
    const double top = py(clampY(std::max(b.from, b.to)));
    const double low = py(clampY(std::min(b.from, b.to)));
    if (!(low - top > 0)) {
      if (within(ys, b.from)) svg += line(kLeft, top, kLeft + plotW, top, strokeOf(3) + " stroke-opacity=\"0.5\"");
      continue;
    }
    const Shade sh = shade(b.shade);
    svg += rect(kLeft, top, plotW, low - top, " class=\"zone\"" + fillOf(prefix, b.shade));
    // The edges of a range stay visible in print where the tint does not.
    const std::string edge = " stroke=\"" + std::string(sh.fill) + "\" stroke-width=\"1\"";
    svg += line(kLeft, top, kLeft + plotW, top, edge);
    svg += line(kLeft, low, kLeft + plotW, low, edge);
  }

  // Grid and ticks.
  std::string grid, ticks;
  for (double v : xs.ticks.values) {
    if (!within(xs, v)) continue;
    const double x = px(v);
    grid += line(x, kTop, x, bottom, " stroke=\"#d9d9d9\" stroke-width=\"1\"");
    ticks += line(x, bottom, x, bottom + 5, " stroke=\"#333333\" stroke-width=\"1\"");
    ticks += text(x, bottom + 18, "middle", tickLabel(v, xs.ticks.decimals));
  }
  for (double v : ys.ticks.values) {
    if (!within(ys, v)) continue;
    const double y = py(v);
    grid += line(kLeft, y, kLeft + plotW, y, " stroke=\"#d9d9d9\" stroke-width=\"1\"");
    ticks += line(kLeft - 5, y, kLeft, y, " stroke=\"#333333\" stroke-width=\"1\"");
    ticks += text(kLeft - 8, y + 4, "end", tickLabel(v, ys.ticks.decimals));
  }
  svg += "<g class=\"grid\">\n" + grid + "</g>\n";

  // Lines of the data, held at the edge of fixed axis ends.
  const int columns = std::max(1, static_cast<int>(std::ceil(plotW)));
  // Every drawn line and dot in plot positions, so that a label can keep off them.
  std::vector<std::vector<std::pair<double, double>>> drawn;
  for (const Series& s : c.series) {
    const auto column = [&](std::size_t i) {
      const double at = std::floor(px(clampX(s.x[i])) - kLeft);
      return static_cast<int>(std::clamp(at, 0.0, static_cast<double>(columns - 1)));
    };
    const std::vector<std::vector<std::size_t>> runs = drawnRuns(s, column, columns);
    for (const std::vector<std::size_t>& run : runs) {
      std::vector<std::pair<double, double>>& at = drawn.emplace_back();
      for (std::size_t i : run) at.emplace_back(px(clampX(s.x[i])), py(clampY(s.y[i])));
      if (s.dots) {  // each dot a line of its own
        drawn.pop_back();
        for (std::size_t i : run) drawn.push_back({{px(clampX(s.x[i])), py(clampY(s.y[i]))}});
      }
    }
    if (s.dots) {
      svg += dots(
          s, runs.empty() ? std::vector<std::size_t>{} : runs.front(),
          [&](std::size_t i) { return px(clampX(s.x[i])); },
          [&](std::size_t i) { return py(clampY(s.y[i])); });
      continue;
    }
    svg += "<g class=\"series\" fill=\"none\" stroke-linejoin=\"round\"" +
           strokeOf(s.style, s.weight) + ">\n";
    for (const std::vector<std::size_t>& run : runs) {
      std::string points;
      for (std::size_t i : run) {
        if (!points.empty()) points += ' ';
        points += svgNumber(px(clampX(s.x[i]))) + "," + svgNumber(py(clampY(s.y[i])));
      }
      svg += "<polyline points=\"" + points + "\"/>\n";
    }
    svg += "</g>\n";
  }

  // Levels and markers with their labels.
  for (const Level& l : c.levels) {
    if (!within(ys, l.value)) continue;
    const double y = py(l.value);
    svg += line(kLeft, y, kLeft + plotW, y, " class=\"level\"" + strokeOf(l.style, 0.8));
    drawn.push_back({{kLeft, y}, {kLeft + plotW, y}});
  }
  // The rows of the markers' labels: the others' first, the quiet ones' on
  // rows of their own under them (from the third row on).
  std::vector<LabelPlace> labelPlaces(c.markers.size());
  int labelRows = 4;  // the rows kept for marker labels above the spans' labels
  {
    std::vector<std::size_t> which[2];
    std::vector<double> at[2], widths[2];
    for (std::size_t i = 0; i < c.markers.size(); ++i) {
      const Marker& m = c.markers[i];
      if (!within(xs, m.value) || m.label.empty()) continue;
      which[m.quiet].push_back(i);
      at[m.quiet].push_back(px(m.value));
      widths[m.quiet].push_back(textWidth(m.label));
    }
    int firstQuiet = 2;
    for (int quiet = 0; quiet < 2; ++quiet) {
      const std::vector<LabelPlace> placed =
          placeMarkerLabels(at[quiet], widths[quiet], kLeft, kLeft + plotW, quiet ? firstQuiet : 0);
      for (std::size_t k = 0; k < placed.size(); ++k) {
        labelPlaces[which[quiet][k]] = placed[k];
        firstQuiet = std::max(firstQuiet, placed[k].row + 1);
        labelRows = std::max(labelRows, placed[k].row + 1);
      }
    }
  }
  // The labels of the spans along x: on the first row from the top, under
  // the markers' labels, where the label's box crosses no drawn line.
  for (const Band& b : c.xBands) {
    const double a = px(clampX(std::min(b.from, b.to))), z = px(clampX(std::max(b.from, b.to)));
    const double w = textWidth(b.label) + 6;
    if (b.label.empty() || !(z - a > w + 2)) continue;
    const double mid = (a + z) / 2;
    for (double y = kTop + 16 + kLabelRow * labelRows; y <= bottom - 6; y += 14) {
      if (crossesBox(drawn, mid - w / 2, y - 11, mid + w / 2, y + 3)) continue;
      svg += text(mid, y, "middle", b.label,
                  " class=\"zone-label\" font-size=\"11\" fill=\"#222222\"");
      break;
    }
  }
  for (std::size_t i = 0; i < c.markers.size(); ++i) {
    const Marker& m = c.markers[i];
    if (!within(xs, m.value)) continue;
    const double x = px(m.value);
    svg += line(x, kTop, x, bottom,
                m.quiet ? " class=\"marker quiet\" stroke=\"#666666\" stroke-width=\"1\" "
                          "stroke-dasharray=\"3 3\""
                        : " class=\"marker\"" + strokeOf(m.style, 0.8));
    if (m.label.empty()) continue;
    const LabelPlace p = labelPlaces[i];
    const double y = kTop + 13 + kLabelRow * p.row;
    const double lx = p.right ? x + kLabelOffset : x - kLabelOffset;
    svg += m.quiet ? text(lx, y, p.right ? "start" : "end", m.label,
                          " class=\"quiet\" font-size=\"11\" fill=\"#444444\" stroke=\"#ffffff\" "
                          "stroke-width=\"3\" paint-order=\"stroke\"")
                   : haloText(lx, y, p.right ? "start" : "end", m.label);
  }

  // Frame, tick labels, titles.
  svg += rect(kLeft, kTop, plotW, plotH, " fill=\"none\" stroke=\"#333333\" stroke-width=\"1\"");
  svg += ticks;
  svg += text(kLeft + plotW / 2, bottom + 36, "middle", axisTitle(c.x));
  svg += text(16, kTop + plotH / 2, "middle", axisTitle(c.y),
              " transform=\"rotate(-90 16 " + svgNumber(kTop + plotH / 2) + ")\"");
  svg += text(kLeft, 19, "start", c.title, " font-size=\"14\" font-weight=\"bold\"");

  // Legend.
  if (!legend.empty()) {
    svg += "<g class=\"legend\" font-size=\"11\">\n";
    for (std::size_t i = 0; i < legend.size(); ++i) {
      const LegendEntry& e = legend[i];
      const Placed p = places[i];
      if (e.kind == LegendEntry::Swatch)
        svg += rect(p.x, p.y - 9, 28, 11,
                    fillOf(prefix, e.style) + " stroke=\"#777777\" stroke-width=\"0.5\"");
      else if (e.kind == LegendEntry::Dot || e.kind == LegendEntry::OpenDot)
        svg += dot(p.x + 14, p.y - 4, e.style, e.kind == LegendEntry::OpenDot, e.weight);
      else
        svg += line(p.x, p.y - 4, p.x + 28, p.y - 4, strokeOf(e.style, e.weight));
      svg += text(p.x + 34, p.y, "start", e.label);
    }
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace korva::plot
