// `korva history DB ACTION [JOB] [SAMPLES.csv] [-C DIR] [--caster NAME]
// [--at ISO-8601] [--tag T] [--json]`: the command's own options and its
// run; the work is the history room's (history/history_job.h).
#pragma once

#include "cli/command_table.h"

namespace korva {

// The history's own options, filling values.history.
void addHistoryOptions(CLI::App& command, CommandValues& values);

// The help footer of korva history.
std::string historyAbout();

int historyCommand(const Invocation& call);

}  // namespace korva
