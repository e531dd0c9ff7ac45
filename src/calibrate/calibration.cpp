#include "calibrate/calibration.h"

#include <nlopt.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "textio/number_text.h"

namespace korva {

namespace {

std::string_view trimmedName(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// Index (1-based) of the deck's element of that name, 0 when none.
int elementIndex(const CaseStore& s, std::string_view name) {
  for (int e = 1; e <= s.elementCount; ++e)
    if (trimmedName(s.elements(e).name.view()) == trimmedName(name)) return e;
  return 0;
}

const std::vector<double>& profileOf(const ProfileView& v, ProfileKind kind) {
  switch (kind) {
    case ProfileKind::Avg16: return v.avg16;
    case ProfileKind::AvgCS: return v.avgcs;
    case ProfileKind::Centreline: return v.centreline;
    case ProfileKind::Surface: return v.surface;
  }
  return v.avg16;
}

SelectedCuts cutsOf(const CaseStore& s) {
  SelectedCuts c;
  c.dold = s.dold;
  c.dnew = s.dnew;
  c.dist = std::max(0.0, static_cast<double>(s.dnew) - static_cast<double>(s.dold));
  return c;
}

std::string rowName(const std::string& file, const Sample& s) {
  return file + " line " + std::to_string(s.line);
}

double rms(const std::vector<double>& r) {
  if (r.empty()) return 0;
  double sum = 0;
  for (double x : r) sum += x * x;
  return std::sqrt(sum / static_cast<double>(r.size()));
}

// A run's stop message without its lead word ("Error: ", "Input error: "),
// for a sentence of the calibration's own that quotes it.
std::string withoutLeadWord(std::string message) {
  for (std::string_view lead : {"Input error: ", "Error: "}) {
    if (message.rfind(lead, 0) == 0) return message.substr(lead.size());
  }
  return message;
}

}  // namespace

CaseOutcome runCalibrationCase(const CaseInput& job, const DeckEdit* edit) {
  CaseInput in = job;
  in.edit = edit;
  in.keepOutput = false;
  in.keepStore = true;
  return runCaseInMemory(in);
}

ProfileView profileViewOf(const CaseStore& s) {
  ProfileView v;
  for (int i = 1; i <= kSlabPoints; ++i) {
    v.positions.push_back(s.DS(i));
    v.avg16.push_back(s.cAVG16(i));
    v.avgcs.push_back(s.cAVGCS(i));
    v.centreline.push_back(s.cCenterline(i));
    v.surface.push_back(s.cSurface(i));
  }
  v.heatb = s.heatb;
  return v;
}

double profileAt(const ProfileView& v, ProfileKind kind, double x) {
  const std::vector<double>& p = profileOf(v, kind);
  const std::vector<double>& d = v.positions;
  if (d.empty()) return 0;
  // The positions rise or fall along the product; find the bracket either way.
  const bool rising = d.back() >= d.front();
  auto before = [&](double a, double b) { return rising ? a <= b : a >= b; };
  if (before(x, d.front())) return p.front();
  if (before(d.back(), x)) return p.back();
  for (std::size_t i = 1; i < d.size(); ++i) {
    if (before(x, d[i])) {
      const double span = d[i] - d[i - 1];
      const double w = span == 0 ? 0 : (x - d[i - 1]) / span;
      return p[i - 1] + w * (p[i] - p[i - 1]);
    }
  }
  return p.back();
}

std::string checkSamples(const std::vector<Sample>& samples, const CaseStore& asRead,
                         const std::string& fileName, std::size_t parameterCount) {
  const double lo = std::min<double>(asRead.DS(1), asRead.DS(kSlabPoints));
  const double hi = std::max<double>(asRead.DS(1), asRead.DS(kSlabPoints));
  for (const Sample& s : samples) {
    const int e = elementIndex(asRead, s.element);
    if (e == 0) return rowName(fileName, s) + ": element '" + s.element + "' is not in the deck's element list";
    const ElementSpec& el = asRead.elements(e);
    if (el.cOld == el.cNew)
      return rowName(fileName, s) + ": element '" + s.element +
             "' has the same old and new composition, so its samples cannot be weighed";
    // The ends as written in a report (six decimals) count as inside.
    const double slack = 1e-6 * (hi - lo) + 5e-7;
    if (s.position < lo - slack || s.position > hi + slack)
      return rowName(fileName, s) + ": position " + fixedText(s.position, 6) +
             " m lies outside the evaluated domain (" + fixedText(lo, 6) + " to " + fixedText(hi, 6) +
             " m)";
  }
  if (samples.size() < parameterCount)
    return fileName + ": " + std::to_string(samples.size()) + " samples cannot fit " +
           std::to_string(parameterCount) + " parameters";
  return {};
}

std::vector<double> scaledResiduals(const std::vector<Sample>& samples, const CaseStore& run,
                                    double heatb0) {
  const ProfileView v = profileViewOf(run);
  std::vector<double> r;
  r.reserve(samples.size());
  for (const Sample& s : samples) {
    const ElementSpec& el = run.elements(elementIndex(run, s.element));
    const double change = static_cast<double>(el.cNew) - static_cast<double>(el.cOld);
    const double c = profileAt(v, s.where, s.position + heatb0 - v.heatb);
    const double model = el.cOld - (static_cast<double>(el.cOld) - el.cNew) * c;
    r.push_back((s.value - model) / change);
  }
  return r;
}

namespace {

struct Objective {
  const CalibrationCase* c;
  double heatb0 = 0;
  int runs = 0;
  double best = std::numeric_limits<double>::infinity();

