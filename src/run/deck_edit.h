// A deck edit: values written into a case in place of the deck's, each at the
// moment the deck's own value is read, so that every check and every derived
// value after it (the strand count check, the derived volume fractions, the
// heat boundary, the curves) sees the edited value. A run with an edit is the
// run of the deck with those values typed in.
//
// Each value is computed in double precision from the value as given (a
// scale multiplies each deck value as read, in the deck's unit) and rounded
// once to single precision: what reading the value from a deck written with
// enough digits gives.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "store/case_store.h"

namespace korva {

struct DeckEdit {
  // Scalars of the deck and of the model section, in the deck's units.
  std::optional<double> nstrand, sectionDim1, sectionDim2, tendbm, boxLen1, boxLen2,
      initialFillLength, akshll, expn1, expn2, fracsh, domainLeadLength, domainLength,
      baseDispersion, rho, criterionChoice;
  // Every tundish content multiplied by the value.
  std::optional<double> tundishScale;
  // The tundish content at ladle open, in tonnes: every content multiplied by
  // this value over the first tundish-content line's content.
  std::optional<double> openContent;
  // Every casting speed multiplied by the value.
  std::optional<double> speedScale;
};

// How a quantity takes its value.
enum class EditKind {
  Real,     // a real scalar, the value itself
  Whole,    // an integer scalar: whole values only
  Scale,    // a factor on every value of a curve
  Content,  // openContent
};

// A quantity that an edit can set, by its name in the deck documentation.
struct DeckQuantity {
  std::string_view name;
  std::optional<double> DeckEdit::*field;
  EditKind kind;
};

// Every quantity an edit can set, in the order of the deck.
std::span<const DeckQuantity> deckQuantities();

// The quantity of that name, or null.
const DeckQuantity* findDeckQuantity(std::string_view name);

// Why the quantity of that name cannot change the answer of this deck, given
// the deck as read (`asRead`), or empty when it can: initialFillLength when
// the box start switch is 0 (both boxes start full), and the tundish
// contents (tundishScale, openContent) when no tundish model runs (a stored
// result is reused, or there is no tundish stage) and the heat boundary is
// not computed from them.
std::string withoutBearing(std::string_view name, const CaseStore& asRead);

}  // namespace korva
