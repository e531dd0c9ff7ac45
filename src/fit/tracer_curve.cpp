#include "fit/tracer_curve.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "textio/csv.h"
#include "textio/number_parse.h"
#include "textio/number_text.h"

namespace korva {

namespace {

std::string fmt(double v) { return significantText(v); }

constexpr double kSecondsPerDay = 86400;

}  // namespace

Result<TracerCurve> readTracerCurve(std::istream& in, const std::string& name) {
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  TracerCurve c;
  c.name = name;
  const Result<CsvTable> table = readCsv(text, name);
  if (!table.ok()) return table.error();
  bool first = true;
  double firstClock = 0, lastClock = 0, days = 0;
  for (const CsvRow& row : table->rows) {
    const std::vector<std::string>& f = row.fields;
    const std::optional<Result<double>> clock =
        f.size() >= 1 ? csvClockSeconds(*table, f[0]) : std::nullopt;
    const Result<double> t = clock           ? *clock
                             : f.size() >= 1 ? csvNumber(*table, f[0])
                                             : Error::plain("");
    const Result<double> v = f.size() >= 2 ? csvNumber(*table, f[1]) : Error::plain("");
    // The first row is the header unless it holds two values.
    if (first && !(t.ok() && v.ok())) {
      first = false;
      continue;
    }
    first = false;
    const int lineNo = row.line;
    if (f.size() != 2) {
      return Error{name, lineNo,
                   "expected two values (time in s or hh:mm:ss, concentration), found " +
                       std::to_string(f.size())};
    }
    if (!t.ok()) return Error{name, lineNo, "the time " + t.error().message};
    if (!v.ok()) return Error{name, lineNo, "the concentration " + v.error().message};
    if (!c.time.empty() && clock.has_value() != c.clock) {
      return Error{name, lineNo,
                   "the time " + f[0] + " is " + (clock ? "a clock time" : "in seconds") +
                       ", but line " + std::to_string(c.line.front()) + " gave " +
                       (c.clock ? "a clock time" : "seconds") + "; a curve holds one kind of time"};
    }
    double time = *t;
    if (clock) {
      // Counted from the first point's clock time; a clock that goes back
      // has passed midnight.
      if (c.time.empty()) {
        firstClock = *t;
      } else if (*t < lastClock) {
        days += 1;
      }
      lastClock = *t;
      time = *t + days * kSecondsPerDay - firstClock;
      c.clock = true;
    } else if (time < 0) {
      return Error{name, lineNo,
                   "the time " + f[0] + " s is negative; times count from the start of the test"};
    }
    if (!c.time.empty() && !(time > c.time.back())) {
      return Error{name, lineNo,
                   "the time " + f[0] + (clock ? " (" + fmt(time) + " s)" : " s") +
                       " does not come after " + fmt(c.time.back()) + " s of line " +
                       std::to_string(c.line.back()) + "; times must increase"};
    }
    c.time.push_back(time);
    c.conc.push_back(*v);
    c.line.push_back(lineNo);
  }
  if (static_cast<int>(c.time.size()) < kMinCurvePoints) {
    return Error{name, 0,
                 std::to_string(c.time.size()) + " points; a fit needs at least " +
                     std::to_string(kMinCurvePoints)};
  }
  return c;
}

namespace {

// Values beyond what double arithmetic carries through (1e300 s, say) leave
// the curves without numbers; such a curve is refused, not fitted.
std::optional<Error> notNumbers(const NormalisedCurve& r, const std::string& name) {
  for (std::size_t i = 0; i < r.theta.size(); ++i) {
    if (!std::isfinite(r.theta[i]) || !std::isfinite(r.F[i]) || !std::isfinite(r.E[i])) {
      return Error{name, 0,
                   "its times or concentrations are too large to be made dimensionless (point " +
                       std::to_string(i + 1) + ")"};
    }
  }
  return std::nullopt;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  const std::size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  const double upper = v[mid];
  if (v.size() % 2 == 1) return upper;
  return 0.5 * (upper + *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid)));
}

// One point's standard deviation from the scatter of each point about the
// line through its neighbours: the median absolute second difference over
// 0.6745 (the normal's), over the root of the second difference's variance
// in units of one point's.
double curveNoise(const std::vector<double>& t, const std::vector<double>& c) {
  std::vector<double> off;
  for (std::size_t i = 1; i + 1 < c.size(); ++i) {
    const double w = (t[i] - t[i - 1]) / (t[i + 1] - t[i - 1]);
    const double onLine = c[i - 1] + w * (c[i + 1] - c[i - 1]);
    // c[i] - onLine has the variance (1 + w^2 + (1 - w)^2) of one point's.
    off.push_back(std::fabs(c[i] - onLine) / std::sqrt(1 + w * w + (1 - w) * (1 - w)));
  }
  const double typical = median(off) / 0.6745;
  if (typical > 0 || off.empty()) return typical;
  // A logger's steps of resolution can leave most points on the line through
  // their neighbours: the root mean square of what is off it.
  double ss = 0;
  for (double v : off) ss += v * v;
  return std::sqrt(ss / static_cast<double>(off.size()));
}

