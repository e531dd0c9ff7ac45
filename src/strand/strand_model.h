// One-dimensional strand model below the box region: advection-dispersion
// down to the metallurgical length, stored in strandConc (302 depths by up to
// 500 times).
//
// The channel runs from the bottom of the box region (x = 0, inlet value
// boxExitConcAt(t)) to the metallurgical length (x = strl, zero gradient) on
// nx = 500 nodes, with an implicit upwind finite-volume scheme: the first
// step is 1.0 s, the later ones 2 * dtmx. A profile is stored whenever at
// least T_end / 499 has passed since the last stored one.
//
// These are the grids of resolution 1. At resolution N (store.grid) the
// channel has 499 N + 1 nodes, its first time step lasts 1.0 / N s and the
// later ones 2 * dtmx with dtmx divided by N, and the table is r times finer
// in depth and time; each time step is then solved for the change of the
// nodes (solveIncrementStep), so that the rounding of single precision does
// not build up over the many short steps.
//
// Records written to .cob before the time loop: "strl,nx,dx,vcmax", the four
// values, and "dtmxgt=" with dtmx.
#pragma once

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// Runs the model once and fills strandDepth, strandTime, strandTimeCount,
// strandConc, ioutgt, dtmx and the velocity factors; writes its .cob records.
// tSwitch1 and tSwitch2 are the times from which the step length is dtmx and
// 2 * dtmx (the slab stage passes 0 for both). More than 499 profiles to
// store writes its records to .out and .dst and stops the run (FatalStop).
// Requires runBoxModel finished (boxExitConcAt, boxEndTime,
// secondBoxFillConc) and strl >= 0.
void runStrand1d(CaseStore& store, RunStreams& rs, float tSwitch1, float tSwitch2,
                 float initialFillLength);

// Stores the node profile (nodeX, nodeC) at time t into column ioutgt of
// strandConc, interpolated onto strandDepth, and advances ioutgt. When
// ioutgt already exceeds the table's times (grid.strandTimes), writes "**** ioutgt exceeds array
// dimension nta1d" twice to .out and the "ioutgt= " record twice to .dst, then stops the run.
// Requires indexStrandDepths run on the current strandDepth and nodeX.
void storeStrandProfile(CaseStore& store, RunStreams& rs, float t);

// Finds, once per run, the two nodes each depth of strandDepth is
// interpolated between, with their key differences (depthNodeLo/Hi,
// depthHeld, depthSpan, depthOffset). Requires strandDepth and nodeX not
// decreasing.
void indexStrandDepths(CaseStore& store);

// Most time steps the strand model may take to reach its end time.
constexpr int kMaxStrandSteps = 1000000;

// Stops the run with a message naming the end time when the strand model
// would need more than kMaxStrandSteps steps of 2 x dtmx to reach it (or the
// end time is not a number).
void checkStrandStepCount(RunStreams& rs, float tEnd, float dtmx);

// Effective velocity (m/s) of the steel in the strand at time t: the casting
// speed times a factor linear in the speed between velocityFactorLow at vcmin
// and velocityFactorHigh at vcmax. Requires the velocity factors set
// (runStrand1d does, or setStrandVelocityFactors).
float strandVelocity(const CaseStore& store, float t);

// Sets velocityFactorHigh from R = vLast / sectionDim2 (1.3 up to R = 0.004,
// 1.0 from R = 0.04, falling with the square root of R - 0.004 between) and
// velocityFactorLow (1.0 when speedVaries is 1, else the high factor).
void setStrandVelocityFactors(CaseStore& store);

// Flow-dependent axial dispersion (m2/s) at volume flow Qv (m3/s): 0.0042 up
// to 0.0024, 0.0075 from 0.01, an S-shaped passage symmetric about the mid
// point between them (where it is the mean of the two).
float flowDispersion(float Qv);

}  // namespace korva
