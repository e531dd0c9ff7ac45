// Bilinear lookups in the strand stage's concentration tables (depth first,
// time second); nearest end entry outside either axis.
#pragma once

#include "run/case_store.h"

namespace korva {

float boxTableLookup(const CaseStore& store, float depth, float time);
float strandTableLookup(const CaseStore& store, float depth, float time);

}  // namespace korva
