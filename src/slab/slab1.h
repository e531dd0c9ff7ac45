// Slab stage: solidification law and section grids, the slab-model driver,
// the frozen composition and profiles, the intermix criteria and report, and
// the composition profile files.
#pragma once

#include "run/case_store.h"
#include "run/run_streams.h"

namespace korva {

// Time (s) for the shell to grow to thickness s (m). Requires setUpSlabGeometry.
float shellTime(const CaseStore& store, float s);

// Derived values of the solidification law (halfThick .. strl) with the
// strl check (fatal box, stop), slabConc zeroed, section grids.
void setUpSlabGeometry(CaseStore& store, RunStreams& rs);

// The stage entry: curve echo to .cob, copy of ctund0 into tundv,
// runSlabModel, intermixReport; leaves dold and dnew in the store.
void runSlabAndIntermix(CaseStore& store, RunStreams& rs);

// Set-up, banners, box model, strand model, frozen composition, profiles and
// the .rcb file.
void runSlabModel(CaseStore& store, RunStreams& rs);

struct Cuts {
  float pNew;
  float pOld;
  float dist;
};
// Positions at which profile c (n points on positions x) first reaches
// levelNew and levelOld; dist = max(pNew - pOld, 0). Arrays are 1-based
// views: x[1..n], c[1..n] through the given tables.
Cuts cutPositions(int n, float levelNew, float levelOld, const Vec<float, 60>& x,
                  const Vec<float, 60>& c);

// Criterion 3: both surface and centreline.
Cuts bothSurfaceAndCenterlineCuts(float levelNew, float levelOld, const Vec<float, 60>& x,
                                  const Vec<float, 60>& surface,
                                  const Vec<float, 60>& centerline);

// The five criteria, the report to .dst/.out/console and the profile files;
// sets store.dold and store.dnew of criterionChoice.
void intermixReport(CaseStore& store, RunStreams& rs);

// The .av1, .av2, .cct and .csf bodies.
void writeProfileFiles(const CaseStore& store, RunStreams& rs);

}  // namespace korva
