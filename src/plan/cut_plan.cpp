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

// Whether n steps are a whole number of pieces MIN to MAX steps long.
bool wholePieces(const PlanLengths& lengths, long n) {
  if (n == 0) return true;
  const long count = (n + lengths.maxSteps - 1) / lengths.maxSteps;
  return count * lengths.minSteps <= n;
}

// The plan of fewest downgraded steps, then fewest in order grades, then
// fewest pieces: the last cut, with from[b] the cut before b; -1 when no
// cut at or after `reached` is reached.
long fewestDowngradedPlan(const PlanLengths& lengths, const std::vector<long>& oldEnd,
                          const std::vector<long>& newEnd, const std::vector<long>& orderEnd,
                          long reached, long horizon, std::vector<long>& from) {
  std::vector<Cost> best(from.size(), kUnreached);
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
  return lastCut;
}

// The value per step of grade g: old, new, then the order grades.
double valueOf(const PlanValues& v, std::size_t g) {
  return g == 0 ? v.oldValue : g == 1 ? v.newValue : v.orders[g - 2];
}

// The plan of the most value, then the fewest pieces; the product after
// the last cut is counted as new grade up to the horizon, so that plans
// that end at different cuts compare over the same product.
long mostValuedPlan(const PlanValues& values, const PlanLengths& lengths,
                    const std::vector<std::vector<long>>& ends, long reached, long horizon,
                    std::vector<long>& from) {
  const double none = -std::numeric_limits<double>::infinity();
  std::vector<double> best(from.size(), none);
  std::vector<long> pieces(from.size(), 0);
  best[0] = 0;
  for (long a = 0; a < horizon; ++a) {
    const std::size_t ia = static_cast<std::size_t>(a);
    if (best[ia] == none) continue;
    const long hi = std::min(horizon, a + lengths.maxSteps);
    for (long b = a + lengths.minSteps; b <= hi; ++b) {
      double perStep = values.downgradedValue;
      for (std::size_t g = 0; g < ends.size(); ++g)
        if (b <= ends[g][ia]) perStep = std::max(perStep, valueOf(values, g));
      const double v = best[ia] + perStep * static_cast<double>(b - a);
      const std::size_t ib = static_cast<std::size_t>(b);
      if (v > best[ib] || (v == best[ib] && pieces[ia] + 1 < pieces[ib])) {
        best[ib] = v;
        pieces[ib] = pieces[ia] + 1;
        from[ib] = a;
      }
    }
  }
  long lastCut = -1;
  double most = none;
  for (long k = reached; k <= horizon; ++k) {
    const std::size_t ik = static_cast<std::size_t>(k);
    if (best[ik] == none) continue;
    const double v = best[ik] + values.newValue * static_cast<double>(horizon - k);
    if (lastCut < 0 || v > most ||
        (v == most && pieces[ik] < pieces[static_cast<std::size_t>(lastCut)])) {
      lastCut = k;
      most = v;
    }
  }
  return lastCut;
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

Result<PlanValues> parsePlanValues(std::string_view text) {
  const std::string typed(text);
  const std::string expected = "expected old=V,new=V,downgraded=V (values per tonne)";
  PlanValues v;
  double* slots[3] = {&v.oldValue, &v.newValue, &v.downgradedValue};
  const char* names[3] = {"old", "new", "downgraded"};
  bool given[3] = {false, false, false};
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view item = text.substr(at, comma - at);
    at = comma + 1;
    const std::size_t eq = item.find('=');
    int k = -1;
    for (int i = 0; i < 3 && eq != std::string_view::npos; ++i)
      if (item.substr(0, eq) == names[i]) k = i;
    if (k < 0)
      return Error::plain("--value " + typed + ": '" + std::string(item) + "': " + expected);
    if (given[k]) return Error::plain("--value " + typed + ": " + names[k] + " is given twice");
    const Result<double> r = readDecimal(item.substr(eq + 1));
    if (!r.ok())
      return Error::plain("--value " + typed + ": " + names[k] + " " + r.error().message);
    *slots[k] = *r;
    given[k] = true;
  }
  for (int i = 0; i < 3; ++i)
    if (!given[i])
      return Error::plain("--value " + typed + ": no value of " + names[i] + "; " + expected);
  return v;
}

