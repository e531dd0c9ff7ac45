// Dimensionless grade limits of every element, the old-cut and new-cut
// levels with their critical elements, and the limit files.
#pragma once

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// Sets oldCutLevel (the smallest old-grade limit, starting from 1) and
// newCutLevel (the largest new-grade limit, starting from 0) over elements 1
// to elementCount, with the critical elements that set them (element 1 when
// none moves a level). Ties go to the later element on the old side and to
// the earlier one on the new side. Requires elementCount >= 1.
void computeCutLevels(CaseStore& store);

// The two limit lines to .dst, then to the console; then the .min and .max
// files (named from the job identifier, created or replaced in rs.folder
// without a question, kept open in rs.minFile / rs.maxFile). Needs DS(1) and
// DS(60). A file that cannot be created ends the run.
void writeCutLevels(CaseStore& store, RunStreams& rs);

}  // namespace korva
