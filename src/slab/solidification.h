// The solidification law of the cast product and its section grids.
//
// The shell grows from the surface inward with the time t since the point
// left the meniscus: s = K t^p up to the break thickness s1 = fracsh x
// halfThick, then s = A + B t^q with A = (1 - p/q) s1 and
// B = (p/q) s1^(1 - q/p) K^(q/p), so that both regimes meet at s1 with the
// same thickness and growth rate (K = akshll, p = expn1, q = expn2).
#pragma once

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// Time (s) for the shell to grow to thickness s (m): (s / K)^(1/p) while
// shellBreak > s, otherwise (|s - A| / B)^(1/q) (the break point itself takes
// the second regime). Requires setUpSlabGeometry.
float shellTime(const CaseStore& store, float s);

// Derived values of the law: halfThick (half the smaller section dimension),
// shellBreak, shellOffsetA, shellCoefB, tSolidFull (shell reaches
// halfThick), metLength = tSolidFull x vcmax, boxRegionEnd = boxLen1 +
// boxLen2 and strl = metLength - boxRegionEnd. A negative strl writes the
// error box (console, .out, .dst, in that order) and stops the run
// (FatalStop); strl = 0 passes. Then slabConc is zeroed and the grids are
// built by repeated addition: widthGrid (34 points over half the larger
// dimension) and thickGrid (16 points from the centreline, 1, to the
// surface, 16, over half the smaller one).
void setUpSlabGeometry(CaseStore& store, RunStreams& rs);

}  // namespace korva
