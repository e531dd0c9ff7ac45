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

// The linear values fitted alongside the fractions: the curve's level and
// height (fittedLevelAndHeight).
constexpr int kLevelAndHeight = 2;

// A fit the model does not describe: residuals in runs this many standard
// deviations fewer than independent ones make, or an RMS residual this many
// times the curve's noise; residuals below this share of the curve's height
// are a fit whatever their pattern.
constexpr double kRunsLimit = -4, kNoiseLimit = 1.5, kNegligibleResidual = 0.005;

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
  const std::vector<double>& y = c.measured();
  double s = 0;
  for (size_t i = 0; i < model.size(); ++i) {
    const double r = model[i] - y[i];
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
  const std::vector<double> model = modelResponse(
      *pb->curve, rowOf(paramsOf(x, pb->floor), *pb->setup, pb->outletPlug), pb->work);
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
      modelResponse(*f->pb->curve, rowOf(f->params(y), *f->pb->setup), f->pb->work);
  const double s = sumOfSquares(*f->pb->curve, model);
  return std::isfinite(s) ? s : HUGE_VAL;
}

// Standard errors of p, m1, m2, d and m1 + m2 from J by central differences
// of the model curve (one-sided at a lower bound), and their covariance.
std::optional<std::array<double, 5>> standardErrors(const NormalisedCurve& c, const FitSetup& setup,
                                                    const Params& x, double floor, double ssr,
                                                    SteadyCase& work,
                                                    std::optional<FractionCovariance>* covariance) {
  const size_t n = c.F.size();
  if (n <= 3) return std::nullopt;
  leastsq::DifferenceRule rule;
  rule.kind = leastsq::Differences::Central;
  rule.step = {0.005, 0.005, 0.005};
  rule.lower = {0.0, floor, floor};
  rule.upper = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
  const auto model = [&](const std::vector<double>& v) {
    return modelResponse(c, rowOf({v[0], v[1], v[2]}, setup), work);
  };
  // The centre is not used by central differences.
  const auto jac = leastsq::jacobianOf(model, {x.p, x.big, x.small}, std::vector<double>(n), rule);
  if (!jac) return std::nullopt;
  if (covariance) *covariance = fractionCovariance(jac->d, ssr, setup, kLevelAndHeight);
  return fractionErrors(jac->d, ssr, setup.smallerMixedFirst, kLevelAndHeight);
}

// The runs test on the signs of the residuals: how many standard deviations
// their number of runs lies above (below: fewer, longer runs) what
// independent residuals give.
double runsScore(const std::vector<double>& residual) {
  double plus = 0, minus = 0, runs = 0;
  int last = 0;
  for (double e : residual) {
    const int sign = e > 0 ? 1 : e < 0 ? -1 : 0;
    if (sign == 0) continue;
    (sign > 0 ? plus : minus) += 1;
    if (sign != last) runs += 1;
    last = sign;
  }
  const double all = plus + minus;
  if (plus < 1 || minus < 1) return all > 1 ? -HUGE_VAL : 0.0;
  const double mean = 2 * plus * minus / all + 1;
  const double var = (mean - 1) * (mean - 2) / (all - 1);
  return var > 0 ? (runs - mean) / std::sqrt(var) : 0.0;
}

}  // namespace

namespace {

// (J'J)^-1 of p, big and small and the residual variance s^2 over n - 3 -
// `alongside` degrees of freedom: what the errors and the covariance of the
// fractions both come from.
struct Scatter {
  leastsq::Matrix v;
  double s2 = 0;
};

std::optional<Scatter> scatterOf(const leastsq::Matrix& jacobian, double ssr, int alongside) {
  auto inverse = leastsq::inverseNormalMatrix(jacobian, leastsq::Inversion::Cofactors);
  if (!inverse) return std::nullopt;
  const double s2 = leastsq::residualVariance(ssr, jacobian.rows, 3 + alongside);
  return Scatter{std::move(*inverse), s2};
}

}  // namespace

