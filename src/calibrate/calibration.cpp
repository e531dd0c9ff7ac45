#include "calibrate/calibration.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>

#include "leastsq/bounded_minimum.h"
#include "leastsq/resolved_errors.h"
#include "leastsq/standard_errors.h"
#include "result/run_date.h"
#include "result/run_result.h"
#include "result/verdict.h"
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

}  // namespace

SelectedCuts cutsOf(const CaseStore& s) {
  SelectedCuts c;
  c.dold = s.dold;
  c.dnew = s.dnew;
  c.dist = std::max(0.0, static_cast<double>(s.dnew) - static_cast<double>(s.dold));
  c.tonnes = std::max(0.0f, s.dnew - s.dold) * s.strandWeight * s.rnstrand;
  const Verdict v = decideVerdict(s);
  c.holds = v.holds;
  for (const VerdictReason& why : v.reasons)
    if (why.ofAnswer) c.reasons.push_back(why.text);
  return c;
}

namespace {

double rms(const std::vector<double>& r) {
  if (r.empty()) return 0;
  return std::sqrt(leastsq::sumOfSquares(r) / static_cast<double>(r.size()));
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
  for (int i = 1; i <= s.grid.slabPoints; ++i) {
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

Status checkSamples(const std::vector<Sample>& samples, const CaseStore& asRead,
                    const std::string& fileName, std::size_t parameterCount) {
  const double lo = std::min<double>(asRead.DS(1), asRead.DS(asRead.grid.slabPoints));
  const double hi = std::max<double>(asRead.DS(1), asRead.DS(asRead.grid.slabPoints));
  for (const Sample& s : samples) {
    const int e = elementIndex(asRead, s.element);
    if (e == 0)
      return Error::at(fileName, s.line,
                       "element '" + s.element + "' is not in the deck's element list");
    const ElementSpec& el = asRead.elements(e);
    if (el.cOld == el.cNew)
      return Error::at(
          fileName, s.line,
          "element '" + s.element +
              "' has the same old and new composition, so its samples cannot be weighed");
    // The ends as written in a report (six decimals) count as inside.
    const double slack = 1e-6 * (hi - lo) + 5e-7;
    if (s.position < lo - slack || s.position > hi + slack)
      return Error::at(fileName, s.line,
                       "position " + fixedText(s.position, 6) +
                           " m lies outside the evaluated domain (" + fixedText(lo, 6) + " to " +
                           fixedText(hi, 6) + " m)");
  }
  // A sample so far from the deck's compositions that its square overflows
  // would make every misfit infinite: no fit could tell two runs apart.
  const std::vector<double> r = scaledResiduals(samples, asRead, asRead.heatb);
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (!std::isfinite(r[i] * r[i]))
      return Error::at(fileName, samples[i].line,
                       "the composition " + shortestText(samples[i].value) + " of element '" +
                           samples[i].element +
                           "' lies too far from the deck's compositions to be weighed (its "
                           "misfit is beyond the range of a number)");
  }
  if (!std::isfinite(leastsq::sumOfSquares(r)))
    return Error::inFile(fileName,
                         "the misfit of the samples against the deck as written is "
                         "beyond the range of a number");
  if (samples.size() < parameterCount)
    return Error::inFile(fileName, std::to_string(samples.size()) + " samples cannot fit " +
                                       std::to_string(parameterCount) + " parameters");
  return Status::fine();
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

double modelSteps(const leastsq::Jacobian& jac) {
  if (jac.offLine.empty()) return 0;
  double sum = 0;
  for (const std::vector<double>& e : jac.offLine) sum += leastsq::sumOfSquares(e);
  return sum / static_cast<double>(jac.offLine.size());
}

leastsq::Matrix calibrationCovariance(const leastsq::Jacobian& jac,
                                      const std::vector<double>& residuals) {
  const std::size_t n = jac.d.cols;
  const auto inverse = leastsq::inverseNormalMatrix(jac.d, leastsq::Inversion::Elimination);
  if (!inverse) {
    return {n, n, std::vector<double>(n * n, std::numeric_limits<double>::infinity())};
  }
  const double s2 =
      leastsq::residualVariance(leastsq::sumOfSquares(residuals), residuals.size(), n);
  leastsq::Matrix covariance = *inverse;
  for (double& v : covariance.at) v *= s2 + modelSteps(jac);
  return covariance;
}

std::vector<double> calibrationErrors(const leastsq::Jacobian& jac,
                                      const std::vector<double>& residuals) {
  const leastsq::Matrix covariance = calibrationCovariance(jac, residuals);
  std::vector<double> se(covariance.rows);
  for (std::size_t j = 0; j < se.size(); ++j) se[j] = std::sqrt(std::max(0.0, covariance(j, j)));
  return se;
}

namespace {

// "surface samples", "centreline and surface samples": the profiles the
// samples stand for, in the order the file first names them.
std::string samplesSeen(const std::vector<Sample>& samples) {
  std::vector<ProfileKind> kinds;
  for (const Sample& s : samples)
    if (std::find(kinds.begin(), kinds.end(), s.where) == kinds.end()) kinds.push_back(s.where);
  std::string text;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) text += i + 1 == kinds.size() ? " and " : ", ";
    text += profileKindName(kinds[i]);
  }
  return text + " samples";
}

}  // namespace

Determination calibrationDetermination(const leastsq::Jacobian& jac,
                                       const std::vector<double>& residuals,
                                       const std::vector<FitParameter>& parameters,
                                       const std::vector<Sample>& samples) {
  std::vector<double> spans;
  for (const FitParameter& p : parameters) spans.push_back(p.high - p.low);
  const double variance =
      leastsq::residualVariance(leastsq::sumOfSquares(residuals), residuals.size(), spans.size()) +
      modelSteps(jac);
  const leastsq::ResolvedErrors resolved = leastsq::resolvedErrors(jac.d, variance, spans, 0.5);
  Determination d;
  d.notDetermined.assign(parameters.size(), {});
  if (resolved.allResolved) {
    d.standardErrors = calibrationErrors(jac, residuals);
    d.covariance = calibrationCovariance(jac, residuals);
    return d;
  }
  d.standardErrors = resolved.standardErrors;
  d.covariance = resolved.covariance;
  for (std::size_t p = 0; p < parameters.size(); ++p) {
    if (resolved.determined[p]) continue;
    const std::vector<std::size_t>& others = resolved.sharedWith[p];
    if (others.empty()) {
      d.notDetermined[p] =
          samplesSeen(samples) + " do not see " + parameters[p].name + " beyond their scatter";
      continue;
    }
    std::string names = parameters[p].name;
    for (std::size_t i = 0; i < others.size(); ++i)
      names += (i + 1 == others.size() ? " and " : ", ") + parameters[others[i]].name;
    d.notDetermined[p] = "the samples see only a combination of " + names;
  }
  return d;
}

double neighbourNoise(const std::vector<Sample>& samples, const std::vector<double>& residuals) {
  std::vector<std::size_t> order(samples.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto key = [&](std::size_t i) {
    return std::make_tuple(samples[i].element, static_cast<int>(samples[i].where),
                           samples[i].position);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  double sum = 0;
  int pairs = 0;
  for (std::size_t k = 1; k < order.size(); ++k) {
    const Sample& a = samples[order[k - 1]];
    const Sample& b = samples[order[k]];
    if (a.element != b.element || a.where != b.where) continue;
    const double d = residuals[order[k]] - residuals[order[k - 1]];
    sum += d * d;
    ++pairs;
  }
  if (pairs < 5) return std::nan("");
  return std::sqrt(sum / (2.0 * pairs));
}

// The deck edit of these values, on the evaluated length the fit holds
// fixed when --extend-domain lengthened it.
DeckEdit editOn(const std::vector<FitParameter>& parameters, const std::vector<double>& values,
                const DomainExtension& domain) {
  DeckEdit edit = editWith(parameters, values);
  if (domain.extended) {
    edit.domainLeadLength = domain.leadLength;
    edit.domainLength = domain.length;
  }
  return edit;
}

namespace {

// The evaluated length the run with these values needs, as korva run
// --extend-domain finds it from `domain` on; not extended when the answer is
// not clipped there (or no length mends it).
DomainExtension extensionAt(const CaseInput& job, const std::vector<FitParameter>& parameters,
                            const std::vector<double>& values, const DomainExtension& domain) {
  const DeckEdit edit = editOn(parameters, values, domain);
  CaseInput input = job;
  input.edit = &edit;
  DomainExtension found = extendDomain(input);
  found.edit = editOn({}, {}, found);  // the lengths alone: the values are the fit's
  return found;
}

// The d-th deck of a case and its samples: its own (0), then each of others.
const CaseInput& deckJob(const CalibrationCase& c, std::size_t d) {
  return d == 0 ? c.job : c.others[d - 1].job;
}
const std::vector<Sample>& deckSamples(const CalibrationCase& c, std::size_t d) {
  return d == 0 ? c.samples : c.others[d - 1].samples;
}
// How a message names the d-th deck: "the deck" of a calibration of one.
std::string deckWords(const CalibrationCase& c, std::size_t d) {
  return c.others.empty() ? std::string("the deck") : "the deck of " + deckJob(c, d).jobId;
}

struct Objective {
  const CalibrationCase* c;
  std::vector<double> heatb0;  // each deck's own offset as written, the case's first
  DomainExtension domain;      // the evaluated length every run uses
  int runs = 0;
  double best = std::numeric_limits<double>::infinity();

  std::size_t decks() const { return heatb0.size(); }

  // Every deck run with the edit, the case's own first; the list ends at
  // the first deck that stops.
  std::vector<CaseOutcome> runDecks(const DeckEdit* edit) {
    std::vector<CaseOutcome> out;
    for (std::size_t d = 0; d < decks(); ++d) {
      out.push_back(runCalibrationCase(deckJob(*c, d), edit));
      ++runs;
      if (out.back().status != 0) break;
    }
    return out;
  }

  // The scaled residuals of every deck's samples against its run, one after
  // another in the order of the decks.
  std::vector<double> stacked(const std::vector<const CaseStore*>& stores) const {
    std::vector<double> r;
    for (std::size_t d = 0; d < decks(); ++d) {
      const std::vector<double> own = scaledResiduals(deckSamples(*c, d), *stores[d], heatb0[d]);
      r.insert(r.end(), own.begin(), own.end());
    }
    return r;
  }

  std::vector<double> values(const std::vector<double>& unit) const {
    std::vector<double> v(unit.size());
    for (std::size_t i = 0; i < unit.size(); ++i) {
      const FitParameter& p = c->parameters[i];
      v[i] = p.low + std::clamp(unit[i], 0.0, 1.0) * (p.high - p.low);
    }
    return v;
  }

  // The scaled residuals of the runs with these values; empty when one
  // stopped.
  std::vector<double> residuals(const std::vector<double>& v) {
    const DeckEdit edit = editOn(c->parameters, v, domain);
    const std::vector<CaseOutcome> run = runDecks(&edit);
    if (run.size() < decks() || run.back().status != 0) return {};
    return stacked(storesOf(run));
  }

  static std::vector<const CaseStore*> storesOf(const std::vector<CaseOutcome>& runs) {
    std::vector<const CaseStore*> s;
    for (const CaseOutcome& r : runs) s.push_back(r.store.get());
    return s;
  }

  double sumOfSquares(const std::vector<double>& unit) {
    const std::vector<double> r = residuals(values(unit));
    // A run stopped by its input (a box beyond the metallurgical length, say)
    // lies outside what can be fitted: far worse than any run that completes.
    // So does a run whose profiles give no finite misfit.
    const double f = r.empty() ? 1e30 : leastsq::sumOfSquares(r);
    return std::isfinite(f) ? f : 1e30;
  }
};

// The Jacobian J of the residuals at the optimum, for the standard errors of
// the fitted values and the Gauss-Newton steps that polish them. Each
// column of J is the slope of a straight line through the residuals at the
// optimum and at four points around it (2 % and 4 % of the value on either
// side, at least a thousandth of the range). The model's answer moves in
// small jumps of its own as its time step and grid follow the parameters, so
// the residuals scatter about those lines; what lies off them is the
// model's own steps of calibrationErrors.
std::optional<leastsq::Jacobian> jacobianAt(Objective& o, const std::vector<double>& unit,
                                            const std::vector<double>& r0) {
  const std::size_t n = unit.size();
  leastsq::DifferenceRule rule;
  rule.kind = leastsq::Differences::Line;
  rule.lower.assign(n, 0.0);
  rule.upper.assign(n, 1.0);
  for (std::size_t j = 0; j < n; ++j) {
    const FitParameter& p = o.c->parameters[j];
    const double value = p.low + unit[j] * (p.high - p.low);
    rule.step.push_back(std::max(0.02 * std::fabs(value) / (p.high - p.low), 1e-3));
    rule.scale.push_back(p.high - p.low);
  }
  return leastsq::jacobianOf(
      [&](const std::vector<double>& at) { return o.residuals(o.values(at)); }, unit, r0, rule);
}

// The most Gauss-Newton steps taken from the optimum of the search.
constexpr int kPolishSteps = 3;

// Per element named in the decks (in the order the first deck lists them),
// the RMS of its samples' residuals over every deck, each in its own
// deck's change; `stores` are the decks as written.
std::vector<ElementMisfit> elementMisfits(const CalibrationCase& c,
                                          const std::vector<const CaseStore*>& stores,
                                          const std::vector<double>& before,
                                          const std::vector<double>& after) {
  struct Sums {
    std::string element;
    double b = 0, a = 0;
    int n = 0;
  };
  std::vector<Sums> sums;
  std::size_t at = 0;  // the deck's first residual
  for (std::size_t d = 0; d < stores.size(); ++d) {
    const CaseStore& s = *stores[d];
    const std::vector<Sample>& samples = deckSamples(c, d);
    for (int e = 1; e <= s.elementCount; ++e) {
      const ElementSpec& el = s.elements(e);
      const std::string name(trimmedName(el.name.view()));
      auto sum =
          std::find_if(sums.begin(), sums.end(), [&](const Sums& x) { return x.element == name; });
      if (sum == sums.end()) sum = sums.insert(sums.end(), Sums{name});
      const double change = static_cast<double>(el.cNew) - static_cast<double>(el.cOld);
      for (std::size_t i = 0; i < samples.size(); ++i) {
        if (elementIndex(s, samples[i].element) != e) continue;
        sum->b += std::pow(before[at + i] * change, 2);
        sum->a += std::pow(after[at + i] * change, 2);
        ++sum->n;
      }
    }
    at += samples.size();
  }
  std::vector<ElementMisfit> out;
  for (const Sums& x : sums)
    if (x.n > 0) out.push_back({x.element, std::sqrt(x.b / x.n), std::sqrt(x.a / x.n)});
  return out;
}

// The coarse stage: the start and four points per parameter (and four more)
// of a Halton set within the bounds, one run each; x becomes the best of
// them. Deterministic: the set is the same on every call.
void coarseStage(Objective& o, std::vector<double>& x, int& remaining) {
  const std::size_t n = x.size();
  const int points = static_cast<int>(4 + 4 * n);
  auto prime = [](std::size_t k) {
    int found = 0;
    for (int c = 2;; ++c) {
      bool isPrime = true;
      for (int d = 2; d * d <= c; ++d) isPrime = isPrime && c % d != 0;
      if (isPrime && static_cast<std::size_t>(found++) == k) return c;
    }
  };
  auto halton = [](int index, int base) {
    double f = 1, r = 0;
    for (int i = index; i > 0; i /= base) {
      f /= base;
      r += f * (i % base);
    }
    return r;
  };
  const int before = o.runs;
  std::vector<double> best = x;
  double bestValue = o.sumOfSquares(x);
  for (int i = 1; i <= points && o.runs - before < remaining; ++i) {
    std::vector<double> at(n);
    for (std::size_t k = 0; k < n; ++k) at[k] = halton(i, prime(k));
    const double value = o.sumOfSquares(at);
    if (value < bestValue) {
      bestValue = value;
      best = at;
    }
  }
  remaining -= o.runs - before;
  x = best;
}

// Where a search of several decks stops: a change of every value below this
// fraction of its bounds' span. A pass of subplex that closes in to 1e-7 of
// the span spends some 150 points on two values, steps far finer than the
// samples place them (their standard errors are some per cent of the span)
// and than the Gauss-Newton steps after the search move them; one deck can
// afford that, but every point of a joint fit runs each deck, and twelve
// transitions on 4000 runs have only some 330 points for both passes.
constexpr double kJointSearchTolerance = 1e-4;

// Subplex from x, then once more from where it ended with a smaller first
// step: the model's answer moves in small steps of its own, which can stop a
// simplex short of the optimum; a restart walks on from there. x ends at the
// best point found; `remaining` runs are spent from; `settled` says whether
// the last pass met its tolerances. Returns why the fit failed, empty when
// it did not.
std::string searchFrom(Objective& o, std::vector<double>& x, int& remaining, bool& settled) {
  const std::size_t n = x.size();
  for (double step : {0.05, 0.01}) {
    if (remaining <= 0) {
      settled = false;  // no runs left for the restart
      break;
    }
    leastsq::BoundedSearch search;
    search.method = leastsq::Method::Subplex;
    search.lower.assign(n, 0.0);
    search.upper.assign(n, 1.0);
    search.xtolAbs = o.decks() > 1 ? kJointSearchTolerance : 1e-7;
    search.ftolRel = 1e-12;
    // Each point runs every deck.
    search.maxEvaluations = std::max(1, remaining / static_cast<int>(o.decks()));
    search.initialStep.assign(n, step);
    const int before = o.runs;
    const leastsq::Minimum m = leastsq::minimise(
        search, [&](const std::vector<double>& unit) { return o.sumOfSquares(unit); }, x);
    x = m.x;
    if (m.stop == leastsq::Stop::Converged || m.stop == leastsq::Stop::EvaluationLimit) {
      // The last pass decides: one stopped by the run limit has not settled.
      settled = m.stop == leastsq::Stop::Converged;
    } else {
      // A stop by the rounding of the misfit leaves the best point in x, as
      // far as it goes; a failure that found no point is reported.
      if (!std::isfinite(m.value)) return "the fit failed: " + m.reason;
      settled = true;
    }
    remaining -= o.runs - before;
  }
  return {};
}

}  // namespace

Result<CalibrationResult> calibrate(const CalibrationCase& c) {
  CalibrationResult result;
  result.resolution = c.job.resolution;
  result.parameters = c.parameters;
  const CaseOutcome asWritten = runCalibrationCase(c.job, nullptr);
  result.runs = 1;
  if (asWritten.status != 0)
    return Error::plain(deckWords(c, 0) +
                        " as written does not run: " + withoutLeadWord(asWritten.stopMessage));
  const CaseStore& s0 = *asWritten.store;
  result.model = runModelOf(s0);
  result.runDate = currentRunDate();
  if (std::string e = settleFitParameters(result.parameters, s0); !e.empty()) {
    return Error::plain(e);
  }
  // With other decks the samples of all of them together fit the values.
  const std::size_t least = c.others.empty() ? result.parameters.size() : 0;
  if (Status checked = checkSamples(c.samples, s0, c.samplesName, least); !checked.ok())
    return checked.error();
  // The extension sets the evaluated length itself.
  for (const FitParameter& p : result.parameters) {
    if (c.extendDomain && (p.name == "domainLeadLength" || p.name == "domainLength"))
      return Error::plain("--extend-domain sets " + p.name + " itself; it cannot be fitted too");
  }
  if (c.extendDomain && !c.others.empty())
    return Error::plain("--extend-domain lengthens the evaluated length of one deck only");
  // Every other deck as written runs, and its samples can be weighed on it.
  std::vector<CaseOutcome> othersWritten;
  std::vector<double> heatb0{s0.heatb};
  for (const CalibrationDeck& d : c.others) {
    othersWritten.push_back(runCalibrationCase(d.job, nullptr));
    ++result.runs;
    const CaseOutcome& run = othersWritten.back();
    if (run.status != 0)
      return Error::plain(deckWords(c, heatb0.size()) +
                          " as written does not run: " + withoutLeadWord(run.stopMessage));
    if (Status checked = checkSamples(d.samples, *run.store, d.samplesName, 0); !checked.ok())
      return checked.error();
    heatb0.push_back(run.store->heatb);
  }
  CalibrationCase settled = c;
  settled.parameters = result.parameters;
  Objective o{&settled, heatb0, {}};
  std::vector<Sample> allSamples;
  for (std::size_t d = 0; d < o.decks(); ++d)
    allSamples.insert(allSamples.end(), deckSamples(c, d).begin(), deckSamples(c, d).end());

  const std::size_t n = settled.parameters.size();
  std::vector<double> start(n);
  for (std::size_t i = 0; i < n; ++i) {
    const FitParameter& p = settled.parameters[i];
    start[i] = (p.start - p.low) / (p.high - p.low);
  }
  std::vector<double> x = start;
  int remaining = c.maxRuns;
  if (c.extendDomain) o.domain = extensionAt(c.job, settled.parameters, o.values(x), {});
  if (c.coarse) coarseStage(o, x, remaining);
  std::vector<CaseOutcome> fitted;
  for (int round = 1;; ++round) {
    if (std::string failed = searchFrom(o, x, remaining, result.settled); !failed.empty())
      return Error::plain(failed);
    result.values = o.values(x);
    const DeckEdit edit = editOn(settled.parameters, result.values, o.domain);
    fitted = o.runDecks(&edit);
    if (fitted.back().status != 0)
      return Error::plain(
          deckWords(c, fitted.size() - 1) +
          " does not run with the fitted values: " + withoutLeadWord(fitted.back().stopMessage));
    // A fitted answer clipped on the length the fit held: lengthen it from
    // the fitted values and fit on from there.
    if (!c.extendDomain || !result.settled || round == kCalibrationDomainRounds) break;
    const DomainExtension again = extensionAt(c.job, settled.parameters, result.values, o.domain);
    if (!again.extended) break;
    const bool longer = again.length != o.domain.length || again.leadLength != o.domain.leadLength;
    o.domain = again;
    if (!longer) break;  // the longest length is reached
  }
  // "Before" is the deck as written (on the length the fit used), whatever
  // start the fit was given.
  CaseOutcome onDomain;
  std::vector<const CaseStore*> beforeRuns{&s0};
  if (o.domain.extended) {
    onDomain = runCalibrationCase(c.job, &o.domain.edit);
    ++o.runs;
    if (onDomain.status != 0)
      return Error::plain("the deck as written does not run on the extended evaluated length: " +
                          withoutLeadWord(onDomain.stopMessage));
    beforeRuns[0] = onDomain.store.get();
  }
  for (const CaseOutcome& run : othersWritten) beforeRuns.push_back(run.store.get());
  const std::vector<double> before = o.stacked(beforeRuns);
  std::vector<double> after = o.stacked(Objective::storesOf(fitted));
  if (!std::isfinite(leastsq::sumOfSquares(after)))
    return Error::plain("the misfit of the run with the fitted values is not a finite number");
  // The model's own steps can hold a simplex on a ledge beside the optimum
  // of the smooth misfit; the lines through the points around it (the
  // Jacobian of the standard errors) see past the ledge. A Gauss-Newton step
  // on them that lowers the misfit is taken, and the Jacobian found again
  // there; only while every value is determined.
  Determination determined;
  for (int step = 0;; ++step) {
    const std::optional<leastsq::Jacobian> jac = jacobianAt(o, x, after);
    if (!jac) {  // too few of the runs around the optimum complete
      determined = {std::vector<double>(n, std::nan("")),
                    std::vector<std::string>(n, "too few runs around the fitted values complete"),
                    {n, n, std::vector<double>(n * n, std::nan(""))}};
      break;
    }
    determined = calibrationDetermination(*jac, after, settled.parameters, allSamples);
    const bool all = std::all_of(determined.notDetermined.begin(), determined.notDetermined.end(),
                                 [](const std::string& why) { return why.empty(); });
    if (!all || step == kPolishSteps) break;
    const auto inverse = leastsq::inverseNormalMatrix(jac->d, leastsq::Inversion::Elimination);
    if (!inverse) break;
    const std::vector<double> move = leastsq::shiftOf(jac->d, *inverse, after);
    std::vector<double> to = x;
    for (std::size_t j = 0; j < n; ++j) {
      const FitParameter& p = settled.parameters[j];
      to[j] = std::clamp(x[j] - move[j] / (p.high - p.low), 0.0, 1.0);
    }
    if (to == x) break;
    const DeckEdit edit = editOn(settled.parameters, o.values(to), o.domain);
    std::vector<CaseOutcome> polished = o.runDecks(&edit);
    if (polished.back().status != 0) break;
    std::vector<double> r = o.stacked(Objective::storesOf(polished));
    if (!(leastsq::sumOfSquares(r) < leastsq::sumOfSquares(after))) break;
    x = to;
    result.values = o.values(x);
    fitted = std::move(polished);
    after = std::move(r);
  }
  result.standardErrors = std::move(determined.standardErrors);
  result.notDetermined = std::move(determined.notDetermined);
  result.covariance = std::move(determined.covariance);
  result.rmsBefore = rms(before);
  result.rmsAfter = rms(after);
  result.sampleNoise = neighbourNoise(allSamples, after);
  result.aboveNoise =
      std::isfinite(result.sampleNoise) && result.rmsAfter > kMisfitAboveNoise * result.sampleNoise;
  std::vector<const CaseStore*> written{&s0};
  for (const CaseOutcome& run : othersWritten) written.push_back(run.store.get());
  std::size_t at = 0;  // the deck's first residual
  for (std::size_t d = 0; d < o.decks(); ++d) {
    const std::vector<Sample>& samples = deckSamples(c, d);
    const CaseStore& s = *written[d];
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const Sample& sm = samples[i];
      const ElementSpec& el = s.elements(elementIndex(s, sm.element));
      const double change = static_cast<double>(el.cNew) - static_cast<double>(el.cOld);
      result.residuals.push_back({sm.line, sm.position, sm.element, sm.where, sm.value,
                                  sm.value - before[at + i] * change,
                                  sm.value - after[at + i] * change});
    }
    const auto part = [&](const std::vector<double>& r) {
      return rms(std::vector<double>(r.begin() + static_cast<std::ptrdiff_t>(at),
                                     r.begin() + static_cast<std::ptrdiff_t>(at + samples.size())));
    };
    result.decks.push_back(
        {part(before), part(after), cutsOf(*beforeRuns[d]), cutsOf(*fitted[d].store)});
    at += samples.size();
  }
  result.elements = elementMisfits(c, written, before, after);
  result.runs += o.runs;
  result.cutsBefore = cutsOf(*beforeRuns[0]);
  result.cutsAfter = cutsOf(*fitted[0].store);
  result.profilesBefore = profileViewOf(*beforeRuns[0]);
  result.profilesAfter = profileViewOf(*fitted[0].store);
  result.domain = o.domain;
  return result;
}

}  // namespace korva
