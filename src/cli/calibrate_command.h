// The command `korva calibrate JOB SAMPLES.csv --fit NAME[,NAME...] [--json]
// [-o NEW.inp] [-C DIR] [--max-runs N]`: fits the named parameters of a past
// transition's deck to the compositions sampled along its product
// (calibration.h), prints the report (or its JSON with --json), writes
// JOB-calibration.html beside the deck and, with -o, the calibrated deck.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace korva {

struct CalibrateOptions {
  std::string job;               // identifier or path of a .inp file
  std::filesystem::path samples;  // SAMPLES.csv
  std::string fit;                // NAME[=LOW:HIGH][@START],...
  std::filesystem::path folder;   // -C: the folder of the job (empty: current)
  std::filesystem::path output;   // -o: the calibrated deck (empty: none)
  bool json = false;
  int maxRuns = 400;
};

// Exit statuses: 0 for a completed fit, 1 when the input was refused or the
// fit could not run, 2 for a usage error.
int runCalibrate(const CalibrateOptions& options, std::ostream& out, std::ostream& err);

// Adds the "calibrate" subcommand to the command line, filling `options`.
CLI::App* addCalibrateCommand(CLI::App& app, CalibrateOptions& options);

}  // namespace korva
