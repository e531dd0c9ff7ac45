/*
 * Turns the --fit text into a checked list of parameters and, later, fitted values into a deck
 * edit. parseFitParameters works on the text alone, so a bad name or bound is refused before a
 * deck is needed. settleFitParameters takes that list together with the deck as read and fills the
 * gaps in place: deck value, bounds and start. editWith pairs the same list with a row of values
 * by index, so the two must keep one order. The checks that return a plain string give the reason
 * for a refusal, and an empty string means success.
 */
#include "calibrate/fit_parameters.h"

#include <cmath>
#include <limits>

#include "textio/number_parse.h"
#include "textio/number_text.h"

namespace korva {

namespace {

Error refused(std::string message) { return Error::plain(std::move(message)); }

// "above 0 m", "at least 1000 and at most 20000 kg/m3": the values of a
// range, in the deck's unit.
std::string valuesText(Accepted a, std::string_view unit) {
  // An infinite end sets no limit and is left out, so a range with only an upper end of 5 reads
  // "at most 5"; the " and " appears only after a lower part.
  std::string text;
  if (a.loOpen) {
    text.append("above ").append(shortestText(a.lo));
  } else if (std::isfinite(a.lo)) {
    text.append("at least ").append(shortestText(a.lo));
  }
  if (std::isfinite(a.hi)) {
    text.append(text.empty() ? "" : " and ").append("at most ").append(shortestText(a.hi));
  }
  if (!unit.empty()) text.append(" ").append(unit);
  return text;
}

// Why the fit cannot search between these bounds, or empty: the values a
// deck edit writes are reals of single precision, so each bound must be one
// and the two must stay apart once so rounded; and both must lie within
// what an edit may give the quantity (a run of every other value stops).
std::string boundsProblem(const DeckQuantity& q, double low, double high) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  // Tested before the casts below, because converting a double beyond float's range is undefined
  // behaviour. The negated form also turns away NaN, which fails every such comparison.
  if (!(std::fabs(low) <= kLargest && std::fabs(high) <= kLargest))
    return "lie beyond the range of a real (" + significantText(kLargest, 3) + ")";
  // Bounds of 1 and 1.00000001 differ as doubles but both round to 1 as floats, so they are
  // refused here although LOW < HIGH held in the caller.
  if (!(static_cast<float>(low) < static_cast<float>(high)))
    return "are one value in single precision, which leaves the fit nothing to search";
  const Accepted a = editableValues(q);
  // Rounding can move a bound onto or across a limit, so the rounded values are tested rather than
  // the typed ones.
  if (!accepts(a, static_cast<float>(low)) || !accepts(a, static_cast<float>(high)))
    return "must lie within the values of " + std::string(q.words) + " (" + valuesText(a, q.unit) +
           ")";
  return {};
}

}  // namespace

