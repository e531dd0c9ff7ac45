/*
 * Draws a grid of values as an SVG heat map with contour lines, axes, a colour scale and, where
 * needed, a legend. renderSvg first sorts both coordinate lists through cellsOf, then reads values
 * by sorted position and maps data units to pixels with two local functions, so cells, hatching,
 * contours and ticks share one geometry. One set of round levels sets the ends of the colour
 * scale, the contour heights and the scale's labels, which keeps the three in agreement. The
 * string is built in paint order: whatever is appended later covers what came before.
 */
#include "plot/colour_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "plot/svg_text.h"
#include "plot/ticks.h"

namespace korva::plot {

namespace {

// Margins around the plot area in px; the plot gets what they leave, so a drawing 720 wide has 720
// - 66 - 96 = 558 for its cells. The offsets of titles and labels in renderSvg are chosen to fit
// these margins and must change with them.
constexpr double kLeft = 66;
constexpr double kTop = 30;
constexpr double kBarRoom = 96;  // colour scale and its labels
constexpr double kAxisRoom = 46;

// Anchors of the colour scale, dark to light.
constexpr std::array<std::array<int, 3>, 9> kAnchors = {{{68, 1, 84},
                                                         {71, 45, 123},
                                                         {59, 82, 139},
                                                         {44, 114, 142},
                                                         {33, 145, 140},
                                                         {40, 174, 128},
                                                         {94, 201, 98},
                                                         {173, 220, 48},
                                                         {253, 231, 37}}};

// `body` is escaped here, but `extra` goes into the tag as it is: it must be well-formed
// attributes starting with a space.
std::string text(double x, double y, const char* anchor, const std::string& body,
                 const std::string& extra = "") {
  std::string s = "<text x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\"";
  // "start" is SVG's default anchor, so it is left out.
  if (std::string(anchor) != "start") s += " text-anchor=\"" + std::string(anchor) + "\"";
  return s + extra + ">" + escapeXml(body) + "</text>\n";
}

std::string rect(double x, double y, double w, double h, const std::string& attrs) {
  return "<rect x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" width=\"" + svgNumber(w) +
         "\" height=\"" + svgNumber(h) + "\"" + attrs + "/>\n";
}

// Lines at 45 degrees across the box (x, y, w, h), one every kHatchStep px,
// each ending on the box's edges: one <path class="hatch">.
std::string hatchedCell(double x, double y, double w, double h) {
  constexpr double kHatchStep = 5;
  std::string d;
  // For a box 28 by 11, c runs 5, 10, ... 35. At c = 15 the line goes from (15, 0) on the top edge
  // to (4, 11) on the bottom; at c = 30 it starts on the right edge, at (28, 2), and ends at (19,
  // 11). Stopping below w + h leaves out the line that would shrink to a point in the far corner.
  for (double c = kHatchStep; c < w + h; c += kHatchStep) {
    // The line u + v = c in the box's own coordinates, from its top or right
    // edge to its left or bottom edge.
    const double u0 = std::min(c, w), v0 = c - u0;
    const double v1 = std::min(c, h), u1 = c - v1;
    d.append("M").append(svgNumber(x + u0)).append(" ").append(svgNumber(y + v0));
    d.append("L").append(svgNumber(x + u1)).append(" ").append(svgNumber(y + v1));
  }
  return "<path class=\"hatch\" d=\"" + d + "\"/>\n";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& attrs) {
  return "<line x1=\"" + svgNumber(x1) + "\" y1=\"" + svgNumber(y1) + "\" x2=\"" + svgNumber(x2) +
         "\" y2=\"" + svgNumber(y2) + "\"" + attrs + "/>\n";
}

std::string axisTitle(const Axis& a) {
  return a.unit.empty() ? a.title : a.title + " (" + a.unit + ")";
}

// The order of the coordinates, and the edges of the cell of each point
// (half-way to its neighbours; the end cells as wide as the next one).
struct Cells {
  // order[p] is the index in the input of the p-th smallest coordinate; it leads from a sorted
  // position back to the caller's values.
  std::vector<std::size_t> order;
  std::vector<double> lo, hi;  // by position in `order`
  // The outer edges of the first and last cell, not the outermost coordinates; an empty list keeps
  // 0 to 1 so that the span is never zero there.
  double min = 0, max = 1;
};

// Coordinates {10, 0, 4} give the order {1, 2, 0} and the cells -2 to 2, 2 to 7 and 7 to 13: inner
// edges are midpoints, and each end cell reaches as far outwards as inwards.
Cells cellsOf(const std::vector<double>& c) {
  Cells k;
  k.order.resize(c.size());
  std::iota(k.order.begin(), k.order.end(), 0);
  std::stable_sort(k.order.begin(), k.order.end(), [&](auto a, auto b) { return c[a] < c[b]; });
  const std::size_t n = c.size();
  k.lo.resize(n);
  k.hi.resize(n);
  for (std::size_t p = 0; p < n; ++p) {
    const double v = c[k.order[p]];
    // NAN stands for "no neighbour" and fails the isfinite tests below.
    const double prev = p > 0 ? c[k.order[p - 1]] : NAN;
    const double next = p + 1 < n ? c[k.order[p + 1]] : NAN;
    // Kept for a lone coordinate: 3 gets the cell 2.5 to 3.5.
    double half = 0.5;
    if (std::isfinite(next)) half = (next - v) / 2;
    else if (std::isfinite(prev)) half = (v - prev) / 2;
    // Equal neighbours give a half of 0, which would leave a cell without width; 0.5 or 5% of the
    // value takes its place, so two coordinates of 20 use 1.
    if (!(half > 0)) half = std::max(0.5, std::fabs(v) * 0.05);
    k.lo[p] = std::isfinite(prev) && v > prev ? (prev + v) / 2 : v - half;
    k.hi[p] = std::isfinite(next) && next > v ? (v + next) / 2 : v + half;
  }
  k.min = n ? k.lo.front() : 0;
  k.max = n ? k.hi.back() : 1;
  return k;
}

// The label of a contour at (x, y): its level in the scale's figures, on a
// white halo so that it reads on every colour of the cells.
std::string contourLabel(double x, double y, const std::string& level) {
  // The baseline is 4 px below y to centre the figures on the point. With paint-order="stroke" the
  // halo is painted before the fill; in the default order it would cover the glyphs.
  return text(x, y + 4, "middle", level,
              " class=\"contour-label\" font-size=\"11\" stroke=\"#ffffff\" stroke-width=\"3\" "
              "paint-order=\"stroke\" fill=\"#000000\"");
}

}  // namespace

// Maps a fraction of the scale to "#rrggbb" by linear interpolation between neighbouring anchors.
// For 0.3, f becomes 2.4, so the colour lies 0.4 of the way from anchor 2 to anchor 3: (53, 95,
// 140), "#355f8c". Fractions outside 0 to 1 take the nearest end, non-finite ones the dark end.
std::string scaleColour(double f) {
  if (!std::isfinite(f)) f = 0;
  f = std::clamp(f, 0.0, 1.0) * (kAnchors.size() - 1);
  // The cap at the last but one anchor keeps i + 1 inside the array: f = 1 gives 8, hence i = 7
  // and t = 1, the last anchor exactly.
  const std::size_t i = std::min(static_cast<std::size_t>(f), kAnchors.size() - 2);
  const double t = f - static_cast<double>(i);
  // Exactly seven characters and the terminator; the anchors lie within 0 to 255, so each channel
  // takes two digits.
  char buf[8];
  int rgb[3];
  for (int k = 0; k < 3; ++k) {
    rgb[k] = static_cast<int>(std::lround(kAnchors[i][k] + t * (kAnchors[i + 1][k] - kAnchors[i][k])));
  }
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return buf;
}

std::string renderSvg(const ColourMap& m) {
  const std::size_t nx = m.xs.size(), ny = m.ys.size();
  const Cells cx = cellsOf(m.xs), cy = cellsOf(m.ys);
  auto valueAt = [&](std::size_t px, std::size_t py) {
    // Values are stored x by x, ny to each x, in the order of the input; both positions go back
    // through `order` first. An index beyond the list counts as a missing value, or below as
    // unmarked.
    const std::size_t at = cx.order[px] * ny + cy.order[py];
    return at < m.values.size() ? m.values[at] : NAN;
  };
  auto markedAt = [&](std::size_t px, std::size_t py) {
    const std::size_t at = cx.order[px] * ny + cy.order[py];
    return at < m.marked.size() && m.marked[at];
  };
  double vmin = INFINITY, vmax = -INFINITY;
  bool missing = false;
  const bool anyMarked = std::find(m.marked.begin(), m.marked.end(), true) != m.marked.end();
  for (std::size_t i = 0; i < nx * ny; ++i) {
    const double v = i < m.values.size() ? m.values[i] : NAN;
    if (std::isfinite(v)) {
      vmin = std::min(vmin, v);
      vmax = std::max(vmax, v);
    } else {
      missing = true;
    }
  }
  // True only when no value was finite: the bounds are still at their infinities, and the scale
  // falls back to 0 to 1.
  if (!(vmin <= vmax)) vmin = 0, vmax = 1;
  const AxisTicks levels = niceTicks(vmin, vmax, 6);
  // Colours run between the ends given by niceTicks rather than between vmin and vmax, so that the
  // scale's labels and the cells use the same mapping.
  const double slo = levels.lo, shi = levels.hi;
  auto fraction = [&](double v) { return shi > slo ? (v - slo) / (shi - slo) : 0.5; };

  const double plotW = m.width - kLeft - kBarRoom;
  const double plotH = m.plotHeight;
  const double bottom = kTop + plotH;
  auto px = [&](double v) { return kLeft + (v - cx.min) / (cx.max - cx.min) * plotW; };
  // SVG's y grows downwards, so values are measured up from the bottom edge; a cell's `hi` is
  // therefore its top in pixels.
  auto py = [&](double v) { return bottom - (v - cy.min) / (cy.max - cy.min) * plotH; };
  // The extra 22 px hold the legend row, which is written under the same condition further down.
  const double height = bottom + kAxisRoom + (missing || anyMarked ? 22 : 4);

  std::string svg;
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart colour-map\" role=\"img\" "
         "viewBox=\"0 0 " + svgNumber(m.width) + " " + svgNumber(height) + "\" width=\"" +
         svgNumber(m.width) + "\" height=\"" + svgNumber(height) +
         "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\" font-size=\"12\">\n";
  svg += "<title>" + escapeXml(m.title) + "</title>\n";
  svg += rect(0, 0, m.width, height, " fill=\"#ffffff\"");

  // The cells.
  svg += "<g class=\"cells\" shape-rendering=\"crispEdges\">\n";
  for (std::size_t i = 0; i < nx; ++i) {
    for (std::size_t j = 0; j < ny; ++j) {
      const double v = valueAt(i, j);
      const double x0 = px(cx.lo[i]), x1 = px(cx.hi[i]);
      const double y0 = py(cy.hi[j]), y1 = py(cy.lo[j]);
      const std::string fill = std::isfinite(v) ? scaleColour(fraction(v)) : "#bbbbbb";
      svg += rect(x0, y0, x1 - x0, y1 - y0, " fill=\"" + fill + "\"");
    }
  }
  svg += "</g>\n";
  // The hatching of marked cells: dark diagonal lines over the colour,
  // drawn as lines of the cell itself (a page fetches nothing, not even a
  // pattern by reference).
  if (anyMarked) {
    svg += "<g class=\"marked\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.2\">\n";
    for (std::size_t i = 0; i < nx; ++i) {
      for (std::size_t j = 0; j < ny; ++j) {
        if (!markedAt(i, j)) continue;
        const double x0 = px(cx.lo[i]), x1 = px(cx.hi[i]);
        const double y0 = py(cy.hi[j]), y1 = py(cy.lo[j]);
        svg +=
            hatchedCell(std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
      }
    }
    svg += "</g>\n";
  }

  // Contours by marching squares between the grid points, at the round
  // levels strictly inside the values.
  std::string paths, labels;
  for (double level : levels.values) {
    // A level equal to vmin or vmax would only touch the extremes, so it gets no line.
    if (!(level > vmin && level < vmax)) continue;
    std::string d;
    std::vector<std::pair<double, double>> middles;  // of each piece, for the label
    for (std::size_t i = 0; i + 1 < nx; ++i) {
      for (std::size_t j = 0; j + 1 < ny; ++j) {
        // Corners counter-clockwise from the lower left.
        const double xa = m.xs[cx.order[i]], xb = m.xs[cx.order[i + 1]];
        const double ya = m.ys[cy.order[j]], yb = m.ys[cy.order[j + 1]];
        const double v[4] = {valueAt(i, j), valueAt(i + 1, j), valueAt(i + 1, j + 1),
                             valueAt(i, j + 1)};
        // A square with a missing corner has nothing to interpolate from, so contours stop at
        // gaps.
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) ||
            !std::isfinite(v[3])) {
          continue;
        }
        const double cxs[4] = {xa, xb, xb, xa}, cys[4] = {ya, ya, yb, yb};
        std::vector<std::pair<double, double>> cuts;  // where the level crosses an edge
        for (int e = 0; e < 4; ++e) {
          const int f = (e + 1) % 4;
          // A corner equal to the level counts as above it. The corners form a closed ring, so the
          // side changes 0, 2 or 4 times and the cuts always pair up.
          const bool a = v[e] >= level, b = v[f] >= level;
          if (a == b) continue;
          // The ends lie on different sides here, so the divisor is not zero. An edge from 2 to 6
          // is cut by level 3 at t = 0.25.
          const double t = (level - v[e]) / (v[f] - v[e]);
          cuts.emplace_back(cxs[e] + t * (cxs[f] - cxs[e]), cys[e] + t * (cys[f] - cys[e]));
        }
        // Cuts are joined in edge order. With four of them (opposite corners on the same side) the
        // bottom edge joins the right and the top joins the left, giving two pieces that do not
        // cross.
        for (std::size_t k = 0; k + 1 < cuts.size(); k += 2) {
          // Appended piece by piece: a chain that starts from a literal makes
          // GCC's release build warn of an overlapping copy that cannot happen.
          d += 'M';
          d += svgNumber(px(cuts[k].first));
          d += ' ';
          d += svgNumber(py(cuts[k].second));
          d += 'L';
          d += svgNumber(px(cuts[k + 1].first));
          d += ' ';
          d += svgNumber(py(cuts[k + 1].second));
          middles.emplace_back(px((cuts[k].first + cuts[k + 1].first) / 2),
                               py((cuts[k].second + cuts[k + 1].second) / 2));
        }
      }
    }
    // Squares with gaps can leave a level without any piece; `middles` would then be empty and
    // must not be indexed.
    if (d.empty()) continue;
    // A wide dark stroke under a narrow white one keeps the line visible on both ends of the
    // colour scale.
    paths += "<path d=\"" + d + "\" stroke=\"#000000\" stroke-width=\"2.6\" stroke-opacity=\"0.7\"/>\n";
    paths += "<path d=\"" + d + "\" stroke=\"#ffffff\" stroke-width=\"1.2\"/>\n";
    // The middle piece in the order of the scan, column by column, not half-way along the curve.
    const auto& [lx, ly] = middles[middles.size() / 2];
    labels += contourLabel(lx, ly, tickLabel(level, levels.decimals));
  }
  svg += "<g class=\"contours\" fill=\"none\" stroke-linecap=\"round\">\n" + paths + "</g>\n";
  // Labels follow all the contours so that no line is drawn across their figures.
  svg += labels;

