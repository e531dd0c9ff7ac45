#include "fit/fraction_fit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "leastsq/bounded_minimum.h"
#include "leastsq/standard_errors.h"
#include "textio/number_text.h"

namespace korva {

namespace {

constexpr double kMinMixedFloor = 0.005;

// The free parameters: total plug, larger and smaller mixed fraction.
struct Params {
  double p, big, small;
};

// The row of the parameters. outletPlug puts the whole plug fraction in
// the outlet plug, whose delay is continuous in its volume (the inlet
// plug's switches the inlet at sub-step points).
VolumeFractions rowOf(const Params& x, const FitSetup& setup, bool outletPlug = false) {
  VolumeFractions f;
  const double d = 1.0 - x.p - x.big - x.small;
  f.m1 = static_cast<float>(setup.smallerMixedFirst ? x.small : x.big);
  f.m2 = static_cast<float>(setup.smallerMixedFirst ? x.big : x.small);
  f.p1 = static_cast<float>(x.p * setup.plugShare1);
  f.p2 = static_cast<float>(x.p - x.p * setup.plugShare1);
  f.d1 = static_cast<float>(d * setup.deadShare1);
  f.d2 = static_cast<float>(d - d * setup.deadShare1);
  if (outletPlug) {
    f.p1 = 0;
    f.p2 = static_cast<float>(x.p);
  }
  return f;
}

struct Problem {
  const NormalisedCurve* curve = nullptr;
  const FitSetup* setup = nullptr;
  double floor = 0;
  bool outletPlug = false;
  int evaluations = 0;
  SteadyCase work;  // the one case every model run of this fit is computed on
};

double sumOfSquares(const NormalisedCurve& c, const std::vector<double>& model) {
  double s = 0;
  for (size_t i = 0; i < model.size(); ++i) {
    const double r = model[i] - c.F[i];
    s += r * r;
  }
  return s;
}

// The minimiser's variables, all within 0..1 boxes: s the total mixed
// fraction (2 floor .. 1), w the plug's share of the rest (p = w (1 - s),
// d = (1 - w)(1 - s)), q how far the smaller mixed fraction goes from the
// floor towards an even split. Every point of the box is a row that sums to
// 1 with the larger mixed fraction first.
Params paramsOf(const std::vector<double>& x, double floor) {
  const double s = x[0], w = x[1], q = x[2];
  const double small = floor + q * (0.5 * s - floor);
  return Params{w * (1.0 - s), s - small, small};
}

std::vector<double> variablesOf(const Params& x, double floor) {
  const double s = x.big + x.small;
  const double w = s < 1.0 ? std::clamp(x.p / (1.0 - s), 0.0, 1.0) : 0.0;
  const double span = 0.5 * s - floor;
  const double q = span > 0 ? std::clamp((x.small - floor) / span, 0.0, 1.0) : 0.0;
  return {s, w, q};
}

double objective(Problem* pb, const std::vector<double>& x) {
  ++pb->evaluations;
  const std::vector<double> model =
      modelCurve(*pb->curve, rowOf(paramsOf(x, pb->floor), *pb->setup, pb->outletPlug), pb->work);
  const double s = sumOfSquares(*pb->curve, model);
  return std::isfinite(s) ? s : HUGE_VAL;
}

// The mixed fractions at a fixed total plug: variables s (total mixed,
// 2 floor .. 1 - p) and q as above.
struct FixedPlug {
  Problem* pb;
  double p;
  Params params(const std::vector<double>& y) const {
    const double small = pb->floor + y[1] * (0.5 * y[0] - pb->floor);
    return Params{p, y[0] - small, small};
  }
};

double fixedPlugObjective(const FixedPlug* f, const std::vector<double>& y) {
  ++f->pb->evaluations;
  const std::vector<double> model =
      modelCurve(*f->pb->curve, rowOf(f->params(y), *f->pb->setup), f->pb->work);
  const double s = sumOfSquares(*f->pb->curve, model);
  return std::isfinite(s) ? s : HUGE_VAL;
}

// Standard errors of p, m1, m2, d and m1 + m2 from J by central differences
// of the model curve (one-sided at a lower bound).
std::optional<std::array<double, 5>> standardErrors(const NormalisedCurve& c,
                                                    const FitSetup& setup, const Params& x,
                                                    double floor, double ssr, SteadyCase& work) {
  const size_t n = c.F.size();
  if (n <= 3) return std::nullopt;
  leastsq::DifferenceRule rule;
  rule.kind = leastsq::Differences::Central;
  rule.step = {0.005, 0.005, 0.005};
  rule.lower = {0.0, floor, floor};
  rule.upper = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
  const auto model = [&](const std::vector<double>& v) {
    return modelCurve(c, rowOf({v[0], v[1], v[2]}, setup), work);
  };
  // The centre is not used by central differences.
  const auto jac = leastsq::jacobianOf(model, {x.p, x.big, x.small}, std::vector<double>(n), rule);
  if (!jac) return std::nullopt;
  return fractionErrors(jac->d, ssr, setup.smallerMixedFirst);
}

}  // namespace

std::optional<std::array<double, 5>> fractionErrors(const leastsq::Matrix& jacobian, double ssr,
                                                    bool smallerMixedFirst) {
  const auto cov = leastsq::inverseNormalMatrix(jacobian, leastsq::Inversion::Cofactors);
  if (!cov) return std::nullopt;
  const leastsq::Matrix& v = *cov;
  const double s2 = leastsq::residualVariance(ssr, jacobian.rows, 3);
  // d = 1 - p - big - small takes every entry; big + small the lower block.
  double dvar = 0;
  for (size_t a = 0; a < 3; ++a)
    for (size_t b = 0; b < 3; ++b) dvar += v(a, b);
  const double mvar = v(1, 1) + v(2, 2) + 2 * v(1, 2);
  // m1 and m2 in the row's order.
  const double big = leastsq::standardError(s2, v(1, 1)),
               small = leastsq::standardError(s2, v(2, 2));
  const std::array<double, 5> se = {
      leastsq::standardError(s2, v(0, 0)), smallerMixedFirst ? small : big,
      smallerMixedFirst ? big : small, leastsq::standardError(s2, dvar),
      leastsq::standardError(s2, mvar)};
  for (double e : se)
    if (!std::isfinite(e)) return std::nullopt;
  return se;
}

std::vector<double> modelCurve(const NormalisedCurve& c, const VolumeFractions& row,
                               SteadyCase& work, OutletHistory* history) {
  const SteadyTundish tundish{static_cast<float>(c.volume), static_cast<float>(c.flow), row};
  const OutletHistory h = steadyOutletHistory(work, tundish, static_cast<float>(c.time.back()));
  std::vector<double> out(c.time.size());
  size_t j = 1;
  for (size_t i = 0; i < c.time.size(); ++i) {
    const double t = c.time[i];
    if (t <= 0) {
      out[i] = 0;
      continue;
    }
    while (j < h.time.size() - 1 && h.time[j] < t) ++j;
    const double t0 = h.time[j - 1], t1 = h.time[j];
    const double w = t >= t1 ? 1.0 : (t - t0) / (t1 - t0);
    out[i] = h.conc[j - 1] + w * (h.conc[j] - h.conc[j - 1]);
  }
  if (history) *history = h;
  return out;
}

Result<FittedFractions> fitFractions(const NormalisedCurve& c, const ClassicEstimates& start,
                                     const FitSetup& setup) {
  if (!(c.time.back() > 0)) {
    return Error{"", 0, "the curve ends at or before time 0: nothing to fit"};
  }
  // Sub-step of the model in theta: the history's step over 29.
  const double fitStep = c.theta.back() / 99.0;
  const double floor =
      std::max({kMinMixedFloor, 2.0 * fitStep / 29.0, 2.0 * setup.runThetaStep / 29.0});

  // A curve over in a fifth of the nominal residence time would need the
  // tundish to be four fifths dead: far more likely the volume or the flow
  // given for it is wrong, and the fractions would mean nothing.
  constexpr double kMinSpan = 0.2;
  if (c.theta.back() < kMinSpan) {
    return Error{"", 0,
                 "the curve ends at theta " + significantText(c.theta.back(), 3) +
                     ", before a fifth of the nominal residence time V / Q: check the volume "
                     "and the flow given for the test"};
  }
  // A history step too coarse for any mixed volume the curve could show.
  constexpr double kMaxFloor = 0.1;
  if (2.0 * fitStep / 29.0 > kMaxFloor) {
    return Error{"", 0,
                 "the curve spans theta " + fixedText(c.theta.back(), 1) +
                     ", too many nominal residence times for the model's 100 steps to "
                     "resolve the tundish; fit its first part (theta up to 10 or so)"};
  }
  if (floor > kMaxFloor) {
    return Error{"", 0,
                 "the deck's run spans theta " + fixedText(99.0 * setup.runThetaStep, 1) +
                     ", too many nominal residence times for the model's 100 steps to "
                     "resolve the tundish; shorten its end time tendbm"};
  }

  Problem pb;
  pb.curve = &c;
  pb.setup = &setup;
  pb.floor = floor;
  const leastsq::Objective whole = [&](const std::vector<double>& x) { return objective(&pb, x); };
  auto minimise = [&](std::vector<double> x, double step, double* value) {
    leastsq::BoundedSearch search;
    search.method = leastsq::Method::Bobyqa;
    search.lower = {2 * floor, 0.0, 0.0};
    search.upper = {1.0, 1.0, 1.0};
    search.xtolAbs = 1e-7;
    search.ftolAbs = 1e-15;
    search.maxEvaluations = 3000;
    search.initialStep = {step, step, step};
    const leastsq::Minimum m = leastsq::minimise(search, whole, std::move(x));
    // A stop by rounding keeps its best point; a failure counts as no point.
    *value = m.stop == leastsq::Stop::Failed ? HUGE_VAL : m.value;
    return m.x;
  };

  // The start: the classic estimates within the bounds, the rest mixed.
  double p0 = std::clamp(start.plug, 0.0, 0.9);
  double d0 = std::clamp(start.dead, 0.0, 0.9);
  if (1.0 - p0 - d0 < 0.1) {
    const double k = 0.9 / (p0 + d0);
    p0 *= k;
    d0 *= k;
  }
  const double m0 = 1.0 - p0 - d0;

  // First with the whole plug at the outlet, where the curve is smooth in
  // p; from the even split of the mixed fraction and two uneven ones.
  pb.outletPlug = true;
  std::vector<double> best;
  double bestValue = HUGE_VAL;
  for (double bigShare : {0.5, 0.8, 0.97}) {
    double value = HUGE_VAL;
    const Params x0{p0, m0 * bigShare, std::max(floor, m0 * (1.0 - bigShare))};
    const auto x = minimise(variablesOf(x0, floor), 0.05, &value);
    if (value < bestValue) {
      bestValue = value;
      best = x;
    }
  }
  if (best.empty() || !std::isfinite(bestValue)) {
    return Error{"", 0, "the fit found no set of fractions for which the model runs"};
  }
  // Restarts from the best point until they gain nothing: a fresh quadratic
  // model gets out of a narrow valley (the split of the mixed fraction is
  // weakly determined) where the old one stalled.
  for (int restart = 0; restart < 4; ++restart) {
    double value = HUGE_VAL;
    const auto x = minimise(best, 0.01, &value);
    if (!(value < bestValue * (1 - 1e-3))) {
      if (value < bestValue) best = x, bestValue = value;
      break;
    }
    best = x;
    bestValue = value;
  }
  // Then with the row as it will be written. Its inlet plug switches the
  // inlet at half sub-steps, so the curve steps in p: p on a grid of half
  // sub-steps around the first answer, the mixed fractions minimised at
  // each, the best kept.
  Params x = paramsOf(best, floor);
  if (setup.plugShare1 > 0) {
    pb.outletPlug = false;
    const double halfSubStep = fitStep / 29.0 / 2.0;
    double bestRow = objective(&pb, best);
    const Params around = x;
    for (int k = -4; k <= 4; ++k) {
      const double p = around.p + k * halfSubStep;
      if (p < 0 || 1.0 - p < 2 * floor) continue;
      FixedPlug fixed{&pb, p};
      leastsq::BoundedSearch search;
      search.method = leastsq::Method::Bobyqa;
      search.lower = {2 * floor, 0.0};
      search.upper = {1.0 - p, 1.0};
      search.xtolAbs = 1e-7;
      search.ftolAbs = 1e-15;
      search.maxEvaluations = 1000;
      search.initialStep = {0.005, 0.05};
      const double s0 = std::clamp(around.big + around.small, 2 * floor, 1.0 - p);
      const double span = 0.5 * s0 - floor;
      const leastsq::Minimum m = leastsq::minimise(
          search, [&](const std::vector<double>& y) { return fixedPlugObjective(&fixed, y); },
          {s0, span > 0 ? std::clamp((around.small - floor) / span, 0.0, 1.0) : 0.0});
      if (m.stop == leastsq::Stop::Failed) continue;
      const std::vector<double>& y = m.x;
      const double value = m.value;
      if (value < bestRow) {
        bestRow = value;
        x = fixed.params(y);
      }
    }
  }

  FittedFractions r;
  r.row = rowOf(x, setup);
  r.p = x.p;
  r.m1 = setup.smallerMixedFirst ? x.small : x.big;
  r.m2 = setup.smallerMixedFirst ? x.big : x.small;
  r.d = 1.0 - x.p - x.big - x.small;
  r.mixedFloor = floor;
  r.mixedAtFloor = x.small <= floor * (1 + 1e-6);
  r.modelF = modelCurve(c, r.row, pb.work, &r.history);
  double steepest = -1;
  for (std::size_t i = 1; i < r.history.time.size(); ++i) {
    const double rise = r.history.conc[i] - r.history.conc[i - 1];
    if (rise > steepest) {
      steepest = rise;
      r.modelPeak = 0.5 * (r.history.time[i] + r.history.time[i - 1]) * c.flow / c.volume;
    }
  }
  const double ssr = sumOfSquares(c, r.modelF);
  r.rms = std::sqrt(ssr / static_cast<double>(c.F.size()));
  r.evaluations = pb.evaluations;
  r.stdErr = standardErrors(c, setup, x, floor, ssr, pb.work);
  return r;
}

}  // namespace korva