std::optional<std::array<double, 5>> fractionErrors(const leastsq::Matrix& jacobian, double ssr,
                                                    bool smallerMixedFirst, int alongside) {
  const std::optional<Scatter> scatter = scatterOf(jacobian, ssr, alongside);
  if (!scatter) return std::nullopt;
  const leastsq::Matrix& v = scatter->v;
  const double s2 = scatter->s2;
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

std::optional<FractionCovariance> fractionCovariance(const leastsq::Matrix& jacobian, double ssr,
                                                     const FitSetup& setup, int alongside) {
  const std::optional<Scatter> scatter = scatterOf(jacobian, ssr, alongside);
  if (!scatter) return std::nullopt;
  const leastsq::Matrix& v = scatter->v;
  const double s2 = scatter->s2;
  // Each value as a combination of the variables p, big and small.
  using Weights = std::array<double, 3>;
  const Weights big{0, 1, 0}, small{0, 0, 1}, dead{-1, -1, -1};
  const Weights m1 = setup.smallerMixedFirst ? small : big;
  const Weights m2 = setup.smallerMixedFirst ? big : small;
  const double sp = setup.plugShare1, sd = setup.deadShare1;
  const std::array<Weights, 4> fitted{Weights{1, 0, 0}, m1, m2, dead};
  const std::array<Weights, 6> row{m1,
                                   m2,
                                   Weights{sp, 0, 0},
                                   Weights{1 - sp, 0, 0},
                                   Weights{-sd, -sd, -sd},
                                   Weights{sd - 1, sd - 1, sd - 1}};
  auto covarianceOf = [&](const Weights& a, const Weights& b) {
    double sum = 0;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) sum += a[i] * v(i, j) * b[j];
    return s2 * sum;
  };
  FractionCovariance out;
  bool finite = true;
  // Each entry once, so that the matrices are exactly symmetric.
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      out.fitted[i][j] = out.fitted[j][i] = covarianceOf(fitted[i], fitted[j]);
      finite = finite && std::isfinite(out.fitted[i][j]);
    }
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      out.row[i][j] = out.row[j][i] = covarianceOf(row[i], row[j]);
      finite = finite && std::isfinite(out.row[i][j]);
    }
  if (!finite) return std::nullopt;
  return out;
}

namespace {

// Values at the times `at`, linear between the given times (the first value
// before them, the last after them), 0 at and before time 0.
template <class Times, class Values>
std::vector<double> interpolated(const std::vector<double>& at, const Times& time,
                                 const Values& value) {
  std::vector<double> out(at.size());
  size_t j = 1;
  for (size_t i = 0; i < at.size(); ++i) {
    const double t = at[i];
    if (t <= 0) {
      out[i] = 0;
      continue;
    }
    while (j < time.size() - 1 && time[j] < t) ++j;
    const double t0 = time[j - 1], t1 = time[j];
    const double w = t >= t1 ? 1.0 : std::max(0.0, (t - t0) / (t1 - t0));
    out[i] = value[j - 1] + w * (value[j] - value[j - 1]);
  }
  return out;
}

}  // namespace

std::vector<double> modelCurve(const NormalisedCurve& c, const VolumeFractions& row,
                               SteadyCase& work, OutletHistory* history) {
  const SteadyTundish tundish{static_cast<float>(c.volume), static_cast<float>(c.flow), row};
  const OutletHistory h = steadyOutletHistory(work, tundish, static_cast<float>(c.time.back()));
  if (history) *history = h;
  return interpolated(c.time, h.time, h.conc);
}

namespace {

// E of a history at the times `at` (up to `until`; the rest left as given):
// the difference between each two rows is E's mean over their interval,
// less its curvature's share (h^2 / 24 E'') E at the middle of their times;
// between the middles a cubic through the four nearest, so that the peak is
// not cut short between the rows.
void historyE(const OutletHistory& h, double perSecond, const std::vector<double>& at, double until,
              std::vector<double>& out) {
  std::vector<double> mid, E;
  for (std::size_t i = 1; i < h.time.size(); ++i) {
    const double dt = h.time[i] - h.time[i - 1];
    if (!(dt > 0)) continue;
    mid.push_back(0.5 * (h.time[i] + h.time[i - 1]));
    E.push_back((h.conc[i] - h.conc[i - 1]) / dt * perSecond);
  }
  if (mid.size() < 4) return;
  std::vector<double> point = E;
  for (std::size_t k = 1; k + 1 < E.size(); ++k) point[k] -= (E[k + 1] - 2 * E[k] + E[k - 1]) / 24;
  std::size_t k = 1;
  for (std::size_t i = 0; i < at.size() && at[i] <= until; ++i) {
    const double t = at[i];
    if (t <= 0) {
      out[i] = 0;
    } else if (t <= mid.front()) {
      out[i] = point.front();
    } else if (t >= mid.back()) {
      out[i] = point.back();
    } else {
      while (k + 1 < mid.size() - 1 && mid[k] < t) ++k;
      // The interval mid[k - 1] .. mid[k]; the cubic through k - 2 .. k + 1,
      // held within the ends.
      const std::size_t a = std::clamp<std::size_t>(k, 2, mid.size() - 2) - 2;
      double v = 0;
      for (std::size_t m = a; m < a + 4; ++m) {
        double w = 1;
        for (std::size_t q = a; q < a + 4; ++q)
          if (q != m) w *= (t - mid[q]) / (mid[m] - mid[q]);
        v += w * point[m];
      }
      out[i] = v;
    }
  }
}

// The share of a pulse's tracer up to which its E is taken from a run of
// the model that ends there: its 100 rows then resolve the rise and the peak
// of the curve, where a run over the whole curve smears them.
constexpr double kPulseDetail = 0.9;

}  // namespace

