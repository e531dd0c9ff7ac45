// The commands above the run sequence, rows of the command table:
//   korva run JOB     the whole run without a dialogue, every file written;
//   korva check JOB   the whole case in memory, no file written;
//   korva report JOB  the report page JOB.html drawn again from JOB.json.
// Each returns its exit status (cli/exit_status.h).
#pragma once

#include <string>
#include <string_view>

#include "cli/command_table.h"

namespace korva {

// --extend-domain, of korva run, check, sweep and calibrate; `more` ends its
// help with what the command does with the length (empty: nothing more).
void addExtendDomain(CLI::App& command, CommandValues& values, std::string_view more = {});

// --resolution N, of every command that runs the model (run, check, sweep,
// fit, calibrate, plan, band): the resolution of the model's grids, 1 (the
// base model) to kMaxResolution, or "converged" (0); `converged` ends its
// help with what the command's converged level is.
void addResolution(CLI::App& command, CommandValues& values, std::string_view converged);
// --counter-at-open X: the strand's cast-length counter (m) at the meniscus
// at ladle open, in place of the deck's counterAtOpen line.
void addCounterAtOpen(CLI::App& command, CommandValues& values);

// What a converged level is for a command that runs the model on a case.
inline constexpr std::string_view kCutsConverge =
    "doubles N until the selected criterion's cuts move by less than 0.01 m and its tonnes by "
    "less than 0.1 %";

// What --resolution converged does for the many runs of korva sweep and
// band: one level for every run.
inline const std::string kSetLevel =
    std::string(kCutsConverge) +
    ": one level for every run, the finest converged level of the deck as written and of a few "
    "runs spread over the set (a sweep's grid corners and middle variant, a band's samples with "
    "each input's lowest and highest value)";

// -j, --jobs N, the worker threads of korva sweep and band.
void addWorkersOption(CLI::App& command, int& workers);

// korva run's own option, --force.
void addRunOptions(CLI::App& command, CommandValues& values);
void addCheckOptions(CLI::App& command, CommandValues& values);

// `korva run`: refuses, changing nothing, when the results of an earlier
// complete run exist (the files every run writes, present with any of .min,
// .max, .json, .csv, .html that only a complete run leaves; and the stored
// tundish result when the deck asks to compute one), unless --force; the
// files a stopped run left are replaced. A reused tundish result must be the
// deck's own history unless --force. Then runs the job as the dialogue would, reading nothing
// from standard input: the console to `out` (nothing with --quiet), with
// the downgraded tonnes under the summary box; every warning and the fatal
// message also to `err`.
int runCommand(const Invocation& call);

// `korva check`: runs the case in memory exactly as `run` would, writing no
// file; prints every warning and the fatal message, each led by the input
// line it is about when there is one, then one closing line.
int checkCommand(const Invocation& call);

// `korva report`: draws JOB.html again from the job's JOB.json (no run),
// replacing the page that is there. Writes the page's path to `out`; a
// missing or broken JOB.json, or a page that cannot be written, is an error
// on `err` with status 1, and an existing page is then left as it was.
// --counter-at-open X gives the page the cuts as readings of that counter.
int reportCommand(const Invocation& call);

}  // namespace korva
