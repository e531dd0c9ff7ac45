// `korva fit CURVE.csv`: the tundish volume fractions from a measured
// residence-time curve; the command's own options and its run, the work
// the fit room's (fit/fit_job.h).
//
//   korva fit CURVE.csv --volume V --flow Q [--pulse] [--json] [-C DIR]
//   korva fit CURVE.csv --deck JOB [-o FILE] [--pulse] [--json] [-C DIR]
#pragma once

#include "cli/command_table.h"

namespace korva {

// The fit's own options, filling values.fit and values.fitDeck.
void addFitOptions(CLI::App& command, CommandValues& values);

// Checks that the tundish is given (--volume and --flow, or --deck),
// locates the deck of --deck and runs the fit; --volume and --flow, when
// given, are used in place of the deck's.
int fitCommand(const Invocation& call);

}  // namespace korva
