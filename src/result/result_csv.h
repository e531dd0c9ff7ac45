// JOB.csv: the profiles along the product as a table that a spreadsheet or
// pandas.read_csv reads with no options. One header row of plain column
// names, then one row per distance along the product (kSlabPoints rows):
//   ds_m, avg16, avgcs, centreline, surface,
//   then for each element <name>_avg16, <name>_avgcs, <name>_centreline,
//   <name>_surface (the composition in the deck's unit).
// Comma-separated, lines ended by "\n", numbers as the shortest decimal that
// reads back to the same float. A name holding a comma, a quote or a blank
// at either end is quoted (quotes doubled); one that starts with a
// character a spreadsheet takes for a formula (= + - @) is written after an
// apostrophe, so that opening the file never runs a formula.
#pragma once

#include <string>
#include <string_view>

#include "result/run_result.h"

namespace korva {

std::string resultCsvText(const RunResult& result);

// The shortest decimal text that reads back to the same float ("0.23").
std::string shortestDecimal(float value);

// One CSV field: the text as it stands, quoted or guarded as above.
std::string csvField(std::string_view text);

}  // namespace korva
