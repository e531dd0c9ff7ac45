// Round tick values for a plot axis.
//
// The ticks of an axis are steps of 1, 2 or 5 times a power of ten, chosen so
// that about `target` of them cover the data; the axis then runs from the
// tick at or below the smallest value to the tick at or above the largest, so
// that its ends are labelled values too.
#pragma once

#include <string>
#include <vector>

namespace korva::plot {

struct AxisTicks {
  double lo = 0, hi = 1;        // ends of the axis (the first and last tick)
  double step = 1;              // distance between two ticks
  int decimals = 0;             // digits after the point that show the step
  std::vector<double> values;   // the ticks, lo to hi
};

// Ticks for data from `dataMin` to `dataMax` (either order). An empty span
// (one value) is widened around the value; non-finite ends give the axis 0 to 1.
AxisTicks niceTicks(double dataMin, double dataMax, int target = 6);

// A tick value as its label: `decimals` digits after the point, never "-0".
std::string tickLabel(double value, int decimals);

}  // namespace korva::plot
