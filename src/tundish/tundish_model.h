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
// data line. A count outside 1..100 (the rows of ctund0) or a file ending
// before the announced rows is refused.
#pragma once

#include <ostream>
#include <string>

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// The whole stage: raises tendbm to the time of casting 1.5 final tundish
// contents (lastContent in tonnes), integrates the mixed volumes, applies
// the outlet delay, checks, and writes the history to rs.tun (skipped when
// null). Leaves ctund0 (100 rows), ntendtds = 100 and the raised tendbm.
// Requires the curves set up, vfRowCount >= 1 and buildCastLengthTable run.
void runTundishModel(CaseStore& store, RunStreams& rs, int nstrand, float sectionDim1,
                     float sectionDim2, float lastContent);

// The end time the model runs to: tendbm, raised to the time of casting 1.5
// final tundish contents (lastContent in tonnes) when that is later.
float tundishEndTime(const CaseStore& store, int nstrand, float sectionDim1, float sectionDim2,
                     float lastContent);

// Whether a stored history read into stored.ctund0 (stored.ntds rows) is the
// one the model computes for the case: computes it on `deck`, a copy of the
// case as read (its tendbm, splines and ctund0 change), as runTundishModel
// does without a message, and compares row by row, time and concentration,
// each within one unit of its seventh significant digit (the last the file
// prints). Empty when they agree; otherwise what differs most: a different
// row count, the concentration of the row that differs most (with its time
// and both values), or else the time that differs most.
std::string storedHistoryMisfit(const CaseStore& stored, CaseStore& deck, int nstrand,
                                float sectionDim1, float sectionDim2, float lastContent);

// The outlet history itself, with no message: from T = c1 = c2 = 0 and the
// inlet latch cleared, dtbm = tendbm / 99, rows 1..100 of ctund0 at times
// 0, dtbm, ... (repeated addition) with the mixed-volume history, then the
// delay of the outlet plug; sets ntendtds = 100. Requires strandArea set,
// buildVolumeSplines run and tendbm final. runTundishModel uses it, and so
// can any caller that builds a case of its own (a steady tundish, say).
void computeOutletHistory(CaseStore& store);

// Integrates both mixed volumes from the model time store.tundT to t in 29
// sub-steps; leaves tundT = t (by sub-step addition) and returns c2. Called
// with increasing t only.
float advanceMixedVolumes(CaseStore& store, float t);

// Writes the header and the ntendtds rows of ctund0 to rs.tun (skipped when
// absent).
void writeTundishResult(const CaseStore& store, RunStreams& rs);

// Reads a stored result from src into ctund0 and ntds; a bad count, a bad
// number, rows missing, a concentration outside -0.01 to 1.01 or a time
// before the row above stop the run (console, .dst, .out) with a message
// naming the file, the line and the quantity.
void readTundishResult(CaseStore& store, RunStreams& rs, TextSource& src);

}  // namespace korva
