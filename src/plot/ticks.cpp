#include "plot/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korva::plot {

namespace {

// The round number of the form 1, 2 or 5 x 10^k nearest to x (x > 0).
double roundStep(double x) {
  const double e = std::floor(std::log10(x));
  const double unit = std::pow(10.0, e);
  const double f = x / unit;
  double nice = 10;
  if (f < 1.5)
    nice = 1;
  else if (f < 3)
    nice = 2;
  else if (f < 7)
    nice = 5;
  return nice * unit;
}

}  // namespace

AxisTicks niceTicks(double dataMin, double dataMax, int target) {
  AxisTicks t;
  if (!std::isfinite(dataMin) || !std::isfinite(dataMax) || !std::isfinite(dataMax - dataMin)) {
    dataMin = 0;
    dataMax = 1;
  }
  double lo = std::min(dataMin, dataMax);
  double hi = std::max(dataMin, dataMax);
  const double scale = std::max(std::fabs(lo), std::fabs(hi));
  if (hi - lo <= 1e-9 * std::max(scale, 1e-300)) {
    const double widen = scale > 0 ? 0.1 * scale : 1.0;
    lo -= widen;
    hi += widen;
  }
  target = std::max(target, 2);
  t.step = roundStep((hi - lo) / (target - 1));
  // A little slack so that a value a rounding error beyond a tick does not
  // add a whole step to the axis.
  const double first = std::floor(lo / t.step + 1e-9);
  const double last = std::ceil(hi / t.step - 1e-9);
  t.lo = first * t.step;
  t.hi = last * t.step;
  for (double k = first; k <= last; k += 1) t.values.push_back(k * t.step);
  t.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(t.step) + 1e-9)));
  return t;
}

std::string tickLabel(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  // A value that rounds to zero shows as "0", whatever its sign.
  if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

}  // namespace korva::plot
