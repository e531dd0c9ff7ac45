// The calibration of one job, as `korva calibrate` asks for it: the deck and
// the samples read, the named parameters fitted over runs in memory, the
// page JOB-calibration.html written beside the deck, the calibrated deck
// written with -o, and the report (or its JSON) printed.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "textio/error.h"

namespace korva {
struct CalibrationResult;
}

namespace korva {

struct CalibrateJob {
  std::filesystem::path base;     // -C: SAMPLES and FILE are relative to it (empty: current)
  std::filesystem::path folder;   // the job's folder (empty: current)
  std::string jobId;              // four characters
  std::filesystem::path samples;  // SAMPLES.csv
  std::string fit;                // NAME[=LOW:HIGH][@START],...
  std::filesystem::path output;   // -o: the calibrated deck (empty: none)
  bool json = false;              // the report as JSON
  int maxRuns = 400;              // most runs the search may make
  bool maxRunsGiven = false;      // --max-runs given; else a history's budget scales (history/)
  bool extendDomain = false;      // lengthen a clipped evaluated length (calibration.h)
  int resolution = 1;             // the grids' level of every run; 0: one converged level
  bool keepUndetermined = false;  // write FILE and end well though a value is not determined
  std::ostream* notes = nullptr;  // where the notes of the job lock go (standard error)
  // --history DB: the transitions of a history fitted together in place of
  // JOB and SAMPLES (history/history_calibration.h), those of --caster NAME
  // and from --since DATE on (empty: every one); -o then writes a
  // model-section file.
  std::filesystem::path history;
  std::string caster, since;
};

// Runs the calibration. Refuses, before any run, an input it cannot fit
// and an -o naming an input (the deck, its model-section file, the samples)
// or the page. Writes the page (and FILE) before the report, so that no
// report of success precedes a file that could not be written. A fit that
// did not settle within maxRuns is an error after its report is printed,
// and FILE is then not written; so is a fit of a value the samples do not
// determine, unless keepUndetermined (the page is written either way, to
// show why).
Status runCalibrateJob(const CalibrateJob& job, std::ostream& out);

// The values the samples do not determine and why, "; " between them
// ("boxLen1 is not determined by these samples (...)"); empty when none.
std::string undeterminedValues(const CalibrationResult& r);

// How a calibration ends once its report is printed: an error when the fit
// did not settle within job.maxRuns, or when a value is not determined
// (`undetermined`, undeterminedValues) and not job.keepUndetermined; each
// says whether FILE (-o) was written.
Status calibrationEnd(const CalibrationResult& r, const CalibrateJob& job,
                      const std::string& undetermined);

}  // namespace korva
