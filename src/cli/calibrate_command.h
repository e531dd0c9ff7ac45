// `korva calibrate JOB SAMPLES.csv --fit NAME[,NAME...] [--json]
// [-o NEW.inp] [-C DIR] [--max-runs N]`: the command's own options and its
// run; the work is the calibration room's (calibrate/calibrate_job.h).
#pragma once

#include "cli/command_table.h"

namespace korva {

// The calibration's own options, filling values.calibrate.
void addCalibrateOptions(CLI::App& command, CommandValues& values);

// Runs the calibration of the located job.
int calibrateCommand(const Invocation& call);

}  // namespace korva
