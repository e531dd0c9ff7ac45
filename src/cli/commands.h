// The commands above the run sequence:
//   korva run JOB     the whole run without a dialogue, every file written;
//   korva check JOB   the whole case in memory, no file written;
//   korva report JOB  the report page JOB.html drawn again from JOB.json.
// Each returns its exit status (cli/exit_status.h).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace korva {

struct CommandOptions {
  std::string job;                 // the JOB argument (cli/job_argument.h)
  std::filesystem::path directory;  // -C: the folder JOB is relative to
  bool force = false;              // run: replace existing results
  bool quiet = false;              // nothing on standard output
  bool strict = false;             // warnings make the status 3
};

// `korva run`: refuses, changing nothing, when any result file of the job
// exists (the eleven files the dialogue asks about, .min, .max, .json,
// .csv, and the stored tundish result when the deck asks to compute one),
// unless options.force. Then runs the job as the dialogue would, reading
// nothing from standard input: the console to `out` (nothing with quiet),
// with the downgraded tonnes under the summary box; every warning and the
// fatal message also to `err`.
int runCommand(const CommandOptions& options, std::ostream& out, std::ostream& err);

// `korva check`: runs the case in memory exactly as `run` would, writing no
// file; prints every warning and the fatal message, each led by the input
// line it is about when there is one, then one closing line.
int checkCommand(const CommandOptions& options, std::ostream& out, std::ostream& err);

// `korva report`: draws JOB.html again from the job's JOB.json (no run),
// replacing the page that is there; JOB may also be the path of the
// JOB.json. Writes the page's path to `out` (nothing with quiet); a missing
// or broken JOB.json, or a page that cannot be written, is an error on
// `err` with status 1, and an existing page is then left as it was.
int reportCommand(const CommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace korva
