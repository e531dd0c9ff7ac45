#include "plan/cut_plan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "textio/number_parse.h"
#include "textio/number_text.h"

namespace korva {

namespace {

// The most grid cuts a plan is searched over (2^21 - 1: 20 km at a step of
// 0.01 m).
constexpr long kMostCuts = (1L << 21) - 1;

// A grid position: the first cut and k steps.
double gridAt(double firstCut, double step, long k) {
  return firstCut + static_cast<double>(k) * step;
}

// The composition of `values` at x, linear between positions and constant
// beyond either end.
double valueAt(const std::vector<double>& positions, const std::vector<double>& values, double x) {
  if (x <= positions.front()) return values.front();
  if (x >= positions.back()) return values.back();
  const auto hi = std::upper_bound(positions.begin(), positions.end(), x);
  const std::size_t j = static_cast<std::size_t>(hi - positions.begin());
  const double x0 = positions[j - 1], x1 = positions[j];
  const double w = (x - x0) / (x1 - x0);
  return values[j - 1] + (values[j] - values[j - 1]) * w;
}

// How far the profile leaves [min, max] on [a, b] at its worst (0 or below:
// it stays within), and where.
struct Excursion {
  double amount = -std::numeric_limits<double>::infinity();
  double position = 0;
};

Excursion worstExcursion(const std::vector<double>& positions, const std::vector<double>& values,
                         const GradeLimit& limit, double a, double b) {
  Excursion worst;
  auto look = [&](double x, double v) {
    const double out = std::max(v - limit.max, limit.min - v);
    if (out > worst.amount) worst = {out, x};
  };
  look(a, valueAt(positions, values, a));
  const auto first = std::upper_bound(positions.begin(), positions.end(), a);
  for (auto p = first; p != positions.end() && *p < b; ++p) {
    look(*p, values[static_cast<std::size_t>(p - positions.begin())]);
  }
  look(b, valueAt(positions, values, b));
  return worst;
}

// The first element of the grade that the piece leaves, at its worst point.
bool ruledOutBy(const PlanProduct& product, const Grade& grade, double a, double b, RuledOut* why) {
  for (const GradeLimit& limit : grade.limits) {
    const PlanElement& e = product.elements[static_cast<std::size_t>(limit.element)];
    Excursion worst;
    for (const std::vector<double>& values : e.profiles) {
      const Excursion x = worstExcursion(product.positions, values, limit, a, b);
      if (x.amount > worst.amount) worst = x;
    }
    if (worst.amount > 0) {
      if (why) *why = {e.name, worst.position};
      return true;
    }
  }
  return false;
}

// The last grid cut j in [k, horizon] for which [x_k, x_j] meets the grade,
// for every k (k - 1 when not even the point x_k meets it). The last end
// grows with the start, since a shorter piece meets a grade that a longer
// one around it meets.
std::vector<long> lastEnds(const PlanProduct& product, const Grade& grade, double firstCut,
                           double step, long horizon) {
  std::vector<long> last(static_cast<std::size_t>(horizon) + 1);
  long j = 0;
  for (long k = 0; k <= horizon; ++k) {
    const double a = gridAt(firstCut, step, k);
    if (j < k) {
      if (!meetsGrade(product, grade, a, a)) {
        last[static_cast<std::size_t>(k)] = k - 1;
        continue;
      }
      j = k;
    }
    while (j < horizon && meetsGrade(product, grade, a, gridAt(firstCut, step, j + 1))) ++j;
    last[static_cast<std::size_t>(k)] = j;
  }
  return last;
}

// The cost of a plan up to a cut, in one word that compares in the plan's
// order: the downgraded steps in the high bits, the steps in order grades
// in the middle ones, the pieces in the low ones, kCountBits each (kMostCuts
// keeps every count below 2^kCountBits, so that no field overflows).
using Cost = std::uint64_t;
constexpr int kCountBits = 21;
constexpr Cost kUnreached = ~Cost{0};
constexpr Cost kDowngradedStep = Cost{1} << (2 * kCountBits);
constexpr Cost kOrderStep = Cost{1} << kCountBits;
constexpr Cost kPiece = 1;

long countIn(Cost c, Cost unit) {
  return static_cast<long>((c / unit) & ((Cost{1} << kCountBits) - 1));
}

// Whether n steps are a whole number of pieces MIN to MAX steps long.
bool wholePieces(const PlanLengths& lengths, long n) {
  if (n == 0) return true;
  const long count = (n + lengths.maxSteps - 1) / lengths.maxSteps;
  return count * lengths.minSteps <= n;
}

}  // namespace

Result<PlanLengths> parsePlanLengths(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t colon = text.find(':', at);
    parts.push_back(text.substr(at, colon == std::string_view::npos ? colon : colon - at));
    if (colon == std::string_view::npos) break;
    at = colon + 1;
  }
  const std::string typed(text);
  if (parts.size() < 2 || parts.size() > 3) {
    return Error::plain("--length " + typed + ": expected MIN:MAX or MIN:MAX:STEP in m");
  }
  const char* names[] = {"MIN", "MAX", "STEP"};
  double v[3] = {0, 0, 0.01};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Result<double> r = readDecimal(parts[i]);
    if (!r.ok())
      return Error::plain("--length " + typed + ": " + names[i] + " " + r.error().message);
    if (*r <= 0) {
      return Error::plain("--length " + typed + ": " + names[i] + " " + std::string(parts[i]) +
                          " is at or below 0; lengths are above 0 m");
    }
    v[i] = *r;
  }
  if (v[0] > v[1]) {
    return Error::plain("--length " + typed + ": MIN " + std::string(parts[0]) + " is above MAX " +
                        std::string(parts[1]));
  }
  PlanLengths l;
  l.step = v[2];
  long steps[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const double n = v[i] / l.step;
    steps[i] = std::lround(n);
    // A whole number of steps to the digits of a decimal length.
    if (std::fabs(n - static_cast<double>(steps[i])) > 1e-6 * std::max(1.0, n) || steps[i] < 1) {
      return Error::plain("--length " + typed + ": " + names[i] + " " + std::string(parts[i]) +
                          " is no whole number of steps of " + shortestText(l.step) + " m");
    }
  }
  if (steps[1] > 100000000L) {
    return Error::plain("--length " + typed + ": more than 100000000 steps in a piece");
  }
  l.minSteps = steps[0];
  l.maxSteps = steps[1];
  return l;
}