  std::vector<double> values(const std::vector<double>& unit) const {
    std::vector<double> v(unit.size());
    for (std::size_t i = 0; i < unit.size(); ++i) {
      const FitParameter& p = c->parameters[i];
      v[i] = p.low + std::clamp(unit[i], 0.0, 1.0) * (p.high - p.low);
    }
    return v;
  }

  // The scaled residuals of a run with these values; empty when it stopped.
  std::vector<double> residuals(const std::vector<double>& v) {
    const DeckEdit edit = editWith(c->parameters, v);
    const CaseOutcome run = runCalibrationCase(c->job, &edit);
    ++runs;
    if (run.status != 0) return {};
    return scaledResiduals(c->samples, *run.store, heatb0);
  }

  double sumOfSquares(const std::vector<double>& unit) {
    const std::vector<double> r = residuals(values(unit));
    // A run stopped by its input (a box beyond the metallurgical length, say)
    // lies outside what can be fitted: far worse than any run that completes.
    if (r.empty()) return 1e30;
    double sum = 0;
    for (double x : r) sum += x * x;
    return sum;
  }
};

double objectiveOf(unsigned n, const double* x, double* grad, void* data) {
  (void)grad;
  auto* o = static_cast<Objective*>(data);
  return o->sumOfSquares(std::vector<double>(x, x + n));
}

// Standard errors of the fitted values, from the Jacobian J of the residuals
// at the optimum. Each column of J is the slope of a straight line through
// the residuals at the optimum and at four points around it (2 % and 4 % of
// the value on either side, at least a thousandth of the range). Two parts
// add up:
//  - the samples' own scatter: s^2 (J'J)^-1, with s^2 the residual variance
//    per degree of freedom;
//  - the model's own steps: its answer moves in small jumps as its time step
//    and grid follow the parameters, so the residuals scatter about those
//    lines. Such a jump shifts many residuals at once, so each one is carried
//    through to the values it would move the fit by, (J'J)^-1 J' e, and the
//    mean square of those moves is added.
std::vector<double> standardErrors(Objective& o, const std::vector<double>& unit,
                                   const std::vector<double>& r0) {
  const std::size_t n = unit.size(), m = r0.size();
  std::vector<double> J(m * n, 0.0);  // row i, column j at i * n + j
  std::vector<std::vector<double>> jumps;  // residuals off their lines, m each
  for (std::size_t j = 0; j < n; ++j) {
    const FitParameter& p = o.c->parameters[j];
    const double value = p.low + unit[j] * (p.high - p.low);
    const double h = std::max(0.02 * std::fabs(value) / (p.high - p.low), 1e-3);
    std::vector<double> ts;
    std::vector<std::vector<double>> rs;
    ts.push_back(0);
    rs.push_back(r0);
    for (double k : {-2.0, -1.0, 1.0, 2.0}) {
      std::vector<double> at = unit;
      at[j] = std::clamp(unit[j] + k * h, 0.0, 1.0);
      if (at[j] == unit[j]) continue;
      std::vector<double> r = o.residuals(o.values(at));
      if (r.size() != m) continue;
      ts.push_back((at[j] - unit[j]) * (p.high - p.low));
      rs.push_back(std::move(r));
    }
    if (ts.size() < 3) return std::vector<double>(n, std::nan(""));
    double tMean = 0;
    for (double t : ts) tMean += t;
    tMean /= static_cast<double>(ts.size());
    double tt = 0;
    for (double t : ts) tt += (t - tMean) * (t - tMean);
    std::vector<std::vector<double>> off(ts.size(), std::vector<double>(m, 0.0));
    for (std::size_t i = 0; i < m; ++i) {
      double rMean = 0, tr = 0;
      for (std::size_t k = 0; k < ts.size(); ++k) rMean += rs[k][i];
      rMean /= static_cast<double>(ts.size());
      for (std::size_t k = 0; k < ts.size(); ++k) tr += (ts[k] - tMean) * (rs[k][i] - rMean);
      const double slope = tr / tt;
      J[i * n + j] = slope;
      for (std::size_t k = 0; k < ts.size(); ++k) off[k][i] = rs[k][i] - (rMean + slope * (ts[k] - tMean));
    }
    for (std::vector<double>& e : off) jumps.push_back(std::move(e));
  }
  // [J'J | I], reduced by Gauss-Jordan elimination to [I | (J'J)^-1] (n is
  // small); row a, column k at a * w + k.
  const std::size_t w = 2 * n;
  std::vector<double> A(n * w, 0.0);
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b)
      for (std::size_t i = 0; i < m; ++i) A[a * w + b] += J[i * n + a] * J[i * n + b];
    A[a * w + n + a] = 1;
  }
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < n; ++r)
      if (std::fabs(A[r * w + col]) > std::fabs(A[pivot * w + col])) pivot = r;
    if (A[pivot * w + col] == 0) return std::vector<double>(n, std::numeric_limits<double>::infinity());
    for (std::size_t k = 0; k < w; ++k) std::swap(A[col * w + k], A[pivot * w + k]);
    const double d = A[col * w + col];
    for (std::size_t k = 0; k < w; ++k) A[col * w + k] /= d;
    for (std::size_t r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = A[r * w + col];
      for (std::size_t k = 0; k < w; ++k) A[r * w + k] -= f * A[col * w + k];
    }
  }
  double ssr = 0;
  for (double x : r0) ssr += x * x;
  const double dof = m > n ? static_cast<double>(m - n) : 1.0;
  const double s2 = ssr / dof;
  // The moves the jumps would make: (J'J)^-1 J' e for each.
  std::vector<double> jumpSquare(n, 0.0);
  for (const std::vector<double>& e : jumps) {
    std::vector<double> g(n, 0.0);  // J' e
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < m; ++i) g[j] += J[i * n + j] * e[i];
    for (std::size_t j = 0; j < n; ++j) {
      double move = 0;
      for (std::size_t k = 0; k < n; ++k) move += A[j * w + n + k] * g[k];
      jumpSquare[j] += move * move;
    }
  }
  std::vector<double> se(n);
  for (std::size_t j = 0; j < n; ++j)
    se[j] = std::sqrt(std::max(0.0, s2 * A[j * w + n + j]) + jumpSquare[j] / static_cast<double>(jumps.size()));
  return se;
}

