// Tundish compartment operations: smooth volume curves, compartment volumes
// and rates, flows, plug-flow delays and the inlet step.
//
// A compartment is named by its position, the column of vf holding its
// fraction (1..6); positions also give the order along the flow.
#pragma once

#include "run/case_store.h"

namespace korva {

// Backward quadratic fit of points (x(i), y(i)), i = 1..n, into the
// coefficients a, b, c of each piece (arrays indexed 1..n through the
// accessor functions). Exposed for tests.
struct PieceCoefs {
  float a, b, c;
};

// Builds store.tundCoef and the compartment tables (compVolume, compA..C).
// Requires store.strandArea set and the curves set up.
void buildVolumeSplines(CaseStore& store);

float tundishVolumeAt(const CaseStore& store, float t);
float tundishVolumeRate(const CaseStore& store, float t);
float volumeFractionAt(const CaseStore& store, float t, int k);
float compartmentVolumeAt(const CaseStore& store, float t, int k);
float compartmentVolumeRate(const CaseStore& store, float t, int k);
float outflowRateAt(const CaseStore& store, float t);
float compartmentInflow(const CaseStore& store, float t, int q);

struct PlugEntry {
  float te;    // entry time, never before 0
  float tauP;  // residence time
};
// Uses store.plugX/plugF/plugS as work storage.
PlugEntry plugEntryTime(CaseStore& store, float t, int k);

// 0 or 1; reads and may set store.inletLatch.
float mixedInletConc(CaseStore& store, float t);

}  // namespace korva
