// The tundish stage: compartment model driver, outlet delay, checks, and the
// stored result file (.tun).
//
// .tun layout (105 lines as written):
//   1  "# Dimensionless concentration out of tundish"
//   2  empty
//   3  row count in 3 columns, then "  ntendtds   Number of data points"
//   4  empty
//   5  "#  t (sec)        Concentration"
//   6..105  time, c, 1 - c as three free-format reals
// The reader skips lines 1, 2, 4, 5 whatever they hold and accepts any
// free-format layout of the numbers; it takes the first two values of each
// data line.
#pragma once

#include <ostream>

#include "run/case_store.h"
#include "run/run_streams.h"

namespace korva {

// The whole stage: raises tendbm, integrates the mixed volumes, applies the
// outlet delay, checks, and writes the history to rs.tun.
void runTundishModel(CaseStore& store, RunStreams& rs, int nstrand, float sectionDim1,
                     float sectionDim2, float lastContent);

// Integrates both mixed volumes from the model time to t; returns c2.
float advanceMixedVolumes(CaseStore& store, float t);

// Writes header and the ntendtds rows of ctund0.
void writeTundishResult(const CaseStore& store, std::ostream& out);

// Reads a stored result into ctund0 and ntds; fatal errors (bad count, rows
// missing) stop the run with a message naming the file.
void readTundishResult(CaseStore& store, RunStreams& rs, TextSource& src);

// Step 8 of the run: the tundish stage by tundishMode, with the .tun
// dialogue, opening and reading or writing the file; sets tundishFlag, ntds.
void runTundishStage(CaseStore& store, RunStreams& rs);

}  // namespace korva
