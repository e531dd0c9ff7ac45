// The composition profile files: every element's composition along the cast
// product in the deck's units, one file per way of looking at the section.
//
//   .av1  cAVG16       (mean of the 16 thickness points)
//   .av2  cAVGCS       (mean of centreline and surface)
//   .cct  cCenterline
//   .csf  cSurface
//
// Each file, after the header line the run sequence wrote: a description
// record, the column record "#DS (m)" with the element names in groups of
// (4X,A6), ten to a line, then 60 rows of (10F10.5): DS(i) and the
// composition cOld - (cOld - cNew) x c of every element, ten values to a
// line.
#pragma once

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// Appends the description, column record and 60 rows to each of the four
// files (streams not open are skipped). Requires the shifted DS and the
// profiles of the slab evaluation.
void writeProfileFiles(const CaseStore& store, RunStreams& rs);

}  // namespace korva
