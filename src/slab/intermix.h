// Intermix evaluation: where the old grade ends (old cut, dold) and the new
// grade begins (new cut, dnew) along the cast product, under five acceptance
// criteria, for the case as a whole and for every element; the report of
// them to .dst, .out and the console.
//
// Positions are those of DS after its shift to the transition point:
// negative towards the old grade, positive towards the new grade.
//
// The five criteria, in report order:
//   1 "A16"  cAVG16 (16-point average across the thickness)
//   2 "Acs"  cAVGCS (average of centreline and surface)
//   3 "Ccs"  new cut: centreline and surface both; old cut: centreline
//   4 "Csf"  cSurface
//   5 "Cct"  cCenterline
#pragma once

#include "run/case_store.h"
#include "run/run_streams.h"

namespace korva {

struct Cuts {
  float pNew;  // position of the new cut (dnew)
  float pOld;  // position of the old cut (dold)
  float dist;  // pNew - pOld, or 0 when that is not positive
};

// The positions at which profile c (points 1..n on positions x) first
// reaches levelNew and levelOld, scanning from the old end: the first point
// i with c(i) >= level, interpolated linearly in concentration between
// points i - 1 and i (both forced into 1..n). A level reached at point 1
// gives x(1); a level never reached gives x(n). Requires 1 <= n <= 60.
Cuts cutPositions(int n, float levelNew, float levelOld, const Vec<float, 60>& x,
                  const Vec<float, 60>& c);

// Criterion 3. New cut: the first point at which the lower of surface and
// centreline has reached levelNew, interpolated on the curve that is lower
// there (the surface on a tie) between that point and the one before, so
// that the line extends backwards past the point before when that curve had
// already passed the level there; a level never reached by both gives x(60).
// Old cut: the first crossing of levelOld by the centreline alone, as in
// cutPositions.
Cuts bothSurfaceAndCenterlineCuts(float levelNew, float levelOld, const Vec<float, 60>& x,
                                  const Vec<float, 60>& surface,
                                  const Vec<float, 60>& centerline);

// The cuts of criterion k (1..5) with the given levels, on the profiles and
// DS in the store.
Cuts criterionCuts(const CaseStore& store, int k, float levelNew, float levelOld);

// Six-character problem tag of element e: "s" for the old-cut critical
// element, "e" for the new-cut one, "s&e" for both, "none" otherwise.
FixedText<6> problemTag(const CaseStore& store, int e);

// The whole evaluation and report: the five criteria with oldCutLevel and
// newCutLevel, the selection of criterionChoice, the domain warning (.out,
// console, .dst), the result boxes (.dst, .out), the diagram, the box
// relative to the meniscus when heatb is not 0, the legend, the per-element
// levels (left in oldLimitDimless and newLimitDimless), the five criterion
// tables, then writeProfileFiles. Sets store.dold and store.dnew to the
// selected criterion's cuts.
void intermixReport(CaseStore& store, RunStreams& rs);

}  // namespace korva
