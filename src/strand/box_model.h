// Backmixing box model of the upper strand: two perfectly mixed boxes in
// series from the meniscus down to xbend, and the depth-by-time table
// boxConc (501 depths xbm by 210 times boxTime).
//
// Box 1 (the upper box) is fed by the steel entering the mould: the tundish
// outlet history tundv when tundishFlag is set, otherwise a unit step at
// ladle open. Box 2 is fed by box 1. With ibox = 0 both boxes are full from
// ladle open; otherwise box 1 starts with initialFillLength of steel and
// grows with the cast length, then box 2 fills behind it (a growing box).
//
// Records written to .cob, in order: the xbm values; tbox, xbox, xb, xbend;
// the two header records; per box step an inlet record and a box record.
#pragma once

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// End time T_end of the strand stages (s): the time at which the length cast
// since ladle open reaches domainLength - domainLeadLength + metLength, plus
// tendbm when tundishFlag is set. Requires buildCastLengthTable and metLength.
float mixingEndTime(const CaseStore& store);

// Runs the model once, fills the box tables (boxEndTime, xbox, boxInitLength,
// xb, tbox, xbend, xbm, boxTime, boxConc, boxC, secondBoxFillConc and the
// printed histories) and writes its .cob records; returns xbend. Requires
// metLength, tSolidFull, boxRegionEnd and ibox set, and tundv with ntds rows
// when tundishFlag is set.
float runBoxModel(CaseStore& store, RunStreams& rs, float initialFillLength);

// The supporting operations read the box geometry that runBoxModel sets
// (xbox, boxInitLength, tbox): valid once it has reached its time loop.

// Length (m) of box nb (1 or 2) at time t: the filled part while it grows,
// its full length xbox(nb) from tbox(nb) on.
float boxLength(const CaseStore& store, int nb, float t);

// Speed (m/s) of the flow into box nb at time t: the casting speed; for box 2
// zero until box 1 is full.
float boxFlowSpeed(const CaseStore& store, int nb, float t);

// Concentration flowing into box nb at time t. Box 2: the straight line in
// time through box 1's values cA at tA and cB at tB. Box 1: the unit step at
// ladle open without a tundish history; with one, tundv interpolated (0 at or
// before time 0, 1 at or after the time of row ntds whatever that row holds).
float boxInflowConc(const CaseStore& store, int nb, float t, float tA, float tB, float cA,
                    float cB);

// boxFlowSpeed and boxInflowConc for box 1 at the times of one integration,
// the same values to the bit: the speed and tundish-history rows are followed
// by cursors with their slopes kept, instead of scanned from row 1 at every
// time. Lives on the stack of the integration; fastest when times rise.
class BoxInflowWalk {
 public:
  explicit BoxInflowWalk(const CaseStore& store);
  float flowSpeed(int nb, float t);
  float inletConc(float t);

 private:
  const CaseStore& s_;
  bool history_;
  RowCursor<kCurveRows> speedRows_;
  RowCursor<0> historyRows_;  // the outlet history's rows, a capacity of the run
};

// Time (s) at which the length cast since ladle open reaches L (m), inverting
// the quadratic growth of length within a piece of the speed curve. Held at
// the first or last curve time outside the cumulative table. Requires
// buildCastLengthTable.
float timeAtCastLengthExact(const CaseStore& store, float L);

// Concentration at the bottom table depth (row 501) at time t, linear in time
// between table columns, held at column 1 before and column 210 after the
// table. Valid once runBoxModel has finished.
float boxExitConcAt(const CaseStore& store, float t);

}  // namespace korva