Result<std::vector<FitParameter>> parseFitParameters(std::string_view text) {
  std::vector<FitParameter> list;
  if (text.empty()) return refused("--fit needs at least one parameter name");
  std::size_t at = 0;
  // The <= gives a trailing comma its own empty item: after "rho," the second pass starts at 4,
  // the text's size, and the empty name is refused instead of being passed over.
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view item = text.substr(at, comma - at);
    at = comma + 1;
    FitParameter p;
    // The name ends at the first '=' or '@', so "rho@7000" gives a start without bounds. The sign
    // stays at the front of rest, where it selects the branches below.
    std::string_view name = item.substr(0, item.find_first_of("=@"));
    std::string_view rest = item.substr(name.size());
    p.name = std::string(name);
    if (p.name.empty()) return refused("--fit: an empty parameter name in '" + std::string(text) + "'");
    p.quantity = findDeckQuantity(name);
    // settleFitParameters and editWith follow the quantity pointer without a null test, so an
    // unknown name has to end here.
    if (!p.quantity) return refused("--fit: '" + p.name + "' is not a quantity korva can adjust");
    if (p.quantity->kind == EditKind::Whole)
      return refused("--fit: '" + p.name + "' takes whole values only and cannot be fitted");
    // The calibrated deck would hold the fitted shift in a clock time,
    // hour x 100 + minutes, which reads back exactly for some shifts only.
    if (p.quantity->kind == EditKind::Shift)
      return refused("--fit: '" + p.name +
                     "' moves a clock time of the deck, which the calibrated deck's hhmm time "
                     "cannot give back exactly for every shift; vary it with korva sweep or "
                     "korva band");
    for (const FitParameter& q : list)
      if (q.name == p.name) return refused("--fit: '" + p.name + "' is named twice");
    if (!rest.empty() && rest.front() == '=') {
      // In "=2:8@5" the '@' stands at 4, so three characters are taken, "2:8", and rest becomes
      // "@5" for the start below. Bounds must come first: with "@5=2:8" the text "5=2:8" is read
      // as the start and refused.
      std::string_view bounds = rest.substr(1, rest.find('@') == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : rest.find('@') - 1);
      rest = rest.substr(1 + bounds.size());
      const std::size_t colon = bounds.find(':');
      const std::string shape = "--fit: the bounds of '" + p.name +
                                "' must be LOW:HIGH with LOW < HIGH; found '" +
                                std::string(bounds) + "'";
      if (colon == std::string_view::npos) return refused(shape);
      const Result<double> low = readDecimal(bounds.substr(0, colon));
      const Result<double> high = readDecimal(bounds.substr(colon + 1));
      if (!low.ok()) return refused(shape + ": " + low.error().message);
      if (!high.ok()) return refused(shape + ": " + high.error().message);
      if (!(*low < *high)) return refused(shape);
      if (const std::string why = boundsProblem(*p.quantity, *low, *high); !why.empty())
        return refused("--fit: the bounds of '" + p.name + "' " + why + "; found '" +
                       std::string(bounds) + "'");
      p.hasBounds = true;
      p.low = *low;
      p.high = *high;
    }
    if (!rest.empty() && rest.front() == '@') {
      // The start is not compared with the bounds yet, since default bounds are unknown until the
      // deck is read; settleFitParameters does that.
      const Result<double> start = readDecimal(rest.substr(1));
      if (!start.ok())
        return refused("--fit: the start of '" + p.name +
                       "' must be a number: " + start.error().message);
      p.hasStart = true;
      p.start = *start;
      rest = {};
    }
    if (!rest.empty())
      return refused("--fit: cannot read '" + std::string(item) + "' (expected NAME, NAME=LOW:HIGH or NAME=LOW:HIGH@START)");
    list.push_back(std::move(p));
    if (comma == text.size()) break;
  }
  // Clashes are between different names, so they are looked for once the whole list is known; the
  // test inside the loop finds only a repeated name.
  std::vector<const DeckQuantity*> fitted;
  for (const FitParameter& p : list) fitted.push_back(p.quantity);
  if (const std::string clash = clashOf(fitted); !clash.empty()) return refused("--fit: " + clash);
  return list;
}

// Stops at the first refusal with the earlier parameters already filled in, so the list is ready
// for use only when the returned string is empty.
std::string settleFitParameters(std::vector<FitParameter>& parameters, const CaseStore& asRead) {
  for (FitParameter& p : parameters) {
    if (const std::string why = withoutBearing(*p.quantity, asRead); !why.empty()) {
      return "--fit " + p.name + ": cannot change the answer of this deck: " + why;
    }
    const double v = deckValueOf(*p.quantity, asRead);
    p.deckValue = v;
    if (!p.hasBounds) {
      const double a = std::fabs(v);
      // With factor 2 and cap 1, a deck value of 0.8 gives 0.4 to 1, the cap replacing 1.6. A deck
      // value of 0 gives 0 to 0, which the LOW < HIGH test below refuses, asking for explicit
      // bounds.
      const FitBounds& b = p.quantity->fitBounds;
      p.low = a / b.factor, p.high = std::min(a * b.factor, b.cap);
      // Held within what an edit may give the quantity, as given bounds are.
      const Accepted accepted = editableValues(*p.quantity);
      p.low = std::max<double>(p.low, accepted.lo);
      p.high = std::min<double>(p.high, accepted.hi);
      if (!(p.low < p.high))
        return "--fit: '" + p.name + "' is " + significantText(v) +
               " in the deck, which gives no default bounds; give them as " + p.name + "=LOW:HIGH";
    }
    if (!p.hasStart) {
      // The bounds themselves count as inside, so a deck value equal to LOW or HIGH can serve as
      // the start.
      if (v < p.low || v > p.high)
        return "--fit: the bounds of '" + p.name + "' exclude its deck value " +
               significantText(v) + "; give a start as " + p.name + "=LOW:HIGH@START";
      p.start = v;
    } else if (p.start < p.low || p.start > p.high) {
      return "--fit: the start of '" + p.name + "' lies outside its bounds";
    }
  }
  return {};
}

// Each quantity carries a pointer to its member of DeckEdit, so no switch over names is needed.
// values must hold at least one entry per parameter, in the list's order; members not named keep
// the state a new DeckEdit gives them.
DeckEdit editWith(const std::vector<FitParameter>& parameters, const std::vector<double>& values) {
  DeckEdit e;
  for (std::size_t i = 0; i < parameters.size(); ++i) e.*(parameters[i].quantity->field) = values[i];
  return e;
}

}  // namespace korva
