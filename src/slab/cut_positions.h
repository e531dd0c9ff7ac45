// The cut finder of the intermix evaluation: where a profile of the frozen
// composition first reaches a level, scanning from the old end of the
// domain, for each of the five criteria.
//
// The five criteria (k):
//   1 cAVG16 (16-point average across the thickness)
//   2 cAVGCS (average of centreline and surface)
//   3 new cut: centreline and surface both; old cut: centreline
//   4 cSurface
//   5 cCenterline
#pragma once

#include "store/case_store.h"

namespace korva {

constexpr int kCriteria = 5;

struct Cuts {
  float pNew;  // position of the new cut (dnew)
  float pOld;  // position of the old cut (dold)
  float dist;  // pNew - pOld, or 0 when that is not positive
};

// The positions at which profile c (points 1..n on positions x) first
// reaches levelNew and levelOld, scanning from the old end: the first point
// i with c(i) >= level, interpolated linearly in concentration between
// points i - 1 and i (both forced into 1..n). A level reached at point 1
// gives x(1); a level never reached gives x(n). Requires 1 <= n <= x.size().
Cuts cutPositions(int n, float levelNew, float levelOld, const RunVec<float>& x,
                  const RunVec<float>& c);

// Criterion 3. New cut: the first point at which the lower of surface and
// centreline has reached levelNew, interpolated on the curve that is lower
// there (the surface on a tie) between that point and the one before, so
// that the line extends backwards past the point before when that curve had
// already passed the level there. A level never reached by both gives
// the last point of x, as in cutPositions.
// Old cut: the first crossing of levelOld by the centreline alone, as in
// cutPositions.
Cuts bothSurfaceAndCenterlineCuts(float levelNew, float levelOld, const RunVec<float>& x,
                                  const RunVec<float>& surface, const RunVec<float>& centerline);

// The cuts of criterion k (1..5) with the given levels, on the profiles and
// DS in the store.
Cuts criterionCuts(const CaseStore& store, int k, float levelNew, float levelOld);

// Which ends of the evaluated length a criterion's cuts reach: the old cut
// at or before DS(1), the new cut at or beyond the last point of DS. The mixing
// runs on past such an end, so the cut there is a bound, not a cut.
struct ClippedEnds {
  bool oldEnd = false;
  bool newEnd = false;
  bool any() const { return oldEnd || newEnd; }
};
ClippedEnds clippedEnds(const CaseStore& store, const Cuts& cuts);

// Six-character problem tag of element e: "s" for the old-cut critical
// element, "e" for the new-cut one, "s&e" for both, "none" otherwise.
FixedText<6> problemTag(const CaseStore& store, int e);

}  // namespace korva
