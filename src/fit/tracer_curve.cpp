#include "fit/tracer_curve.h"

#include <cmath>
#include <iterator>
#include <optional>

#include "textio/csv.h"
#include "textio/number_text.h"

namespace korva {

namespace {

std::string fmt(double v) { return significantText(v); }

}  // namespace

Result<TracerCurve> readTracerCurve(std::istream& in, const std::string& name) {
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  TracerCurve c;
  c.name = name;
  const Result<CsvTable> table = readCsv(text, name);
  if (!table.ok()) return table.error();
  bool first = true;
  for (const CsvRow& row : table->rows) {
    const std::vector<std::string>& f = row.fields;
    const Result<double> t = f.size() >= 1 ? csvNumber(*table, f[0]) : Error::plain("");
    const Result<double> v = f.size() >= 2 ? csvNumber(*table, f[1]) : Error::plain("");
    // The first row is the header unless it holds two numbers.
    if (first && !(t.ok() && v.ok())) {
      first = false;
      continue;
    }
    first = false;
    const int lineNo = row.line;
    if (f.size() != 2) {
      return Error{
          name, lineNo,
          "expected two values (time in s, concentration), found " + std::to_string(f.size())};
    }
    if (!t.ok()) return Error{name, lineNo, "the time " + t.error().message};
    if (!v.ok()) return Error{name, lineNo, "the concentration " + v.error().message};
    if (!c.time.empty() && !(*t > c.time.back())) {
      return Error{name, lineNo,
                   "the time " + f[0] + " s does not come after " + fmt(c.time.back()) +
                       " s of line " + std::to_string(c.line.back()) + "; times must increase"};
    }
    c.time.push_back(*t);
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

}  // namespace

Result<NormalisedCurve> normaliseCurve(const TracerCurve& c, TestKind kind, double volume,
                                       double flow) {
  if (!(volume > 0) || !std::isfinite(volume)) {
    return Error{"", 0, "the tundish volume must be above 0 m3; got " + fmt(volume)};
  }
  if (!(flow > 0) || !std::isfinite(flow)) {
    return Error{"", 0, "the flow must be above 0 m3/s; got " + fmt(flow)};
  }
  const int n = static_cast<int>(c.time.size());
  NormalisedCurve r;
  r.kind = kind;
  r.volume = volume;
  r.flow = flow;
  r.nominalTime = volume / flow;
  r.time = c.time;
  r.baseline = c.conc.front();
  r.theta.resize(n);
  std::vector<double> rise(n);
  for (int i = 0; i < n; ++i) {
    r.theta[i] = c.time[i] * flow / volume;
    rise[i] = c.conc[i] - r.baseline;
  }
  r.F.assign(n, 0.0);
  r.E.assign(n, 0.0);

  if (kind == TestKind::Step) {
    // The plateau: the last tenth of the points, in two halves.
    const int tenth = std::max(2, n / 10);
    const int from = n - tenth;
    const int half = tenth / 2;
    double sumA = 0, sumB = 0;
    for (int i = from; i < from + half; ++i) sumA += rise[i];
    for (int i = from + half; i < n; ++i) sumB += rise[i];
    const double meanA = sumA / half;
    const double meanB = sumB / (tenth - half);
    const double step = (sumA + sumB) / tenth;
    const std::string lines =
        "lines " + std::to_string(c.line[from]) + " to " + std::to_string(c.line[n - 1]);
    if (!(step > 0)) {
      return Error{c.name, 0,
                   "no step: the mean of the last tenth of the points (" + lines + ") " +
                       fmt(step + r.baseline) + " is not above the first point's " +
                       fmt(r.baseline)};
    }
    if (std::fabs(meanA - meanB) > 0.02 * step) {
      return Error{c.name, 0,
                   "no plateau: the halves of the last tenth of the points (" + lines +
                       ") average " + fmt(meanA + r.baseline) + " and " + fmt(meanB + r.baseline) +
                       ", more than 2 % of the step " + fmt(step) +
                       " apart; the curve has not levelled off"};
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
                 "no tracer: the pulse does not rise above its first point's " + fmt(r.baseline)};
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
