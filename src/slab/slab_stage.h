// Slab stage: the slab-model driver and the stage entry.
//
// The cast product solidifies from its surface inward; a point of the section
// keeps the dimensionless composition the liquid had where and when the
// solidification front reached it. The driver sets up the law, runs the box
// model and the one-dimensional strand model, then reads their tables for 60
// points along the product by 16 points across the half thickness.
#pragma once

#include "store/case_store.h"
#include "store/run_streams.h"
#include "slab/composition.h"
#include "slab/intermix.h"
#include "slab/profiles.h"
#include "slab/solidification.h"

namespace korva {

// The slab-model driver: the set-up, then on the console an empty line and
// the three banners, each before its stage: runBoxModel, runStrand1d(0, 0,
// initialFillLength), evaluateSlabComposition. Reads ibox, initialFillLength,
// sectionDim2 and heatb from the store.
void runSlabModel(CaseStore& store, RunStreams& rs);

// The stage entry: the echo of the speed curve (and, when tundishFlag is
// set, of the inlet history) to .cob with the copy of the ntds rows of ctund0
// into tundv; runSlabModel; intermixReport. Leaves dold and dnew of the
// selected criterion in the store.
void runSlabAndIntermix(CaseStore& store, RunStreams& rs);

// Stops the run with a message to the console, .dst and .out when a position
// or a profile value along the product is not a finite number (deck values
// such as a zero density or section dimension, or a shell law that never
// solidifies the section, lead there): a report built on it would show cuts
// nobody can trust.
void checkProfilesAreNumbers(const CaseStore& store, RunStreams& rs);

}  // namespace korva
