// Time curves and input checks made while the deck is read, and the set-up
// of the casting-speed and tundish-content curves on the ladle-open axis.
#pragma once

#include "run/case_store.h"
#include "run/run_streams.h"

namespace korva {

// Element messages for element row i, right after its echo (warnings).
void checkElement(const CaseStore& store, RunStreams& rs, int i);

// Which list a time line belongs to.
enum class TimeList { Speed, Tundish };

// Converts and checks time line i of a list (marker, clock time, value);
// returns true when the marker was "*" (the list ends with this line).
bool readTimeLine(CaseStore& store, RunStreams& rs, TimeList list, int i, char marker,
                  float clockTime, float value);

// Volume-fraction row handling after the rows are read (explicit or derived
// table, .cob rows, sum checks).
void buildVolumeFractions(CaseStore& store, RunStreams& rs);

// Turns the heat-boundary option into heatb and tperm, with its console line.
void setHeatBoundary(CaseStore& store, RunStreams& rs);

// Extremes, steadiness, scope warnings, ladle-open row insertion and shift.
void setUpSpeedCurve(CaseStore& store, RunStreams& rs);

// Tundish-content times shifted to ladle open, contents to m3.
void setUpTundishCurve(CaseStore& store);

// Console echo of both curves.
void echoCurves(const CaseStore& store, RunStreams& rs);

}  // namespace korva
