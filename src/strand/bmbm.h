// Backmixing box model of the upper strand: two perfectly mixed boxes in
// series from the meniscus down to xbend, and the depth-by-time table
// boxConc (501 depths xbm by 210 times boxTime).
#pragma once

#include "run/case_store.h"
#include "run/run_streams.h"

namespace korva {

// Runs the model once, fills the box tables and writes its .cob records;
// returns xbend. Requires metLength, tSolidFull, boxRegionEnd and ibox set.
float runBoxModel(CaseStore& store, RunStreams& rs, float initialFillLength);

float boxLength(const CaseStore& store, int nb, float t);
float boxFlowSpeed(const CaseStore& store, float t, int nb);
float boxInflowConc(const CaseStore& store, int nb, float t, float tA, float tB, float cA,
                    float cB);
float timeAtCastLengthExact(const CaseStore& store, float L);
// Concentration at the bottom table depth (row 501) at time t. Valid once
// runBoxModel has finished.
float boxExitConcAt(const CaseStore& store, float t);

}  // namespace korva
