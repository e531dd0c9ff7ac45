// The accuracy page of a history (`korva history DB report -o PAGE.html`) in
// the shared page shell: the bias, spread and coverage in the answer box,
// the table of transitions with their predicted and measured cuts and
// errors, and for each cut a drift chart: every transition's error by the
// time of its ladle change, their running mean and its band.
#pragma once

#include <string>

#include "history/history_report.h"

namespace korva {

std::string historyPage(const AccuracyReport& report, const std::string& dbName);

}  // namespace korva
