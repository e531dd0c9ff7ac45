// Tundish compartment operations: smooth volume curves, compartment volumes
// and rates, flows, plug-flow delays and the inlet step.
//
// A compartment is named by its position, the column of vf holding its
// fraction (1..6); positions also give the order along the flow, column 1
// passed first. Times are s from ladle open, volumes m3, flows m3/s.
//
// Tabulated volumes are joined by pieces fitted backwards from the last
// point: a piece whose change exceeds 5 % of the largest value is quadratic
// and arrives at its right end with the starting slope of the next piece;
// other pieces are straight; the last point carries slope 0. Piece i of a
// table is chosen by the lower bracketing row of its time column.
#pragma once

#include <span>
#include <vector>

#include "store/case_store.h"

namespace korva {

// Builds store.tundCoef (one row per tundVolume point) and, per vf column k,
// compVolume(l, k) = tundishVolumeAt(vf(l,0)) x vf(l,k) with its fit in
// compA/compB/compC. Requires tundVolume.count >= 1 and vfRowCount >= 1.
void buildVolumeSplines(CaseStore& store);

// Tundish volume at t: V(1) before the first point, V(n) after the last.
float tundishVolumeAt(const CaseStore& store, float t);
// The values at the times `at` of the curve through the points (x, y)
// joined as the tundish volumes are (pieces fitted backwards, above): the
// tundish content a deck's list makes, for a reader that chooses the list's
// points. x must not decrease and hold at least one point.
std::vector<float> joinedCurveAt(std::span<const float> x, std::span<const float> y,
                                 std::span<const float> at);
// Its rate: 0 strictly before the first point and after the last.
float tundishVolumeRate(const CaseStore& store, float t);
// Fraction of column k, linear between vf rows, held outside.
float volumeFractionAt(const CaseStore& store, float t, int k);
// Volume of the compartment in column k; its first-row value before vf(1,0).
float compartmentVolumeAt(const CaseStore& store, float t, int k);
// Its rate; before vf(1,0) the rate at the first row (not 0).
float compartmentVolumeRate(const CaseStore& store, float t, int k);
// castingSpeedAt(t) x strandArea: the steel leaving into all strands.
float outflowRateAt(const CaseStore& store, float t);
// Flow entering the compartment at position q: tundish growth plus outflow,
// less the growth of every compartment before q.
float compartmentInflow(const CaseStore& store, float t, int q);

// What the mixed volumes at positions m1 and m2 need at t, with one lookup
// of the vf piece: compartmentInflow(t, m1), compartmentVolumeAt(t, m1), the
// sum of compartmentVolumeRate(t, j) over j = m1 .. m2 - 1 (from 0, in that
// order) and compartmentVolumeAt(t, m2), each to the bit.
struct MixedFlows {
  float inflow, volume1, growth, volume2;
};
MixedFlows mixedFlowsAt(const CaseStore& store, float t, int m1, int m2);

struct PlugEntry {
  float te;    // entry time, never before 0
  float tauP;  // residence time t - (entry time before that limit)
};
// Entry and residence time of the steel leaving the plug-flow compartment in
// column k at t (first in, first out), integrating the inflow backwards from
// t to speed(1,1) in grid.plugPoints points (3100 on the base grid). Uses the store's plug
// cursors (plugSpeedRows, plugTundRows, plugVfRows) as work storage, indexed afresh on each call;
// allocates nothing.
PlugEntry plugEntryTime(CaseStore& store, float t, int k);

// Concentration entering the first mixed volume (0 or 1): the ladle-open
// step delayed by the inlet plug. Once it has been 1 (store.inletLatch set)
// it stays 1; callers ask for non-decreasing times.
float mixedInletConc(CaseStore& store, float t);

}  // namespace korva