// The level of the first three points (the lowest of them: a curve may rise
// from its first point on) and the highest rise above it (of the points with
// both neighbours, each taken as the median of the three).
struct Rise {
  double start = 0, height = 0;
};

Rise riseOf(const std::vector<double>& c) {
  Rise r;
  r.start = std::min({c[0], c[1], c[2]});
  double top = r.start;
  for (std::size_t i = 1; i + 1 < c.size(); ++i)
    top = std::max(top, median({c[i - 1], c[i], c[i + 1]}));
  r.height = top - r.start;
  return r;
}

constexpr double kOutlierNoises = 5, kOutlierRise = 0.05;
constexpr double kAppearanceNoises = 4, kAppearanceRise = 0.02;
constexpr double kPulseEnd = 0.5;
constexpr double kPlateauErrors = 4, kPlateauStep = 0.005;

std::string linesText(const std::vector<int>& line, int from, int to) {
  return "lines " + std::to_string(line[from]) + " to " + std::to_string(line[to]);
}

}  // namespace

Result<NormalisedCurve> normaliseCurve(const TracerCurve& c, TestKind kind, double volume,
                                       double flow) {
  if (!(volume > 0) || !std::isfinite(volume)) {
    return Error{"", 0, "the tundish volume must be above 0 m3; got " + fmt(volume)};
  }
  if (!(flow > 0) || !std::isfinite(flow)) {
    return Error{"", 0, "the flow must be above 0 m3/s; got " + fmt(flow)};
  }
  NormalisedCurve r;
  r.kind = kind;
  r.volume = volume;
  r.flow = flow;
  r.nominalTime = volume / flow;

  // Points far outside their neighbours are flagged and left out.
  const int all = static_cast<int>(c.time.size());
  const double noise = curveNoise(c.time, c.conc);
  const Rise rough = riseOf(c.conc);
  const double outlierLimit = std::max(kOutlierNoises * noise, kOutlierRise * rough.height);
  for (int i = 0; i < all; ++i) {
    const int from = std::clamp(i - 2, 0, std::max(0, all - 5));
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (int j = from; j < std::min(all, from + 5); ++j) {
      if (j == i) continue;
      lo = std::min(lo, c.conc[j]);
      hi = std::max(hi, c.conc[j]);
    }
    // The end points have neighbours on one side only: a curve rising or
    // falling there leaves them outside their neighbours' range by about
    // its width, which is allowed. The first point stands before any tracer
    // arrives: only a point above the range is out of place there.
    const double spread = i == 0 || i == all - 1 ? hi - lo : 0.0;
    const double outside =
        i == 0 ? c.conc[i] - hi - spread : std::max(c.conc[i] - hi, lo - c.conc[i]) - spread;
    if (rough.height > 0 && outside > outlierLimit) {
      r.flagged.push_back({c.line[i], c.time[i], c.conc[i]});
      continue;
    }
    r.time.push_back(c.time[i]);
    r.conc.push_back(c.conc[i]);
    r.line.push_back(c.line[i]);
  }
  const int n = static_cast<int>(r.time.size());
  if (n < kMinCurvePoints) {
    return Error{c.name, 0,
                 std::to_string(n) + " points besides the " + std::to_string(r.flagged.size()) +
                     " far outside their neighbours; a fit needs at least " +
                     std::to_string(kMinCurvePoints)};
  }
  r.noise = curveNoise(r.time, r.conc);

  // The first appearance, and the baseline from the points before it.
  const Rise rise0 = riseOf(r.conc);
  const double above =
      std::max(kAppearanceNoises * r.noise, kAppearanceRise * std::max(0.0, rise0.height));
  int appears = n;
  for (int i = 0; i + 2 < n; ++i) {
    if (r.conc[i] - rise0.start > above && r.conc[i + 1] - rise0.start > above &&
        r.conc[i + 2] - rise0.start > above) {
      appears = i;
      break;
    }
  }
  int nb = appears == n ? std::min(n, 3) : std::max(1, appears);
  const auto level = [&](int points) {
    std::vector<int> order(points);
    for (int i = 0; i < points; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return r.conc[a] < r.conc[b]; });
    const int trim = points / 5;
    r.baseline = 0;
    for (int k = trim; k < points - trim; ++k) r.baseline += r.conc[order[k]];
    r.baseline /= points - 2 * trim;
  };
  level(nb);
  // A gradual rise starts before it stands clear of the noise: the points
  // above the level after the last one at or below it belong to the rise
  // (a point at the level, within its rounding, is at it).
  if (appears < n) {
    const double atLevel = 1e-9 * std::max(std::fabs(r.baseline), rise0.height);
    int last = nb - 1;
    while (last > 0 && r.conc[last] > r.baseline + atLevel) --last;
    if (last + 1 < nb) {
      nb = last + 1;
      level(nb);
    }
  }
  r.baselinePoints = nb;
  if (nb >= 3) {
    double ss = 0;
    for (int i = 0; i < nb; ++i) ss += (r.conc[i] - r.baseline) * (r.conc[i] - r.baseline);
    r.baselineNoise = std::sqrt(ss / (nb - 1));
  }

  r.theta.resize(n);
  std::vector<double> rise(n);
  for (int i = 0; i < n; ++i) {
    r.theta[i] = r.time[i] * flow / volume;
    rise[i] = r.conc[i] - r.baseline;
  }
  r.F.assign(n, 0.0);
  r.E.assign(n, 0.0);

  // The last tenth of the points, and the shape: back at the baseline or
  // level.
  const int tenth = std::max(2, n / 10);
  const int from = n - tenth;
  const std::string lines = linesText(r.line, from, n - 1);
  double endSum = 0;
  for (int i = from; i < n; ++i) endSum += rise[i];
  const double end = endSum / tenth;
  const double highest = rise0.height + rise0.start - r.baseline;
  if (highest > kAppearanceNoises * r.noise && highest > 0) {
    const std::string share = fixedText(100 * end / highest, 0) + " % of its highest rise";
    if (kind == TestKind::Step && end < kPulseEnd * highest) {
      return Error{c.name, 0,
                   "the curve returns to its baseline: its last tenth (" + lines + ") averages " +
                       share + "; it looks like a pulse test, not a step (give --pulse)"};
    }
    if (kind == TestKind::Pulse && end >= kPulseEnd * highest) {
      return Error{c.name, 0,
                   "the curve levels off: its last tenth (" + lines + ") averages " + share +
                       "; it looks like a step test, not a pulse (leave out --pulse)"};
    }
  }

  if (kind == TestKind::Step) {
    const double step = end;
    if (!(step > 0)) {
      return Error{c.name, 0,
                   "no step: the mean of the last tenth of the points (" + lines + ") " +
                       fmt(step + r.baseline) + " is not above the baseline " + fmt(r.baseline)};
    }
    // The drift of the last tenth: the rise of the straight line through its
    // points from its first time to its last, against its standard error.
    double tMean = 0;
    for (int i = from; i < n; ++i) tMean += r.time[i];
    tMean /= tenth;
    double sxx = 0, sxy = 0;
    for (int i = from; i < n; ++i) {
      sxx += (r.time[i] - tMean) * (r.time[i] - tMean);
      sxy += (r.time[i] - tMean) * (rise[i] - end);
    }
    const double slope = sxy / sxx;
    double ssr = 0;
    for (int i = from; i < n; ++i) {
      const double off = rise[i] - end - slope * (r.time[i] - tMean);
      ssr += off * off;
    }
    const double own = tenth > 2 ? std::sqrt(ssr / (tenth - 2)) : 0.0;
    const double span = r.time[n - 1] - r.time[from];
    const double drift = slope * span;
    const double driftError = std::max(own, r.noise) / std::sqrt(sxx) * span;
    const double allowed = std::max(kPlateauErrors * driftError, kPlateauStep * step);
    if (std::fabs(drift) > allowed) {
      return Error{c.name, 0,
                   "no plateau: over the last tenth of the points (" + lines + ") the curve " +
                       (drift > 0 ? "rises" : "falls") + " by " + fmt(std::fabs(drift)) + " (" +
                       fixedText(100 * std::fabs(drift) / step, 1) + " % of the step " + fmt(step) +
                       "), more than the " + fmt(allowed) +
                       " its noise allows (four standard errors of that rise, or 0.5 % of the "
                       "step); the curve has not levelled off"};
    }
    r.scale = step;
    for (int i = 0; i < n; ++i) r.F[i] = rise[i] / step;
    // E as the derivative of F: central differences, one-sided at the ends.
    for (int i = 0; i < n; ++i) {
      const int a = i == 0 ? 0 : i - 1;
      const int b = i == n - 1 ? n - 1 : i + 1;
      r.E[i] = (r.F[b] - r.F[a]) / (r.theta[b] - r.theta[a]);
    }
    if (auto e = notNumbers(r, c.name)) return *e;
    return r;
  }

  // Pulse: the integral over theta by trapezoids.
  double integral = 0;
  for (int i = 1; i < n; ++i) {
    integral += 0.5 * (rise[i - 1] + rise[i]) * (r.theta[i] - r.theta[i - 1]);
  }
  if (!(integral > 0)) {
    return Error{c.name, 0,
                 "no tracer: the pulse does not rise above its baseline " + fmt(r.baseline)};
  }
  r.scale = integral;
  for (int i = 0; i < n; ++i) r.E[i] = rise[i] / integral;
  for (int i = 1; i < n; ++i) {
    r.F[i] = r.F[i - 1] + 0.5 * (r.E[i - 1] + r.E[i]) * (r.theta[i] - r.theta[i - 1]);
  }
  if (auto e = notNumbers(r, c.name)) return *e;
  return r;
}

}  // namespace korva
