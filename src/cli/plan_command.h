// `korva plan JOB --length MIN:MAX[:STEP] [--orders ORDERS.csv]
// [--first-cut POS] [--criterion N] [-C DIR] [--json] [-o FILE] [--force]`:
// the command's own options and its run; the work is the plan room's
// (plan/plan_job.h).
#pragma once

#include <string>

#include "cli/command_table.h"

namespace korva {

// The plan's own options, filling values.plan.
void addPlanOptions(CLI::App& command, CommandValues& values);

// The help footer above the exit statuses: the rule the plan is chosen by.
std::string planAbout();

// Runs the plan of the located job.
int planCommand(const Invocation& call);

}  // namespace korva