  // Axes: ticks at the round values inside the cells' span.
  svg += rect(kLeft, kTop, plotW, plotH, " fill=\"none\" stroke=\"#333333\" stroke-width=\"1\"");
  const AxisTicks tx = niceTicks(cx.min, cx.max), ty = niceTicks(cy.min, cy.max);
  for (double v : tx.values) {
    // The slack of a billionth of the span keeps a tick that rounding has put just beyond an end.
    if (v < cx.min - 1e-9 * (cx.max - cx.min) || v > cx.max + 1e-9 * (cx.max - cx.min)) continue;
    svg += line(px(v), bottom, px(v), bottom + 5, " stroke=\"#333333\" stroke-width=\"1\"");
    svg += text(px(v), bottom + 18, "middle", tickLabel(v, tx.decimals));
  }
  for (double v : ty.values) {
    if (v < cy.min - 1e-9 * (cy.max - cy.min) || v > cy.max + 1e-9 * (cy.max - cy.min)) continue;
    svg += line(kLeft - 5, py(v), kLeft, py(v), " stroke=\"#333333\" stroke-width=\"1\"");
    svg += text(kLeft - 8, py(v) + 4, "end", tickLabel(v, ty.decimals));
  }
  svg += text(kLeft + plotW / 2, bottom + 36, "middle", axisTitle(m.x));
  // Turned about its own anchor point, the title reads upwards and stays centred on the plot's
  // height.
  svg += text(16, kTop + plotH / 2, "middle", axisTitle(m.y),
              " transform=\"rotate(-90 16 " + svgNumber(kTop + plotH / 2) + ")\"");
  svg += text(kLeft, 19, "start", m.title, " font-size=\"14\" font-weight=\"bold\"");

