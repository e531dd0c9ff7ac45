// The quantities of the deck that a deck edit can set, one row each, in the
// order of the deck: the name `korva sweep --vary` and `korva calibrate
// --fit` take (the name docs/deck.md gives in backticks), the words the
// deck's messages use for it, the deck's unit, the values the deck reader
// accepts, where the case store holds it, how an edit writes it, the default
// bounds of a calibration and, for those that act on a curve, what they
// do (for the help).
//
// A new quantity that can be varied is one row here, its field in DeckEdit
// and CaseStore, and its read in deck.cpp (readQuantity takes the words, the
// place and the range from the row).
#pragma once

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "run/deck_edit.h"
#include "store/case_store.h"

namespace korva {

// The values a quantity may take: lo < v (loOpen) or lo <= v, and v <= hi.
struct Accepted {
  float lo;
  bool loOpen;
  float hi = std::numeric_limits<float>::infinity();
};
constexpr Accepted kPositive{0.0f, true};
constexpr Accepted kNotNegative{0.0f, false};

// Whether `value` lies within `range` (a NaN never does).
constexpr bool accepts(Accepted range, float value) {
  const bool aboveLo = range.loOpen ? value > range.lo : value >= range.lo;
  return aboveLo && value <= range.hi;
}

// How an edit writes a quantity.
enum class EditKind {
  Real,     // a real scalar, the value itself
  Whole,    // an integer scalar: whole values only
  Scale,    // a factor on every value of a curve
  Content,  // the tundish content at ladle open: every content scaled to it
  Shift,    // a shift of the ladle-open time in seconds, within the deck's own range
};

// The default bounds of a calibration, from the deck's value v (1 for a
// scale): |v| / factor to the smaller of |v| x factor and cap.
struct FitBounds {
  double factor = 2;
  double cap = std::numeric_limits<double>::infinity();
};

struct DeckQuantity {
  std::string_view name{};   // "sectionDim1"
  std::string_view words{};  // "the first section dimension", as messages name it
  std::string_view unit{};   // the deck's unit, "m"; empty for a number without one
  // What the deck reader accepts, checked as the value is read; none where
  // a check of its own (the shell values together) or the curve's line
  // checks stand for it.
  std::optional<Accepted> range{};
  std::string_view hint{};  // after the range in a refusal, in brackets
  std::optional<double> DeckEdit::*field = nullptr;
  EditKind kind = EditKind::Real;
  // Where the store holds the value as read (a real or a whole scalar).
  float CaseStore::*real = nullptr;
  int CaseStore::*whole = nullptr;
  FitBounds fitBounds{};
  std::string_view about{};  // for a quantity on a curve: what its value does
  // Other words a deck's label may give it (docs/deck.md, the examples),
  // beside its name and its words (deck_labels.h).
  std::array<std::string_view, 2> labelWords{};
};

// A section typed in mm is a thousand times too large; a density in t/m3 a
// thousand times too small.
constexpr Accepted kSection{0.0f, true, 5.0f};
constexpr std::string_view kSectionHint = "the section is written in m: 0.23 for 230 mm";

inline constexpr DeckQuantity kDeckQuantities[] = {
    {.name = "speedScale",
     .words = "the factor on every casting speed",
     .field = &DeckEdit::speedScale,
     .kind = EditKind::Scale,
     .about = "every casting speed times the value"},
    {.name = "tundishScale",
     .words = "the factor on every tundish content",
     .field = &DeckEdit::tundishScale,
     .kind = EditKind::Scale,
     .about = "every tundish content times the value"},
    {.name = "openContent",
     .words = "the tundish content at ladle open",
     .unit = "t",
     .field = &DeckEdit::openContent,
     .kind = EditKind::Content,
     .about = "the tundish content at ladle open in tonnes, by the same scaling"},
    // The values it takes follow from the deck's lists (ladleOpenShifts).
    {.name = "openTime",
     .words = "the shift of the ladle-open time",
     .unit = "s",
     .field = &DeckEdit::openTime,
     .kind = EditKind::Shift,
     .about = "the ladle-open time moved by the value in seconds against the speed and "
              "content lines"},
    {.name = "nstrand",
     .words = "the number of strands",
     .range = Accepted{1.0f, false},
     .field = &DeckEdit::nstrand,
     .kind = EditKind::Whole,
     .whole = &CaseStore::nstrand},
    {.name = "sectionDim1",
     .words = "the first section dimension",
     .unit = "m",
     .range = kSection,
     .hint = kSectionHint,
     .field = &DeckEdit::sectionDim1,
     .kind = EditKind::Real,
     .real = &CaseStore::sectionDim1,
     .labelWords = {"thickness"}},
    {.name = "sectionDim2",
     .words = "the second section dimension",
     .unit = "m",
     .range = kSection,
     .hint = kSectionHint,
     .field = &DeckEdit::sectionDim2,
     .kind = EditKind::Real,
     .real = &CaseStore::sectionDim2,
     .labelWords = {"width"}},
    {.name = "initialFillLength",
     .words = "the initial filled length",
     .unit = "m",
     .range = kNotNegative,
     .field = &DeckEdit::initialFillLength,
     .kind = EditKind::Real,
     .real = &CaseStore::initialFillLength},
    {.name = "criterionChoice",
     .words = "the intermix criterion of the final result",
     .range = Accepted{1.0f, false, 5.0f},
     .field = &DeckEdit::criterionChoice,
     .kind = EditKind::Whole,
     .whole = &CaseStore::criterionChoice,
     .labelWords = {"intermix criterion"}},
    {.name = "tendbm",
     .words = "the end time of the tundish and strand simulation",
     .unit = "s",
     .range = kNotNegative,
     .field = &DeckEdit::tendbm,
     .kind = EditKind::Real,
     .real = &CaseStore::tendbm,
     .labelWords = {"end time"}},
    {.name = "boxLen1",
     .words = "the first box length",
     .unit = "m",
     .range = kPositive,
     .field = &DeckEdit::boxLen1,
     .kind = EditKind::Real,
     .real = &CaseStore::boxLen1},
    {.name = "boxLen2",
     .words = "the second box length",
     .unit = "m",
     .range = kPositive,
     .field = &DeckEdit::boxLen2,
     .kind = EditKind::Real,
     .real = &CaseStore::boxLen2},
    {.name = "akshll",
     .words = "the shell thickness coefficient akshll",
     .range = kNotNegative,
     .field = &DeckEdit::akshll,
     .kind = EditKind::Real,
     .real = &CaseStore::akshll,
     .labelWords = {"shell thickness coefficient"}},
    {.name = "expn1",
     .words = "the exponent expn1 of the first shell regime",
     .field = &DeckEdit::expn1,
     .kind = EditKind::Real,
     .real = &CaseStore::expn1,
     .labelWords = {"exponent of the first regime"}},
    {.name = "expn2",
     .words = "the exponent expn2 of the second shell regime",
     .field = &DeckEdit::expn2,
     .kind = EditKind::Real,
     .real = &CaseStore::expn2,
     .labelWords = {"exponent of the second regime"}},
    // A fraction of the half thickness: its bounds stay at or below 1.
    {.name = "fracsh",
     .words = "the fraction fracsh of the half thickness",
     .field = &DeckEdit::fracsh,
     .kind = EditKind::Real,
     .real = &CaseStore::fracsh,
     .fitBounds = {.factor = 2, .cap = 1},
     .labelWords = {"fraction of the half thickness where the second regime starts"}},
    {.name = "domainLeadLength",
     .words = "the evaluated length cast before ladle open",
     .unit = "m",
     .range = kNotNegative,
     .field = &DeckEdit::domainLeadLength,
     .kind = EditKind::Real,
     .real = &CaseStore::domainLeadLength,
     .labelWords = {"length of product cast before ladle open that is evaluated", "lead length"}},
    {.name = "domainLength",
     .words = "the evaluated length of cast product",
     .unit = "m",
     .range = kPositive,
     .field = &DeckEdit::domainLength,
     .kind = EditKind::Real,
     .real = &CaseStore::domainLength,
     .labelWords = {"evaluated length of cast product along the casting direction",
                    "evaluated length"}},
    // Known to within a decade before a calibration: the bounds span two.
    {.name = "baseDispersion",
     .words = "the base dispersion coefficient",
     .unit = "m2/s",
     .range = kNotNegative,
     .field = &DeckEdit::baseDispersion,
     .kind = EditKind::Real,
     .real = &CaseStore::baseDispersion,
     .fitBounds = {.factor = 10},
     .labelWords = {"base dispersion coefficient of the strand model"}},
    {.name = "rho",
     .words = "the steel density",
     .unit = "kg/m3",
     .range = Accepted{1000.0f, false, 20000.0f},
     .hint = "the density is written in kg/m3: 7000, not 7.0 t/m3",
     .field = &DeckEdit::rho,
     .kind = EditKind::Real,
     .real = &CaseStore::rho,
     .labelWords = {"density"}},
};

// Every quantity an edit can set, in the order of the deck.
std::span<const DeckQuantity> deckQuantities();

// The quantity of that name, or null.
const DeckQuantity* findDeckQuantity(std::string_view name);

// The row of a name the code itself spells: a name that is not in the
// table does not compile.
consteval const DeckQuantity& deckQuantity(std::string_view name) {
  for (const DeckQuantity& q : kDeckQuantities) {
    if (q.name == name) return q;
  }
  throw "not a quantity of the deck edit";
}

// Whether the quantity sets the tundish contents (tundishScale,
// openContent): an edit sets them by one of these at most.
constexpr bool setsTundishContents(const DeckQuantity& q) {
  return &q == &deckQuantity("tundishScale") || &q == &deckQuantity("openContent");
}

// The values an edit may give the quantity: its range where the deck reader
// has one; above 0 for a factor on a curve and for the content at ladle
// open (every value of the curve stays above 0); any real otherwise (for
// the shift of the ladle-open time, whose range is the deck's own, every
// real before a deck is read).
constexpr Accepted editableValues(const DeckQuantity& q) {
  if (q.range) return *q.range;
  if (q.kind == EditKind::Scale || q.kind == EditKind::Content) return kPositive;
  return {-std::numeric_limits<float>::infinity(), false};
}

// The clock seconds the ladle opening may take in the deck as read
// (`asRead`, its times still clock seconds): within the casting-speed
// lines, which must span it, and not after the second tundish-content line,
// since the times of that list do not go back.
Accepted ladleOpenSpan(const CaseStore& asRead);

// The shifts of the ladle-open time (s) the deck takes: its span less the
// ladle-open time, from the case as read or from a run whose curves are set
// up (its times counted from ladle open).
Accepted ladleOpenShifts(const CaseStore& s);

// The values an edit may give the quantity in this deck (the case as read
// or run): editableValues, and for the shift of the ladle-open time the
// deck's own range.
Accepted editableValues(const DeckQuantity& q, const CaseStore& s);

// The deck's value of the quantity in the case as read (`asRead`): a
// factor on a curve is 1, the content at ladle open its tonnes, a shift 0.
double deckValueOf(const DeckQuantity& q, const CaseStore& asRead);

// Why one edit cannot set all these quantities (two that set the tundish
// contents: "tundishScale and openContent both set the tundish contents;
// give one"), or empty when it can.
std::string clashOf(std::span<const DeckQuantity* const> quantities);

// Why the quantity cannot change the answer of this deck, given the deck as
// read (`asRead`), or empty when it can: initialFillLength when the box
// start switch is 0 (both boxes start full), and the tundish contents
// (tundishScale, openContent) when no tundish model runs (a stored result is
// reused, or there is no tundish stage) and the heat boundary is not
// computed from them.
std::string withoutBearing(const DeckQuantity& q, const CaseStore& asRead);

// The quantities for a command's help, wrapped at 88 columns and ending in
// a line end: the scalars by name, what the curve quantities do, that
// every value is in the deck's unit, and which take whole values only.
std::string deckQuantityHelp();

}  // namespace korva
