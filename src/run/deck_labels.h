// The labels of the deck's single-value lines: the words after a value that
// say what the line holds ("1.5  first box length (m)", "-1  tundishMode").
// The deck is read by position, so one line too few or too many above a
// value shifts it onto another quantity's line; a label that names another
// quantity shows the shift where it happens.
//
// A label is the text after the value up to a colon, a comma, a semicolon
// or a unit in parentheses, compared without regard to case, hyphens or the
// number of blanks, and without a leading "the". It names a field the
// reader reads by the field's name (`boxLen1`, `tundishMode`), by the words
// of the deck's messages ("first box length") or by the words of
// docs/deck.md and the examples ("end time"). The fields a deck edit can set
// take their name and words from the quantity table (deck_quantities.h); the
// others have rows of their own here: the two tables are one list of the
// fields a label may name.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "run/deck_quantities.h"

namespace korva {

// A field of the deck that no edit sets: its name, its words for the
// messages, and other words a label may give it.
struct DeckField {
  std::string_view name;
  std::string_view words;
  std::array<std::string_view, 2> labelWords{};
};

inline constexpr DeckField kDeckFields[] = {
    {"dataFileName",
     "the name of the model-section data file",
     {"data file", "model-section file"}},
    {"tundishMode", "the tundish stage switch", {"tundish switch", "tundish model switch"}},
    {"ibox", "the box start switch", {"start of cast switch"}},
    {"posM1", "the column of vf_m1", {"position of vf_m1"}},
    {"posM2", "the column of vf_m2", {"position of vf_m2"}},
    {"posP1", "the column of vf_p1", {"position of vf_p1"}},
    {"posP2", "the column of vf_p2", {"position of vf_p2"}},
    {"posD1", "the column of vf_d1", {"position of vf_d1"}},
    {"posD2", "the column of vf_d2", {"position of vf_d2"}},
    {"vfRowCount", "the number of volume-fraction rows", {"volume-fraction rows"}},
    {"heatBoundaryOption", "the heat-boundary option", {"heat boundary"}},
};

// The row of a field the code itself spells: a name not in the table does
// not compile.
consteval const DeckField& deckField(std::string_view name) {
  for (const DeckField& f : kDeckFields) {
    if (f.name == name) return f;
  }
  throw "not a field of the deck";
}

// The words of a line's text after its value that make its label: up to a
// colon, comma, semicolon or opening parenthesis, without the blanks around
// them; empty when the text holds none.
std::string_view labelOf(std::string_view afterValue);

// The name of the field a label names, or empty when it names none.
std::string_view fieldNamedBy(std::string_view label);

}  // namespace korva
