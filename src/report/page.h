// The report page of a run: one self-contained HTML document, drawn in the
// shell every page shares (`page_shell.h`).
//
// The page holds its drawings as inline SVG and its styles as inline CSS; it
// needs no script and fetches nothing (no font, image, style sheet or link to
// another file or address; a content security policy forbids every fetch),
// so it opens offline in any browser. It reads on a screen and prints on A4.
//
// Top to bottom: the answer (intermixed length, cuts, critical elements,
// criterion, downgraded tonnes) with the run's warnings; the transition
// along the product (the dimensionless profiles, cut levels, zones and cuts);
// one plot per element in its composition unit; the casting speed, tundish
// content and tundish outlet against time; the table of the five criteria;
// the case as read.
#pragma once

#include <string>

#include "report/report_data.h"

namespace korva::report {

std::string renderPage(const ReportData& data);

}  // namespace korva::report