bool meetsGrade(const PlanProduct& product, const Grade& grade, double a, double b) {
  return !ruledOutBy(product, grade, a, b, nullptr);
}

Result<CutPlan> planCuts(const PlanProduct& product, const PlanGrades& grades,
                         const PlanLengths& lengths, double firstCut) {
  const double step = lengths.step;
  const double end = product.positions.back();
  if (!meetsGrade(product, grades.newGrade, end, end)) {
    return Error::plain(
        "the product does not meet the new grade at the end of the evaluated "
        "length (" +
        fixedText(end, 2) + " m); no cut reaches the new grade: lengthen the evaluated length");
  }
  if (meetsGrade(product, grades.newGrade, firstCut, std::max(firstCut, end))) {
    return Error::plain("the first cut " + fixedText(firstCut, 2) +
                        " m lies where the product already meets the new grade to the end of "
                        "the evaluated length; give a first cut on product before the new grade");
  }
  // The first grid cut after which the product meets the new grade to the
  // end: the product from x_lo on does not, from x_hi on it does.
  long lo = 0;
  long hi = std::max(1L, static_cast<long>(std::ceil((end - firstCut) / step)));
  while (hi - lo > 1) {
    const long mid = lo + (hi - lo) / 2;
    const double x = gridAt(firstCut, step, mid);
    if (meetsGrade(product, grades.newGrade, x, std::max(x, end))) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  const long reached = hi;
  // A last piece that starts before `reached` ends within MAX of it; one
  // that starts after it is a new-grade piece the plan does without.
  const long horizon = reached + lengths.maxSteps;
  if (horizon > kMostCuts) {
    return Error::plain("the plan would stand on more than " + std::to_string(kMostCuts) +
                        " cuts; give a longer step");
  }

  const std::vector<long> oldEnd = lastEnds(product, grades.oldGrade, firstCut, step, horizon);
  const std::vector<long> newEnd = lastEnds(product, grades.newGrade, firstCut, step, horizon);
  std::vector<long> orderEnd(static_cast<std::size_t>(horizon) + 1, -1);
  for (const Grade& g : grades.orders) {
    const std::vector<long> e = lastEnds(product, g, firstCut, step, horizon);
    for (std::size_t k = 0; k < e.size(); ++k) orderEnd[k] = std::max(orderEnd[k], e[k]);
  }

  const std::size_t cuts = static_cast<std::size_t>(horizon) + 1;
  std::vector<Cost> best(cuts, kUnreached);
  std::vector<long> from(cuts, -1);
  best[0] = 0;
  for (long a = 0; a < horizon; ++a) {
    const std::size_t ia = static_cast<std::size_t>(a);
    if (best[ia] == kUnreached) continue;
    const Cost base = best[ia] + kPiece;
    // The pieces from a: sold as old or new up to `sold`, as an order grade
    // up to `ordered`, downgraded beyond; each stretch costs its steps.
    auto relax = [&](long b0, long b1, Cost perStep) {
      for (long b = b0; b <= b1; ++b) {
        const Cost c = base + perStep * static_cast<Cost>(b - a);
        const std::size_t ib = static_cast<std::size_t>(b);
        if (c < best[ib]) {
          best[ib] = c;
          from[ib] = a;
        }
      }
    };
    const long lo = a + lengths.minSteps;
    const long hi = std::min(horizon, a + lengths.maxSteps);
    const long sold = std::max(oldEnd[ia], newEnd[ia]);
    const long ordered = std::max(sold, orderEnd[ia]);
    relax(lo, std::min(hi, sold), 0);
    relax(std::max(lo, sold + 1), std::min(hi, ordered), kOrderStep);
    relax(std::max(lo, ordered + 1), hi, kDowngradedStep);
  }
  long lastCut = -1;
  for (long k = reached; k <= horizon; ++k) {
    const std::size_t ik = static_cast<std::size_t>(k);
    if (best[ik] != kUnreached &&
        (lastCut < 0 || best[ik] < best[static_cast<std::size_t>(lastCut)]))
      lastCut = k;
  }
  if (lastCut < 0) {
    return Error::plain("no plan of pieces " + fixedText(lengths.minSteps * step, 2) + " to " +
                        fixedText(lengths.maxSteps * step, 2) + " m long reaches the new grade");
  }

  CutPlan plan;
  const Cost total = best[static_cast<std::size_t>(lastCut)];
  plan.downgradedSteps = countIn(total, kDowngradedStep);
  plan.orderSteps = countIn(total, kOrderStep);
  for (long b = lastCut; b > 0; b = from[static_cast<std::size_t>(b)]) {
    const long a = from[static_cast<std::size_t>(b)];
    PlanPiece p;
    p.from = gridAt(firstCut, step, a);
    p.to = gridAt(firstCut, step, b);
    p.steps = b - a;
    const std::size_t ia = static_cast<std::size_t>(a);
    if (b <= oldEnd[ia]) {
      p.grade = grades.oldGrade.name;
    } else if (b <= newEnd[ia]) {
      p.grade = grades.newGrade.name;
    } else if (b <= orderEnd[ia]) {
      for (const Grade& g : grades.orders) {
        if (meetsGrade(product, g, p.from, p.to)) {
          p.grade = g.name;
          break;
        }
      }
    } else {
      p.grade = "downgraded";
      ruledOutBy(product, grades.oldGrade, p.from, p.to, &p.outOfOld);
      ruledOutBy(product, grades.newGrade, p.from, p.to, &p.outOfNew);
    }
    plan.pieces.push_back(p);
  }
  std::reverse(plan.pieces.begin(), plan.pieces.end());
  plan.beyondEvaluated = gridAt(firstCut, step, lastCut) > end;
  return plan;
}

HandPlan handPlan(const PlanLengths& lengths, double firstCut, double dold, double dnew) {
  // Positions within a nanometre of a cut count as on it.
  constexpr double kOnCut = 1e-9;
  const double step = lengths.step;
  long oldSteps = 0;
  if (dold > firstCut) {
    oldSteps = static_cast<long>(std::floor((dold - firstCut) / step + kOnCut));
    while (oldSteps > 0 && !wholePieces(lengths, oldSteps)) --oldSteps;
  }
  HandPlan h;
  h.oldCut = gridAt(firstCut, step, oldSteps);
  long mixed = 0;
  if (dnew > h.oldCut) {
    mixed = static_cast<long>(std::ceil((dnew - h.oldCut) / step - kOnCut));
    while (!wholePieces(lengths, mixed)) ++mixed;
  }
  h.newCut = gridAt(firstCut, step, oldSteps + mixed);
  h.downgradedSteps = mixed;
  return h;
}

}  // namespace korva
