// The classic combined-model analysis of a residence-time curve: plug, mixed
// and dead fractions read off the curve's shape, the usual start and
// yardstick of a tundish calibration.
//
//   plug  = theta_min, the dimensionless time of first appearance;
//   dead  = 1 - theta_c, theta_c the mean residence time computed up to
//           theta = 2 (korva's model has no bypass: the active-flow factor
//           is 1);
//   mixed = 1 - plug - dead.
//
// First appearance: the last point where F is still below 1 % of the step
// before F first reaches one half, interpolated to 1 %; isolated noise above
// 1 % in the baseline does not count. Means: integral of theta dF over
// integral of dF, summed over the measured intervals (the F curve of a pulse
// test is its running integral), so that the step and pulse forms of one
// curve give one answer and a noisy step is not differentiated.
#pragma once

#include <string>
#include <vector>

#include "fit/tracer_curve.h"

namespace korva {

struct ClassicEstimates {
  double firstAppearance = 0;  // theta_min
  double peak = 0;             // theta of the largest E
  double meanToTwo = 0;        // theta_c, the mean up to theta = 2 (or the curve's end)
  double mean = 0;             // mean over the whole curve
  bool reachesTwo = true;      // false: the curve ends before theta = 2
  double plug = 0, mixed = 0, dead = 0;
  // Why the estimates cannot be a tundish (a negative dead volume, ...);
  // empty when they can.
  std::vector<std::string> unphysical;
};

ClassicEstimates classicEstimates(const NormalisedCurve& curve);

}  // namespace korva
