// `korva sweep JOB --vary NAME=FROM:TO:N [--vary ...] [-j N] [--shard K/N]
// [--force]` and `korva sweep JOB --merge`: the command's own options and
// its help footer; the work is the sweep room's (sweep/sweep_job.h).
#pragma once

#include <string>

#include "cli/command_table.h"

namespace korva {

// The sweep's own options, filling values.sweep.
void addSweepOptions(CLI::App& command, CommandValues& values);

// The help footer above the exit statuses: the quantities NAME may be and
// what a row of the sweep's files holds.
std::string sweepAbout();

// Runs the sweep of the located job. The progress line goes to `err` only
// when `err` is standard error and that is a terminal.
int sweepCommand(const Invocation& call);

}  // namespace korva
