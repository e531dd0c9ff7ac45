// `korva fit CURVE.csv`: the tundish volume fractions from a measured
// residence-time curve (the work is the fit room's; this is the command).
//
//   korva fit CURVE.csv --volume V --flow Q [--pulse] [--json]
//   korva fit CURVE.csv --deck JOB [-o FILE] [--pulse] [--json]
//
// Exit status: 0 fitted; 1 a curve, a deck or a value that cannot be fitted
// (the message on standard error); 2 a usage error.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace korva {

struct FitOptions {
  std::filesystem::path curve;    // the CSV file of the measured curve
  std::optional<double> volume;   // --volume: tundish content, m3
  std::optional<double> flow;     // --flow: flow through it, m3/s
  bool pulse = false;             // --pulse: a pulse test, not a step
  std::string deck;               // --deck JOB: volume, flow and row layout from a deck
  std::filesystem::path output;   // -o FILE: the deck's model section with the fitted row
  bool json = false;              // --json: the report as JSON
};

// Adds the `fit` subcommand to the command line, filling `options`.
CLI::App* addFitCommand(CLI::App& app, FitOptions& options);

// Runs the fit: writes the page CURVE-fit.html beside the curve (and FILE
// of -o), then the report (or JSON) to `out`; every error to `err`.
// --volume and --flow, when given, are used in place of the deck's.
int runFit(const FitOptions& options, std::ostream& out, std::ostream& err);

}  // namespace korva
