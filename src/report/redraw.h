// Drawing a job's report page again from its JOB.json, without a run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korva::report {

// Reads JOB.json from `folder` (the current one when empty) and writes
// JOB.html beside it, replacing a page that is there (the page is drawn from
// JOB.json alone, so nothing of its own is lost). JOB.json is held to the
// input bounds (a regular file of at most 16 MiB), and the page is replaced
// only once it is written whole: a JOB.json that is missing, unreadable or
// not a run's result, a page that cannot be written in full, or a JOB.html
// that is not a regular file leaves the page as it was. Returns the empty
// text when the page was written, else a message naming the file and what
// is wrong. A counter at ladle open (m) gives the cuts as counter readings
// in place of those JOB.json holds.
std::string redrawReport(const std::filesystem::path& folder, std::string_view jobId,
                         std::optional<double> counterAtOpen = {});

}  // namespace korva::report