  // The colour scale with the contour levels as its ticks.
  const double bx = kLeft + plotW + 16, bw = 16;
  svg += "<g class=\"scale\">\n";
  constexpr int kSteps = 64;
  for (int k = 0; k < kSteps; ++k) {
    const double y0 = bottom - plotH * (k + 1) / kSteps, h = plotH / kSteps;
    // Each step takes the colour at its middle. Steps are painted upwards, each reaching 0.5 px
    // over the one below to close the seam; the frame drawn next covers the overhang at the
    // bottom.
    svg += rect(bx, y0, bw, h + 0.5, " fill=\"" + scaleColour((k + 0.5) / kSteps) + "\"");
  }
  svg += rect(bx, kTop, bw, plotH, " fill=\"none\" stroke=\"#333333\" stroke-width=\"1\"");
  for (double v : levels.values) {
    const double y = bottom - fraction(v) * plotH;
    svg += line(bx, y, bx + bw + 4, y, " stroke=\"#333333\" stroke-width=\"1\"");
    svg += text(bx + bw + 6, y + 4, "start", tickLabel(v, levels.decimals));
  }
  const double tx0 = bx + bw + 48;
  svg += text(tx0, kTop + plotH / 2, "middle", axisTitle(m.value),
              " transform=\"rotate(-90 " + svgNumber(tx0) + " " + svgNumber(kTop + plotH / 2) + ")\"");
  svg += "</g>\n";

  if (missing || anyMarked) {
    const double ly = bottom + kAxisRoom + 10;
    double lx = kLeft;
    svg += "<g class=\"legend\" font-size=\"11\">\n";
    if (missing) {
      svg += rect(lx, ly - 9, 28, 11, " fill=\"#bbbbbb\" stroke=\"#777777\" stroke-width=\"0.5\"");
      svg += text(lx + 34, ly, "start", m.missingLabel);
      // The label's width is estimated at 6.6 px per byte, as no font is measured here: 10 bytes
      // move the next entry by 34 + 66 + 24 = 124 px.
      lx += 34 + 6.6 * static_cast<double>(m.missingLabel.size()) + 24;
    }
    if (anyMarked) {
      // The hatch path has no stroke of its own and takes the group's, the same as on the marked
      // cells; the box overrides only the width.
      svg += "<g fill=\"none\" stroke=\"#000000\" stroke-width=\"1.2\">\n" +
             rect(lx, ly - 9, 28, 11, " stroke-width=\"0.5\"") + hatchedCell(lx, ly - 9, 28, 11) +
             "</g>\n";
      svg += text(lx + 34, ly, "start", m.markedLabel);
    }
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace korva::plot
