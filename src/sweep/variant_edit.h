// What a sweep's variant changes in the deck: the check of the varied
// quantities and the deck edit of each variant.
#pragma once

#include <string>
#include <vector>

#include "run/deck_quantities.h"
#include "store/case_store.h"
#include "sweep/grid.h"

namespace korva {

// Checks the ranges before anything runs: every name is a quantity that can
// vary, none twice, not tundishScale with openContent (both set the same
// contents), and a whole quantity (nstrand, criterionChoice) gets whole values
// only. Returns the message of the first fault, empty when there is none.
std::string checkRanges(const Grid& grid);

// Refuses a quantity that cannot change the answer of this deck, given the
// deck as read (`asRead`, from a run of the deck as written):
// initialFillLength when the box start switch is 0, and the tundish contents
// (tundishScale, openContent) when no tundish model runs (a stored result is
// reused, or there is no tundish stage) and the heat boundary is not computed
// from them. Returns the message, empty when every quantity can.
std::string checkBearing(const Grid& grid, const CaseStore& asRead);

// The deck edit of a variant with these values (one per range; a band's
// volume fractions, named as kFractionNames, come all six together).
DeckEdit variantEdit(const Grid& grid, const std::vector<double>& values);

}  // namespace korva
