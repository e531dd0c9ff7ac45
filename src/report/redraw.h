// Drawing a job's report page again from its JOB.json, without a run.
#pragma once

#include <string>
#include <string_view>

#include "store/run_streams.h"

namespace korva::report {

// Reads JOB.json from rs.folder and writes JOB.html beside it, replacing a
// page that is there (the page is drawn from JOB.json alone, so nothing of
// its own is lost). The page file is created only once the page is drawn: a
// JOB.json that is missing, unreadable or not a run's result leaves an
// existing JOB.html as it was. Returns the empty text when the page was
// written in full, else a message naming the file and what is wrong.
std::string redrawReport(RunStreams& rs, std::string_view jobId);

}  // namespace korva::report
