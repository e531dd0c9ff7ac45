// The fit of one measured residence-time curve, as `korva fit` asks for it:
// the curve read and normalised, the fractions fitted, the page
// CURVE-fit.html drawn beside the curve, the deck's model section copied
// with the fitted row (-o FILE), and the report (or its JSON) written.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "textio/error.h"

namespace korva {

struct FitJob {
  std::filesystem::path folder;  // -C: CURVE and FILE are relative to it (empty: current)
  std::filesystem::path curve;   // the CSV file of the measured curve
  std::optional<double> volume;  // tundish content during the test, m3
  std::optional<double> flow;    // flow through it, m3/s
  bool pulse = false;            // a pulse test, not a step
  std::filesystem::path deck;  // the deck JOB.inp giving volume, flow and row layout (empty: none)
  std::filesystem::path output;  // -o FILE: the deck's model section with the fitted row
  bool json = false;             // the report as JSON
  int resolution = 1;  // the steady outlet's level; 0: the level the fractions converge at
  std::ostream* notes = nullptr;  // where the notes of the job lock go (standard error)
};

// Runs the fit. The volume and the flow are the job's where given, the
// deck's otherwise; without a deck both must be given. Writes FILE and the
// page first, then the report to `out`, so that no report of success
// precedes a file that could not be written. The error names what cannot be
// fitted or written; nothing is then reported and no page drawn.
Status runFitJob(const FitJob& job, std::ostream& out);

// The fitted fractions move by less than this between two levels of the
// steady outlet at the level a fit with --resolution converged uses.
inline constexpr double kConvergedFractionChange = 0.001;

}  // namespace korva