std::vector<ElementMisfit> elementMisfits(const std::vector<Sample>& samples, const CaseStore& s,
                                          const std::vector<double>& before,
                                          const std::vector<double>& after) {
  std::vector<ElementMisfit> out;
  for (int e = 1; e <= s.elementCount; ++e) {
    const ElementSpec& el = s.elements(e);
    const double change = static_cast<double>(el.cNew) - static_cast<double>(el.cOld);
    double b = 0, a = 0;
    int n = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (elementIndex(s, samples[i].element) != e) continue;
      b += std::pow(before[i] * change, 2);
      a += std::pow(after[i] * change, 2);
      ++n;
    }
    if (n == 0) continue;
    out.push_back({std::string(trimmedName(el.name.view())), std::sqrt(b / n), std::sqrt(a / n)});
  }
  return out;
}

}  // namespace

CalibrationResult calibrate(const CalibrationCase& c) {
  CalibrationResult result;
  result.parameters = c.parameters;
  const CaseOutcome asWritten = runCalibrationCase(c.job, nullptr);
  result.runs = 1;
  if (asWritten.status != 0) {
    result.error = "the deck as written does not run: " + withoutLeadWord(asWritten.stopMessage);
    return result;
  }
  const CaseStore& s0 = *asWritten.store;
  if (std::string e = settleFitParameters(result.parameters, s0); !e.empty()) {
    result.error = e;
    return result;
  }
  if (std::string e = checkSamples(c.samples, s0, c.samplesName, result.parameters.size()); !e.empty()) {
    result.error = e;
    return result;
  }
  CalibrationCase settled = c;
  settled.parameters = result.parameters;
  Objective o{&settled, s0.heatb};

  const std::size_t n = settled.parameters.size();
  std::vector<double> start(n);
  for (std::size_t i = 0; i < n; ++i) {
    const FitParameter& p = settled.parameters[i];
    start[i] = (p.start - p.low) / (p.high - p.low);
  }
  const std::vector<double> before = scaledResiduals(c.samples, s0, s0.heatb);

  // Subplex from the start, then once more from where it ended with a smaller
  // first step: the model's answer moves in small steps of its own, which can
  // stop a simplex short of the optimum; a restart walks on from there.
  std::vector<double> x = start;
  double f = 0;
  int remaining = c.maxRuns;
  for (double step : {0.05, 0.01}) {
    if (remaining <= 0) {
      result.settled = false;  // no runs left for the restart
      break;
    }
    nlopt::opt opt(nlopt::LN_SBPLX, static_cast<unsigned>(n));
    opt.set_lower_bounds(std::vector<double>(n, 0.0));
    opt.set_upper_bounds(std::vector<double>(n, 1.0));
    opt.set_min_objective(objectiveOf, &o);
    opt.set_xtol_abs(1e-7);
    opt.set_ftol_rel(1e-12);
    opt.set_maxeval(remaining);
    opt.set_initial_step(std::vector<double>(n, step));
    const int before = o.runs;
    try {
      // The last pass decides: one stopped by the run limit has not settled.
      result.settled = opt.optimize(x, f) != nlopt::MAXEVAL_REACHED;
    } catch (const std::exception& ex) {
      // A stop on the run limit or the tolerances leaves the best point in x;
      // anything else is reported.
      if (!std::isfinite(f)) {
        result.error = std::string("the fit failed: ") + ex.what();
        return result;
      }
      result.settled = true;  // stopped by the rounding of the misfit: as far as it goes
    }
    remaining -= o.runs - before;
  }
  result.values = o.values(x);
  const DeckEdit edit = editWith(settled.parameters, result.values);
  const CaseOutcome fitted = runCalibrationCase(c.job, &edit);
  ++o.runs;
  if (fitted.status != 0) {
    result.error = "the deck does not run with the fitted values: " + withoutLeadWord(fitted.stopMessage);
    return result;
  }
  const std::vector<double> after = scaledResiduals(c.samples, *fitted.store, s0.heatb);
  result.standardErrors = standardErrors(o, x, after);
  result.rmsBefore = rms(before);
  result.rmsAfter = rms(after);
  result.elements = elementMisfits(c.samples, s0, before, after);
  result.runs += o.runs;
  // "Before" is the deck as written, whatever start the fit was given.
  result.cutsBefore = cutsOf(s0);
  result.cutsAfter = cutsOf(*fitted.store);
  result.profilesBefore = profileViewOf(s0);
  result.profilesAfter = profileViewOf(*fitted.store);
  return result;
}

}  // namespace korva
