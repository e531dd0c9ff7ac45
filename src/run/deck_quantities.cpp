#include "run/deck_quantities.h"

#include <algorithm>
#include <vector>

namespace korva {

namespace {

// "a, b and c" with `last` "and"; "a, b, c" without one.
std::string listOf(const std::vector<std::string>& items, std::string_view last = {}) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && i + 1 == items.size() && !last.empty()) {
      text.append(" ").append(last).append(" ");
    } else if (i > 0) {
      text += ", ";
    }
    text += items[i];
  }
  return text;
}

// The text broken at blanks into lines of at most `width` characters (a
// longer word stands on a line of its own).
std::string wrapped(std::string_view text, std::size_t width) {
  std::string out, line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + '\n';
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) out += line + '\n';
  return out;
}

}  // namespace

std::span<const DeckQuantity> deckQuantities() { return kDeckQuantities; }

const DeckQuantity* findDeckQuantity(std::string_view name) {
  for (const DeckQuantity& q : kDeckQuantities) {
    if (q.name == name) return &q;
  }
  return nullptr;
}

std::string clashOf(std::span<const DeckQuantity* const> quantities) {
  int contents = 0;
  for (const DeckQuantity* q : quantities) contents += setsTundishContents(*q) ? 1 : 0;
  if (contents <= 1) return {};
  std::string names;
  for (const DeckQuantity& k : kDeckQuantities) {
    if (setsTundishContents(k)) names += (names.empty() ? "" : " and ") + std::string(k.name);
  }
  return names + " both set the tundish contents; give one";
}

std::string withoutBearing(const DeckQuantity& q, const CaseStore& s) {
  if (&q == &deckQuantity("initialFillLength") && s.ibox == 0) {
    return "its box start switch is 0 (both boxes full at start), so the filled length is not "
           "used";
  }
  if (setsTundishContents(q) && s.tundishMode >= 0 && s.heatBoundaryOption != -1) {
    return std::string(s.tundishMode > 0 ? "it reuses a stored tundish result"
                                         : "it has no tundish stage") +
           " and its heat boundary is not computed from the tundish content";
  }
  return {};
}

std::string deckQuantityHelp() {
  std::vector<std::string> scalars, curves, whole;
  for (const DeckQuantity& q : kDeckQuantities) {
    if (q.kind == EditKind::Real || q.kind == EditKind::Whole) {
      scalars.emplace_back(q.name);
    } else {
      curves.push_back(std::string(q.name) + " (" + std::string(q.about) + ")");
    }
    if (q.kind == EditKind::Whole) whole.emplace_back(q.name);
  }
  return wrapped("NAME is a scalar of the deck by its name (" + listOf(scalars) + "), or " +
                     listOf(curves, "or") + ", each in the deck's unit. " + listOf(whole, "and") +
                     (whole.size() == 1 ? " takes" : " take") + " whole values only.",
                 88);
}

namespace {

// From the first casting-speed time to the earlier of the speed time in row
// `lastSpeedRow` (the last line's) and the second tundish-content time,
// each less `origin`.
Accepted openingSpan(const CaseStore& s, int lastSpeedRow, float origin) {
  float last = s.speed(lastSpeedRow, 1);
  if (s.tundVolume.count >= 2) last = std::min(last, s.tundVolume(2, 1));
  return {s.speed(1, 1) - origin, false, last - origin};
}

}  // namespace

Accepted ladleOpenSpan(const CaseStore& asRead) {
  // speed.count is the lines read and one row for the ladle-open point.
  return openingSpan(asRead, asRead.speed.count - 1, 0.0f);
}

Accepted ladleOpenShifts(const CaseStore& s) {
  // Once the curves are set up every time counts from ladle open, and the
  // speed list holds the ladle-open row too.
  if (s.ladleOpenPoint != 0) return openingSpan(s, s.speed.count, 0.0f);
  return openingSpan(s, s.speed.count - 1, s.ladleOpenTime);
}

Accepted editableValues(const DeckQuantity& q, const CaseStore& asRead) {
  if (q.kind == EditKind::Shift) return ladleOpenShifts(asRead);
  return editableValues(q);
}

double deckValueOf(const DeckQuantity& q, const CaseStore& asRead) {
  switch (q.kind) {
    case EditKind::Scale:
      return 1.0;
    case EditKind::Shift:
      return 0.0;
    case EditKind::Content:
      return asRead.tundContentTonnes(1);
    case EditKind::Whole:
      return asRead.*q.whole;
    case EditKind::Real:
      return asRead.*q.real;
  }
  return 0;
}

}  // namespace korva
