// The heat boundary and the set-up of the casting-speed and tundish-content
// curves on the ladle-open axis, once the deck is read. Every function here
// either returns normally (warnings included) or ends the run through
// stopWith.
#pragma once

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// Turns the heat-boundary option into heatb and tperm, with its console line,
// and sets strandWeight (tonnes per metre of one strand) for every case.
// Requires tundVolume in tonnes, rho and the section.
void setHeatBoundary(CaseStore& store, RunStreams& rs);

// Extremes, steadiness, scope warnings (warnText), ladle-open row insertion and shift of
// the speed times to ladle open. Fatal when no segment of the speed lines
// holds ladleOpenTime.
void setUpSpeedCurve(CaseStore& store, RunStreams& rs);

// Tundish-content times shifted to ladle open; the contents kept in tonnes
// (tundContentTonnes, the last one in lastContentTonnes); contents to m3.
void setUpTundishCurve(CaseStore& store);

// Console echo of both curves.
void echoCurves(const CaseStore& store, RunStreams& rs);

}  // namespace korva
