// A colour map with contours, as one SVG element: values on a grid of two
// quantities drawn as coloured cells, with contour lines at round levels
// and a colour scale beside the plot whose ticks are those levels.
//
// The colours run from dark blue-violet through green to yellow, lighter
// with every step, so that the order of the values reads for colour-blind
// readers and in black-and-white print; the contours are drawn white over
// black, visible on every colour. A grid point without a value (a variant
// that did not run) is a grey cell, named in the legend; a marked point (a
// value that is only a bound) keeps its colour under dark hatching.
#pragma once

#include <string>
#include <vector>

#include "plot/chart.h"

namespace korva::plot {

struct ColourMap {
  std::string title;
  Axis x, y;
  // The grid: values[i * ys.size() + j] at (xs[i], ys[j]); a non-finite
  // value is a point without one. Coordinates in either order.
  std::vector<double> xs, ys;
  std::vector<double> values;
  Axis value;  // title and unit of the colour scale
  std::string missingLabel = "no value";
  // Cells drawn hatched over their colour (same order as values; empty for
  // none), named in the legend by markedLabel.
  std::vector<bool> marked;
  std::string markedLabel = "marked";
  double width = 720;
  double plotHeight = 320;
};

std::string renderSvg(const ColourMap& map);

// The colour of a fraction 0..1 of the scale, "#rrggbb".
std::string scaleColour(double fraction);

}  // namespace korva::plot
