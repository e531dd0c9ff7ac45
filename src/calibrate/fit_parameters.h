// The parameters a calibration adjusts, as named on the command line:
//   --fit NAME[=LOW:HIGH][@START][,NAME...]
// NAME is a quantity a deck edit can set (the sweep's names: baseDispersion,
// boxLen1, tundishScale, ...). Without bounds a parameter gets its default
// bounds; without a start it starts from the deck's own value.
//
// Default bounds, in the deck's unit, from the deck's value v (1 for a
// scale), as each quantity's row in run/deck_quantities.h gives them:
// v / 2 to 2 v (a scale 0.5 to 2), baseDispersion v / 10 to 10 v, fracsh
// v / 2 to the smaller of 2 v and 1; each held within the values an edit may
// give the quantity (rho of 15000 kg/m3: 7500 to 20000). The whole
// quantities (nstrand, criterionChoice) are not fitted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/deck_quantities.h"
#include "store/case_store.h"
#include "textio/error.h"

namespace korva {

struct FitParameter {
  std::string name;
  const DeckQuantity* quantity = nullptr;
  bool hasBounds = false, hasStart = false;
  double low = 0, high = 0, start = 0;
  double deckValue = 0;  // the deck's value as written (1 for a scale)
};

// Parses the --fit text: names, bounds and starts; refuses a name korva does
// not know, a whole quantity, a name given twice, two names of which one
// edit can set only one (clashOf), and bounds that are not decimal numbers
// (textio/number_parse.h), not LOW < HIGH, not reals of single precision
// apart once so rounded, or outside the values an edit may give the
// quantity (editableValues).
Result<std::vector<FitParameter>> parseFitParameters(std::string_view text);

// Fills each parameter's deck value, its default bounds where none were
// given and its start (the deck's value where none was given); refuses a
// quantity that cannot change this deck's answer (withoutBearing),
// bounds that exclude the deck's value without an explicit start, and a
// start outside the bounds. Returns the message, empty when all is well.
std::string settleFitParameters(std::vector<FitParameter>& parameters, const CaseStore& asRead);

// The deck edit that writes these values into the deck (one per parameter).
DeckEdit editWith(const std::vector<FitParameter>& parameters, const std::vector<double>& values);

}  // namespace korva
