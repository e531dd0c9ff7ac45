// `korva calibrate --history DB --fit NAME[,NAME...]`: one set of model
// parameters fitted to the samples of many transitions of a caster at once.
//
// Each transition with samples is run from its own deck as the history
// recorded it (its deck text and model-section file, at its resolution, in
// memory); the fitted values are shared by all of them and the residuals of
// every transition's samples are one least-squares problem
// (calibrate/calibration.h, CalibrationCase::others), with its standard
// errors and the values the samples do not determine as a calibration of one
// deck has them. The bounds of each value are those of the first transition's
// deck (the earliest).
//
// Leave-one-out: for each transition, the values fitted on the others alone
// (from the joint optimum, without the coarse stage), its cuts predicted with
// them and the misfit of its own samples against that run, beside the misfit
// and the cuts of its deck as written and of the joint fit; and the cuts its
// samples measure (history_report.h, measuredCuts, under its deck's criterion
// and grade limits, as `korva history DB report` measures them), with the
// error of each of those predicted cuts against them. A fit that serves the
// caster predicts a transition it was not fitted on better than the decks as
// written.
//
// -o FILE writes the model section of the first transition's deck with the
// fitted values in place, as a file the caster's decks can name on their
// data-file line.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "calibrate/calibrate_job.h"
#include "calibrate/calibration.h"
#include "calibrate/calibration_report.h"
#include "history/history_db.h"
#include "history/history_report.h"
#include "textio/error.h"

namespace korva {

// One transition left out of the fit.
struct LeftOut {
  std::string job;
  std::size_t samples = 0;
  std::vector<double> values;  // fitted on the other transitions
  bool settled = true;         // that fit met its tolerances within --max-runs
  // The scaled RMS misfit of its samples: its deck as written, the joint
  // fit, and the values fitted without it.
  double rmsDeck = 0, rmsJoint = 0, rmsLeftOut = 0;
  SelectedCuts cutsDeck, cutsJoint, cutsLeftOut;
  // The cuts its samples measure, and each prediction's error against them
  // (predicted - measured, m; none where the samples measure no cut).
  MeasuredCut measuredOld, measuredNew;
  struct CutErrors {
    std::optional<double> dold, dnew;
  };
  CutErrors errorDeck, errorJoint, errorLeftOut;
};

// The mean absolute error of one cut over the transitions whose samples
// measure it: the decks as written, the joint fit, the values fitted on the
// others.
struct LeftOutCutError {
  int transitions = 0;
  double deck = 0, joint = 0, leftOut = 0;
};
LeftOutCutError meanCutError(const std::vector<LeftOut>& all, bool oldCut);

// Why one cut of a transition counts in no mean error, in plain words ("not
// measured: ...", "the answer with the joint fit does not hold"); empty when
// it counts.
std::string unscoredReason(const LeftOut& l, bool oldCut);

// The most runs the joint search may make over `transitions` transitions:
// job.maxRuns as given with --max-runs, or else the one-deck default for
// each transition, since every point of the search runs every transition.
int historyRunBudget(const CalibrateJob& job, std::size_t transitions);

// For each transition of the joint fit `joint` of `c` (its own deck first,
// then others), the fit on the others (c.maxRuns each) and its prediction.
Result<std::vector<LeftOut>> leaveOneOut(const CalibrationCase& c, const CalibrationResult& joint);

// The model section of `run`'s deck (as read: `asRead`) with the changes of
// the fitted values made: the file it names, or the deck's lines after the
// line below its data-file name. A change to the deck above its model
// section is refused, since a model-section file cannot carry it.
Result<std::string> modelSectionWith(const HistoryRun& run, const CaseStore& asRead,
                                     const std::vector<DeckLineChange>& changes);

// The jobs whose fit without them stopped at its budget, ", " between them
// (empty: every one settled).
std::string unsettledLeftOut(const std::vector<LeftOut>& all);

// How a calibration on a history ends once its report is printed: as one of
// a deck ends (calibrationEnd), on the joint search's budget `maxRuns`, and
// an error too when a fit without a transition did not settle, since its
// prediction is then no fit's; each says whether FILE (-o) was written.
Status historyCalibrationEnd(const CalibrationResult& r, const CalibrateJob& job, int maxRuns,
                             const std::string& undetermined, const std::vector<LeftOut>& loo);

// The calibration of a history as `korva calibrate --history` asks for it
// (job.history, job.fit, job.caster, job.since, job.output, job.json,
// job.maxRuns, job.keepUndetermined): the report on `out`; a fit that did not
// settle or a value not determined (without keepUndetermined) is an error
// after the report, and FILE is then not written; so is a leave-one-out fit
// that did not settle. Without --max-runs (job.maxRunsGiven) the budget is
// historyRunBudget's.
Status runHistoryCalibration(const CalibrateJob& job, std::ostream& out);

}  // namespace korva
