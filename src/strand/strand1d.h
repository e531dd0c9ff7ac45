// One-dimensional strand model below the box region: advection-dispersion
// down to the metallurgical length, stored in strandConc (302 depths by up to
// 500 times).
#pragma once

#include "run/case_store.h"
#include "run/run_streams.h"

namespace korva {

// Runs the model once and fills the strand tables; writes its .cob records.
// More than 499 profiles to store stops the run (records to .out and .dst).
void runStrand1d(CaseStore& store, RunStreams& rs, float tSwitch1, float tSwitch2,
                 float initialFillLength);

// Effective velocity of the steel in the strand at time t. Requires the
// velocity factors set (runStrand1d does, or setStrandVelocityFactors).
float strandVelocity(const CaseStore& store, float t);

// Sets velocityFactorHigh and velocityFactorLow from vLast, sectionDim2 and
// speedVaries.
void setStrandVelocityFactors(CaseStore& store);

// Flow-dependent dispersion (m2/s) at volume flow Qv (m3/s).
float flowDispersion(float Qv);

}  // namespace korva
