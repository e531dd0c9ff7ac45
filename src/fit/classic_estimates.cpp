/*
 * Reads plug, mixed and dead fractions off a normalised curve without any fitting.
 * classicEstimates finds the tracer's first appearance, takes the mean times from momentsUpTo and
 * derives the fractions from them. Impossible results are kept and explained in unphysical, not
 * clamped. The curve must hold at least one point.
 */
#include "fit/classic_estimates.h"

#include <algorithm>

#include "textio/number_text.h"

namespace korva {

namespace {

// The share of the step that counts as the tracer's appearance.
constexpr double kAppearance = 0.01;

// Integral of theta dF and of dF from the first point up to thetaEnd.
struct Moments {
  double first = 0, zeroth = 0;
};

Moments momentsUpTo(const NormalisedCurve& c, double thetaEnd) {
  Moments m;
  const auto& th = c.theta;
  const auto& F = c.F;
  // Each interval adds its rise in F at its middle theta. With F going from 0.90 at 1.8 to 0.94 at
  // 2.2 and an end at 2, F is cut at 0.92, and 1.9 x 0.02 = 0.038 is added.
  for (size_t i = 1; i < th.size() && th[i - 1] < thetaEnd; ++i) {
    double t1 = th[i];
    double f1 = F[i];
    if (t1 > thetaEnd) {  // the part of the interval up to thetaEnd
      f1 = F[i - 1] + (F[i] - F[i - 1]) * (thetaEnd - th[i - 1]) / (th[i] - th[i - 1]);
      t1 = thetaEnd;
    }
    const double dF = f1 - F[i - 1];
    m.first += 0.5 * (th[i - 1] + t1) * dF;
    m.zeroth += dF;
  }
  return m;
}

}  // namespace

ClassicEstimates classicEstimates(const NormalisedCurve& c) {
  ClassicEstimates e;
  const int n = static_cast<int>(c.theta.size());

  // First appearance.
  int half = n - 1;
  for (int i = 0; i < n; ++i) {
    if (c.F[i] >= 0.5) {
      half = i;
      break;
    }
  }
  int below = -1;
  // Searching backwards from the half-way point finds the last crossing of 1 %, so earlier noise
  // is passed over.
  for (int i = half; i >= 0; --i) {
    if (c.F[i] < kAppearance) {
      below = i;
      break;
    }
  }
  if (below < 0) {
    e.firstAppearance = c.theta.front();
  } else if (below + 1 >= n) {
    e.firstAppearance = c.theta[below];
  } else {
    const double f0 = c.F[below], f1 = c.F[below + 1];
    // F of 0.004 at theta 0.20 and 0.016 at 0.24 give w = 0.5 and an appearance at 0.22.
    const double w = f1 > f0 ? (kAppearance - f0) / (f1 - f0) : 0.0;
    e.firstAppearance = c.theta[below] + w * (c.theta[below + 1] - c.theta[below]);
  }
  e.firstAppearance = std::max(e.firstAppearance, 0.0);

  e.peak = c.theta[std::max_element(c.E.begin(), c.E.end()) - c.E.begin()];

  e.reachesTwo = c.theta.back() >= 2.0;
  const Moments two = momentsUpTo(c, 2.0);
  const Moments all = momentsUpTo(c, c.theta.back());
  e.meanToTwo = two.zeroth > 0 ? two.first / two.zeroth : 0.0;
  e.mean = all.zeroth > 0 ? all.first / all.zeroth : 0.0;

  e.plug = e.firstAppearance;
  e.dead = 1.0 - e.meanToTwo;
  // This equals meanToTwo - plug, hence the wording of the message when it is negative.
  e.mixed = 1.0 - e.plug - e.dead;
  if (e.dead < 0) {
    e.unphysical.push_back("a negative dead volume (" + fixedText(e.dead, 3) +
                           "): the mean residence time up to theta = 2 exceeds the nominal one");
  }
  if (e.mixed < 0) {
    e.unphysical.push_back("a negative mixed volume (" + fixedText(e.mixed, 3) +
                           "): the tracer appears after the mean residence time");
  }
  if (e.plug > 1) e.unphysical.push_back("a plug volume above the whole tundish");
  return e;
}

}  // namespace korva
