// The page of a sweep, JOB-sweep.html: one self-contained HTML document
// drawn like the report page of a run (its style sheet, inline SVG, no
// script, nothing fetched).
//
// Top to bottom: what was varied and how many variants ran to their end;
// the warnings of the variants in the warnings box and their notes in the
// quiet list apart (each once, with the number of variants that gave it);
// the drawing (for one varied quantity, the intermixed length and
// the downgraded tonnes of each criterion against the varied value, one line
// per criterion, the selected one drawn strongest; for two, a colour map of
// the selected criterion's intermixed length with its contours; for more,
// none); the table of the variants.
#pragma once

#include <string>
#include <vector>

#include "sweep/sweep_files.h"

namespace korva {

std::string sweepPage(const SweepHeader& header, const std::vector<SweepRow>& rows);

}  // namespace korva
