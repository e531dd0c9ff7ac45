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

#include "store/case_store.h"
#include "store/run_streams.h"
#include "slab/cut_positions.h"

namespace korva {

// The whole evaluation and report: the five criteria with oldCutLevel and
// newCutLevel, the selection of criterionChoice, the domain warning (.out,
// console, .dst), the result boxes (.dst, .out), the diagram, the box
// relative to the meniscus when heatb is not 0, the legend, the per-element
// levels (left in oldLimitDimless and newLimitDimless), the five criterion
// tables, then writeProfileFiles. Sets store.dold and store.dnew to the
// selected criterion's cuts.
void intermixReport(CaseStore& store, RunStreams& rs);

}  // namespace korva