namespace {

// The level and the height that fit the model's curve best to the measured
// one, applied to it: the baseline rests on the few points before the first
// appearance and a pulse's integral on the noise of every point of the
// record, the shape of the curve on all of them.
std::vector<double> fittedLevelAndHeight(const std::vector<double>& y, std::vector<double> m) {
  const double n = static_cast<double>(m.size());
  double sm = 0, sy = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    sm += m[i];
    sy += y[i];
  }
  const double mm0 = sm / n, my0 = sy / n;
  double smm = 0, smy = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    smm += (m[i] - mm0) * (m[i] - mm0);
    smy += (m[i] - mm0) * (y[i] - my0);
  }
  if (!(smm > 0)) return m;
  const double height = smy / smm;
  const double level = my0 - height * mm0;
  for (double& v : m) v = level + height * v;
  return m;
}

}  // namespace

std::vector<double> modelResponse(const NormalisedCurve& c, const VolumeFractions& row,
                                  SteadyCase& work, OutletHistory* history) {
  if (c.kind == TestKind::Step) {
    return fittedLevelAndHeight(c.measured(), modelCurve(c, row, work, history));
  }
  OutletHistory h;
  modelCurve(c, row, work, &h);
  if (history) *history = h;
  const double perSecond = c.volume / c.flow;
  std::vector<double> out(c.time.size(), 0.0);
  historyE(h, perSecond, c.time, HUGE_VAL, out);
  std::size_t detail = 0;
  while (detail + 1 < c.F.size() && c.F[detail] < kPulseDetail) ++detail;
  const double until = c.time[detail];
  if (until < 0.5 * c.time.back()) {
    const SteadyTundish tundish{static_cast<float>(c.volume), static_cast<float>(c.flow), row};
    const OutletHistory early = steadyOutletHistory(work, tundish, static_cast<float>(until));
    historyE(early, perSecond, c.time, until, out);
  }
  return fittedLevelAndHeight(c.E, std::move(out));
}

Result<FittedFractions> fitFractions(const NormalisedCurve& c, const ClassicEstimates& start,
                                     const FitSetup& setup) {
  if (!(c.time.back() > 0)) {
    return Error{"", 0, "the curve ends at or before time 0: nothing to fit"};
  }
  // Sub-step of the model in theta: the history's step over 29.
  const double fitStep = c.theta.back() / (99.0 * setup.resolution);
  const std::string steps = std::to_string(99 * setup.resolution + 1);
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
                     ", too many nominal residence times for the model's " + steps +
                     " steps to resolve the tundish; fit its first part (theta up to 10 or so)"};
  }
  if (floor > kMaxFloor) {
    return Error{"", 0,
                 "the deck's run spans theta " + fixedText(99.0 * setup.runThetaStep, 1) +
                     ", too many nominal residence times for the model's 100 steps to "
                     "resolve the tundish; shorten its end time tendbm"};
  }

  Problem pb{.work = SteadyCase(setup.resolution)};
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
  const std::vector<double> fitted = modelResponse(c, r.row, pb.work);
  const double ssr = sumOfSquares(c, fitted);
  r.rms = std::sqrt(ssr / static_cast<double>(c.F.size()));
  r.evaluations = pb.evaluations;
  r.stdErr = standardErrors(c, setup, x, floor, ssr, pb.work, &r.covariance);
  if (!r.stdErr) r.covariance.reset();

  // Whether the model follows the curve: residuals in long runs of one
  // sign, or well above the curve's own noise, show a shape it cannot take.
  // Residuals within a small share of the curve's height are a fit however
  // they run (a curve without noise leaves those of the model's steps).
  const std::vector<double>& y = c.measured();
  std::vector<double> residual(y.size());
  double height = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    residual[i] = y[i] - fitted[i];
    height = std::max(height, std::fabs(y[i]));
  }
  r.noise = c.noise / c.scale;
  r.runsScore = runsScore(residual);
  r.poorlyDescribed = r.rms > kNegligibleResidual * height &&
                      (r.runsScore < kRunsLimit || r.rms > kNoiseLimit * r.noise);
  return r;
}

}  // namespace korva