bool meetsGrade(const PlanProduct& product, const Grade& grade, double a, double b) {
  return !ruledOutBy(product, grade, a, b, nullptr);
}

Result<CutPlan> planCuts(const PlanProduct& product, const PlanGrades& grades,
                         const PlanLengths& lengths, double firstCut, const PlanValues* values) {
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

  // The last end of a piece from each cut in each grade: old, new, then the
  // order grades.
  std::vector<const Grade*> all{&grades.oldGrade, &grades.newGrade};
  for (const Grade& g : grades.orders) all.push_back(&g);
  std::vector<std::vector<long>> ends;
  for (const Grade* g : all) ends.push_back(lastEnds(product, *g, firstCut, step, horizon));
  const std::vector<long>& oldEnd = ends[0];
  const std::vector<long>& newEnd = ends[1];
  std::vector<long> orderEnd(static_cast<std::size_t>(horizon) + 1, -1);
  for (std::size_t g = 2; g < ends.size(); ++g) {
    for (std::size_t k = 0; k < orderEnd.size(); ++k)
      orderEnd[k] = std::max(orderEnd[k], ends[g][k]);
  }

  const std::size_t cuts = static_cast<std::size_t>(horizon) + 1;
  std::vector<long> from(cuts, -1);
  long lastCut = -1;
  if (values) {
    lastCut = mostValuedPlan(*values, lengths, ends, reached, horizon, from);
  } else {
    lastCut = fewestDowngradedPlan(lengths, oldEnd, newEnd, orderEnd, reached, horizon, from);
  }
  if (lastCut < 0) {
    return Error::plain("no plan of pieces " + fixedText(lengths.minSteps * step, 2) + " to " +
                        fixedText(lengths.maxSteps * step, 2) + " m long reaches the new grade");
  }

  CutPlan plan;
  for (long b = lastCut; b > 0; b = from[static_cast<std::size_t>(b)]) {
    const long a = from[static_cast<std::size_t>(b)];
    PlanPiece p;
    p.from = gridAt(firstCut, step, a);
    p.to = gridAt(firstCut, step, b);
    p.steps = b - a;
    const std::size_t ia = static_cast<std::size_t>(a);
    // The grade it is sold as: the first it meets (old, new, the orders in
    // their order), or with values the first of the highest value, unless
    // downgrading is worth more.
    int sold = -1;
    for (std::size_t g = 0; g < all.size(); ++g) {
      if (b > ends[g][ia]) continue;
      if (!values) {
        sold = static_cast<int>(g);
        break;
      }
      if (sold < 0 || valueOf(*values, g) > valueOf(*values, static_cast<std::size_t>(sold)))
        sold = static_cast<int>(g);
    }
    if (sold >= 0 && values &&
        values->downgradedValue > valueOf(*values, static_cast<std::size_t>(sold)))
      sold = -1;
    if (sold >= 0) {
      p.grade = all[static_cast<std::size_t>(sold)]->name;
      if (sold >= 2) plan.orderSteps += p.steps;
    } else {
      p.grade = "downgraded";
      plan.downgradedSteps += p.steps;
      ruledOutBy(product, grades.oldGrade, p.from, p.to, &p.outOfOld);
      ruledOutBy(product, grades.newGrade, p.from, p.to, &p.outOfNew);
    }
    if (values) {
      plan.value +=
          static_cast<double>(p.steps) *
          (sold >= 0 ? valueOf(*values, static_cast<std::size_t>(sold)) : values->downgradedValue);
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
