// Dimensionless grade limits of every element, the old-cut and new-cut
// levels with their critical elements, and the limit files.
#pragma once

#include "run/case_store.h"
#include "run/run_streams.h"

namespace korva {

// The dimensionless concentrations at which element e leaves the old grade
// and enters the new grade. For equal old and new compositions: +1e20 / -1e20
// when the composition lies within the grade (never leaves / always meets),
// -1e20 / +1e20 otherwise.
struct DimlessLimits {
  float oldLimit;
  float newLimit;
};
DimlessLimits elementDimlessLimits(const ElementSpec& e);

// Sets oldCutLevel, newCutLevel and the critical elements from the table.
void computeCutLevels(CaseStore& store);

// The limit lines to .dst and the console, then the .min and .max files
// (created or replaced in rs.folder). Needs DS(1) and DS(60).
void writeCutLevels(CaseStore& store, RunStreams& rs);

}  // namespace korva
