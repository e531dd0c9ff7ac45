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
//
// Each field is the edit of one row of run/deck_quantities.h, which says how
// it is written into the case.
#pragma once

#include <array>
#include <optional>
#include <string_view>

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
  // The ladle opening, the clock time of the first tundish-content line,
  // moved by the value in seconds against the casting-speed lines and the
  // other tundish-content lines: added to its clock seconds as read and
  // rounded once, so that every time of the run, counted from it, moves.
  std::optional<double> openTime;
  // The six volume fractions of every row the deck gives (its times kept),
  // in the order of kFractionNames: a tundish's fractions sampled together,
  // never one alone (they sum to 1).
  std::optional<std::array<double, 6>> fractions;
};

// The names of the six volume fractions of DeckEdit::fractions, as the deck
// and a fit's row give them.
inline constexpr std::array<std::string_view, 6> kFractionNames = {"vf_m1", "vf_m2", "vf_p1",
                                                                   "vf_p2", "vf_d1", "vf_d2"};

}  // namespace korva
