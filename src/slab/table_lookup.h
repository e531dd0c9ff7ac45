// Bilinear lookups in the strand stage's concentration tables (depth first,
// time second).
//
// Both follow one scheme: the bracketing rule on the time axis, then on the
// depth axis (the first entry strictly greater than the argument is the upper
// bracket, the one before it the lower, both forced into the axis); a linear
// interpolation in time at the lower and at the upper depth, then one in
// depth between the two. Outside an axis both brackets are its end entry, so
// the nearest end entry's values hold (no extrapolation); an argument equal
// to an axis entry takes that entry as the lower bracket. The axes are built
// by the models themselves and do not decrease, so the brackets are found by
// bisection.
#pragma once

#include "store/case_store.h"

namespace korva {

// Concentration of the liquid at depth (m below the meniscus) and time (s)
// from boxConc on xbm (501) by boxTime (210). Requires runBoxModel.
float boxTableLookup(const CaseStore& store, float depth, float time);

// Concentration at depth (m below the top of the strand region) and time (s)
// from strandConc on strandDepth (302) by the strandTimeCount used entries of
// strandTime. Requires runStrand1d.
float strandTableLookup(const CaseStore& store, float depth, float time);

}  // namespace korva
