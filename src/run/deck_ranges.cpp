/*
 * Holds values read from the deck to their ranges and to the order they must keep, and turns a
 * failure into one worded input error. The row checks read converted values from the store, build
 * a suffix naming the row, and pass single values to checkRange, which words the message from the
 * shape of the range. Comparisons between two values, such as a minimum with its maximum or a time
 * with the one before, don't fit a range and call inputError directly. The row above must already
 * be stored when a row is checked.
 */
#include "run/deck_ranges.h"

#include <cmath>

#include "textio/number_text.h"

namespace korva {

std::string shownValue(float v) { return shortestText(v); }

// The sentence is assembled in a fixed order: place, quantity, bound, unit, hint, value read. The
// wording follows the range, so a caller gives only the bounds and the words around them.
void checkRange(RunStreams& rs, const TextSource& at, std::string_view quantity, float value,
                Accepted range, std::string_view unit, std::string_view hint) {
  if (accepts(range, value)) return;
  std::string m = "Input error: " + at.where() + ": ";
  m += quantity;
  bool withUnit = true;
  // An infinite upper bound is left out of the text, since only the lower one can be stated.
  if (std::isinf(range.hi)) {
    if (range.loOpen) {
      m += " must be above " + shownValue(range.lo);
    } else if (range.lo == 0.0f) {
      m += " must not be negative";
      // This wording names no number, so a unit after it would have nothing to belong to.
      withUnit = false;
    } else {
      m += " must be at least " + shownValue(range.lo);
    }
  } else if (range.loOpen) {
    m += " must be above " + shownValue(range.lo) + " and at most " + shownValue(range.hi);
  } else {
    // Both ends are accepted here: the casting-speed range with its unit reads "must lie within 0
    // to 20 m/min".
    m += " must lie within " + shownValue(range.lo) + " to " + shownValue(range.hi);
  }
  if (withUnit && !unit.empty()) {
    m += ' ';
    m += unit;
  }
  if (!hint.empty()) {
    m += " (";
    m += hint;
    m += ')';
  }
  m += "; read " + shownValue(value);
  inputError(rs, m);
}

void checkRange(RunStreams& rs, const TextSource& at, const DeckQuantity& q, float value) {
  // The range is optional and is dereferenced only after this test.
  if (q.range) checkRange(rs, at, q.words, value, *q.range, q.unit, q.hint);
}

void checkElementRanges(const CaseStore& s, RunStreams& rs, const TextSource& at, int i) {
  const ElementSpec& e = s.elements(i);
  const std::string of =
      " of element " + std::to_string(i) + " (" + std::string(e.name.trimmed()) + ")";
  checkRange(rs, at, "the old-heat composition" + of, e.cOld, kNotNegative);
  checkRange(rs, at, "the new-heat composition" + of, e.cNew, kNotNegative);
  // Equal limits pass, so a grade may be a single value. The test is written as lo <= hi, which a
  // NaN on either side fails, so it is refused too.
  auto limits = [&](const char* grade, float lo, float hi) {
    if (lo <= hi) return;
    inputError(rs, "Input error: " + at.where() + ": the " + grade + "-grade minimum" + of +
                       " lies above its maximum; read " + shownValue(lo) + " above " +
                       shownValue(hi));
  };
  limits("old", e.oldMin, e.oldMax);
  limits("new", e.newMin, e.newMax);
}

void checkTimeLineRanges(const CaseStore& s, RunStreams& rs, const TextSource& at, TimeList list,
                         int i, char marker, float clockTime, float value, float previousClock) {
  const bool speedList = list == TimeList::Speed;
  const std::string line =
      (speedList ? " of casting-speed line " : " of tundish-content line ") + std::to_string(i);
  checkRange(rs, at, "the clock time" + line, clockTime, kNotNegative, {},
             "a clock time is hour x 100 + minutes: 935 for 9:35");
  if (speedList) {
    checkRange(rs, at, "the casting speed" + line, value, kCastingSpeedRange, "m/min",
               "a casting speed is written in m/min");
    // The general speed range includes 0, so a stop in mid-cast passes. Only the line marked '*'
    // needs this second check: a 0 there passes the first one and is refused here.
    if (marker == '*') {
      checkRange(rs, at, "the last casting speed" + line, value, kPositive, "m/min",
                 "at a last speed of 0 the product never leaves the evaluated domain");
    }
  } else {
    checkRange(rs, at, "the tundish content" + line, value, kTundishContentRange, "t");
  }
  const TimeCurve& curve = speedList ? s.speed : s.tundVolume;
  // The comparison uses the converted times in column 1, while the message shows the typed ones,
  // which the user can find in the deck. Equal times pass, and the first line has none before it.
  if (i > 1 && curve(i, 1) < curve(i - 1, 1)) {
    inputError(rs, "Input error: " + at.where() + ": the clock time" + line +
                       " goes back in time; read " + shownValue(clockTime) + " after " +
                       shownValue(previousClock) + " on the line before");
  }
}

void checkFractionRowRanges(const CaseStore& s, RunStreams& rs, const TextSource& at, int i,
                            bool ladleOpenRow) {
  const std::string row =
      ladleOpenRow ? " of the ladle-open volume-fraction row"
                   : " of volume-fraction row " + std::to_string(i);
  // The columns come from the store's positions, so the names in a message stay matched to the
  // values wherever the columns lie.
  const struct {
    const char* name;
    int column;
  } fractions[] = {{"vf_m1", s.posM1}, {"vf_m2", s.posM2}, {"vf_p1", s.posP1},
                   {"vf_p2", s.posP2}, {"vf_d1", s.posD1}, {"vf_d2", s.posD2}};
  for (const auto& f : fractions) {
    checkRange(rs, at, std::string("the volume fraction ") + f.name + row, s.vf(i, f.column),
               {0.0f, false, 1.0f});
  }
  // The times of the rows are still in minutes here.
  if (!ladleOpenRow && i > 1 && s.vf(i, 0) < s.vf(i - 1, 0)) {
    // Equal times pass. The ladle-open row stands alone, so it has no earlier row to compare with.
    inputError(rs, "Input error: " + at.where() + ": the time" + row + " goes back in time; read " +
                       shownValue(s.vf(i, 0)) + " after " + shownValue(s.vf(i - 1, 0)) +
                       " on the row before");
  }
  // The flow from the inlet to the outlet passes through both mixed volumes,
  // and the balance of each divides by its volume: with either one empty
  // the tundish model has no answer.
  const float m1 = s.vf(i, s.posM1), m2 = s.vf(i, s.posM2);
  // The range check above accepts 0, so an empty mixed volume gets this far and is refused only
  // when the tundish model runs.
  if (s.tundishMode < 0 && (m1 <= 0.0f || m2 <= 0.0f)) {
    inputError(rs, "Input error: " + at.where() + ": the volume fractions vf_m1 and vf_m2" + row +
                       " must both be above 0 for the tundish model, since the flow passes "
                       "through both mixed volumes and the balance of each divides by its "
                       "volume; read " +
                       shownValue(m1) + " and " + shownValue(m2));
  }
}

void checkLeadWithinDomain(const CaseStore& s, RunStreams& rs, const TextSource& at) {
  // Equal lengths are refused as well: a lead of 20 m in a 20 m domain leaves nothing after the
  // transition.
  if (s.domainLeadLength < s.domainLength) return;
  inputError(rs, "Input error: " + at.where() + ": " +
                     std::string(deckQuantity("domainLength").words) + " must be above " +
                     std::string(deckQuantity("domainLeadLength").words) + ", " +
                     shownValue(s.domainLeadLength) +
                     " m, or every position lies before the transition; read " +
                     shownValue(s.domainLength));
}

}  // namespace korva
