// JOB.csv: the profiles along the product as a table that a spreadsheet or
// pandas.read_csv reads with no options. One header row of plain column
// names, then one row per distance along the product (kSlabPoints rows):
//   ds_m, avg16, avgcs, centreline, surface,
//   then for each element <name>_avg16, <name>_avgcs, <name>_centreline,
//   <name>_surface (the composition in the deck's unit).
// Comma-separated, lines ended by "\n", numbers as the shortest decimal that
// reads back to the same float (textio/number_text.h); names written as CSV
// fields (textio/csv.h), quoted or guarded against formulas.
#pragma once

#include <string>

#include "result/run_result.h"

namespace korva {

std::string resultCsvText(const RunResult& result);

}  // namespace korva
