// The composition frozen into the cast product: 60 points along it by 16
// points across the half thickness, read from the strand stage's tables at
// the depth and time at which the solidification front reached each point.
#pragma once

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// For product point i, DS(i) = (i - 1) x ds with ds = domainLength / 59 and
// the distance from the meniscus at ladle open pos = domainLeadLength -
// (i - 1) x ds; for every thickness point the passage time tau of the point
// at the meniscus, the freezing time ts = tau + shellTime(distance from the
// surface) and the depth travelled between them (0 when ts < 0). Above
// boxLimit = xbend - 0.005 m slabConc reads the box table at (depth, ts),
// otherwise the strand table at (depth - boxLimit, ts). Then DS is shifted
// to the transition point (DS - domainLeadLength - heatb), the profiles
// cAVG16, cAVGCS, cCenterline and cSurface are formed and the .rcb header and
// 60 rows are written. Requires setUpSlabGeometry, the box and strand tables
// and the cast-length table.
void evaluateSlabComposition(CaseStore& store, RunStreams& rs, float xbend);

}  // namespace korva
