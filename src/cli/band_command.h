// `korva band JOB --vary NAME=DIST [...] [--samples N] [--seed S] [--risk
// ALPHA] [--margin M] [-C DIR] [-j N] [--json] [--force]`: the command's own
// options and its run; the work is the band room's (band/band_job.h).
#pragma once

#include <string>

#include "cli/command_table.h"

namespace korva {

// The band's own options, filling values.band.
void addBandOptions(CLI::App& command, CommandValues& values);

// The help footer of the band.
std::string bandAbout();

// Runs the band of the located job.
int bandCommand(const Invocation& call);

}  // namespace korva
