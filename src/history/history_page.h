// The accuracy page of a history (`korva history DB report -o PAGE.html`) in
// the shared page shell and its parts: the bias, spread and coverage in the
// answer box; the transitions whose run does not hold, and the cuts the
// samples leave unmeasured; for each cut a drift chart (every transition's
// error by the time of its ladle change, their running mean and its band);
// the table of transitions with their predicted and measured cuts and
// errors; and "The case": what of the history the report covers (`filter`),
// the day it was drawn and korva's version.
#pragma once

#include <string>

#include "history/history_report.h"

namespace korva {

std::string historyPage(const AccuracyReport& report, const std::string& dbName,
                        const ReportFilter& filter);

}  // namespace korva
