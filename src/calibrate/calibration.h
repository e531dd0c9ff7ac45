// Calibration of a deck against plant samples: the parameters named with
// --fit are adjusted until korva's profiles of the deck pass as close as they
// can to compositions analysed along real transition product.
//
// The misfit is the sum of squared differences between each sample and the
// profile it stands for at its position (interpolated linearly along the
// product), each difference divided by its element's change of composition
// (new minus old) so that every element weighs alike. Every evaluation is a
// complete in-memory run of the deck with the parameters written in, as a
// sweep runs its variants. The fit is derivative-free and bounded (NLopt's
// subplex on the parameters scaled to their bounds). A coarse stage comes
// first: the start and a few points of a Halton set within the bounds, each
// one run; the local search starts from the best of them, so that a far
// start and a near one reach the same optimum when the misfit steps with the
// model's own grid on the way.
//
// A value the samples cannot place within its bounds is not determined
// (calibrationDetermination): its standard error is not a number, the
// report gives the reason, and the others keep errors of their own.
//
// With extendDomain (korva calibrate --extend-domain) the evaluated length
// is lengthened as korva run --extend-domain lengthens it, and held fixed
// during the fit so that the misfit stays a smooth function of the
// parameters: the starting run is extended before the fit and every run of
// the fit uses that length. The samples keep their positions (they lie on
// the product, which a longer evaluated length does not move). When the
// fitted run's answer is still clipped, the length is extended again from
// the fitted values and the fit goes on from them, at most
// kCalibrationDomainRounds fits in all.
#pragma once

#include <string>
#include <vector>

#include "calibrate/fit_parameters.h"
#include "calibrate/samples.h"
#include "leastsq/standard_errors.h"
#include "run/case_in_memory.h"
#include "run/extend_domain.h"
#include "textio/error.h"

namespace korva {

// The profiles of one run that the samples are compared with.
struct ProfileView {
  std::vector<double> positions;  // along the product, from the transition point
  std::vector<double> avg16, avgcs, centreline, surface;  // dimensionless
  double heatb = 0;
};
ProfileView profileViewOf(const CaseStore& s);

// The dimensionless profile value at `position` (clamped to the ends).
double profileAt(const ProfileView& v, ProfileKind kind, double position);

// Refuses samples that cannot be fitted against this case (as read from the
// deck as written): an element not in the deck, an element whose old and new
// compositions are equal, a position outside the evaluated domain, a
// composition whose misfit against this case is beyond the range of a
// number, fewer samples than parameters. The error names the file and the
// sample's line.
Status checkSamples(const std::vector<Sample>& samples, const CaseStore& asRead,
                    const std::string& fileName, std::size_t parameterCount);

// The scaled differences (sample minus profile, over the element's change)
// of every sample against a run. A sample's position stays where the deck as
// written puts it: a run whose heat boundary moved is read at the shifted
// place (`heatb0` is the deck's own offset).
std::vector<double> scaledResiduals(const std::vector<Sample>& samples, const CaseStore& run,
                                    double heatb0);

// The standard errors of the fitted values from the Jacobian of the scaled
// residuals at the optimum (each column the slope of the line through the
// points around it, what lies off those lines kept) and the residuals there:
// the samples' scatter s^2 (J'J)^-1, with s^2 the sum of squares over m - n
// degrees of freedom (m samples, n values), and the model's own steps: the
// misfit of runs around the optimum scatters by the mean square |e|^2 of
// what lies off the lines, so every point whose misfit lies within it of the
// smooth minimum is an optimum the search may stop on, (s^2 + |e|^2)
// (J'J)^-1 in all. Infinite when J'J is singular.
std::vector<double> calibrationErrors(const leastsq::Jacobian& jac,
                                      const std::vector<double>& residuals);

// The covariance those standard errors come from, (s^2 + |e|^2) (J'J)^-1
// (its diagonal their squares); infinite when J'J is singular.
leastsq::Matrix calibrationCovariance(const leastsq::Jacobian& jac,
                                      const std::vector<double>& residuals);

// The model's own steps about the lines of a Line Jacobian: the mean of
// |e|^2 over what lies off them (0 with none).
double modelSteps(const leastsq::Jacobian& jac);

// Which fitted values the samples determine, from the Jacobian at the
// optimum (leastsq/resolved_errors.h: a direction placed no better than half
// the bounds' span is not resolved), with the standard errors of those they
// do: calibrationErrors when every direction is resolved, the pseudo-inverse
// over the resolved ones otherwise. `notDetermined` holds, per parameter,
// the reason ("surface samples do not see baseDispersion beyond their
// scatter", "the samples see only a combination of boxLen1 and
// baseDispersion"), empty when determined.
struct Determination {
  std::vector<double> standardErrors;  // NaN where not determined
  std::vector<std::string> notDetermined;
  leastsq::Matrix covariance;  // of the values; NaN in the row and column of one not determined
};
Determination calibrationDetermination(const leastsq::Jacobian& jac,
                                       const std::vector<double>& residuals,
                                       const std::vector<FitParameter>& parameters,
                                       const std::vector<Sample>& samples);

// The samples' own noise in the scaled unit, from the residuals of
// neighbouring samples of one element and profile (sorted by position): the
// root of the mean square of their differences over two, which a smooth
// misfit of the model hardly enters. NaN with fewer than five such pairs.
double neighbourNoise(const std::vector<Sample>& samples, const std::vector<double>& residuals);

// A misfit after the fit above this many times the samples' own noise is
// "well above" it: the model does not follow the samples.
inline constexpr double kMisfitAboveNoise = 2.0;

// One sample against the profile it stands for, in the element's unit.
struct SampleResidual {
  int line = 0;  // of the samples file
  double position = 0;
  std::string element;
  ProfileKind where = ProfileKind::Avg16;
  double measured = 0, modelBefore = 0, modelAfter = 0;
};

struct ElementMisfit {
  std::string element;
  double rmsBefore = 0, rmsAfter = 0;  // in the element's own unit
};

struct SelectedCuts {
  double dold = 0, dnew = 0, dist = 0;
  // Whether the run's answer holds, and the reasons of the answer when not
  // ("the mixing runs past the new end of the evaluated length (7.06 m)").
  bool holds = true;
  std::vector<std::string> reasons;
  double tonnes = 0;  // downgraded, whole caster, as the run's summary gives it
};

// The selected criterion's cuts of a run and whether its answer holds.
SelectedCuts cutsOf(const CaseStore& s);

struct CalibrationResult {
  std::vector<FitParameter> parameters;
  std::vector<double> values;          // the fitted values
  std::vector<double> standardErrors;  // approximate, from the curvature at the optimum; NaN
                                       // for a value not determined
  std::vector<std::string> notDetermined;  // per parameter, as in Determination
  leastsq::Matrix covariance;              // of the values, as in Determination
  double rmsBefore = 0, rmsAfter = 0;  // scaled misfit
  std::vector<ElementMisfit> elements;
  // The samples' own noise (neighbourNoise, NaN when too few neighbours) and
  // whether the misfit after the fit lies well above it.
  double sampleNoise = 0;
  bool aboveNoise = false;
  std::vector<SampleResidual> residuals;  // one per sample, in the file's order (deck by deck)
  int runs = 0;  // complete runs of the deck the fit made
  int resolution = 1;  // the grids' level every run of the fit used
  // The day of the fit and the model's parameters of the deck as written.
  std::string runDate;
  RunModel model;
  // false when the fit ran out of runs (maxRuns) before its tolerances were
  // met: the values are the best found, not an optimum.
  bool settled = true;
  SelectedCuts cutsBefore, cutsAfter;
  ProfileView profilesBefore, profilesAfter;
  // The evaluated length every quoted run used (the deck as written and the
  // fitted run), when --extend-domain lengthened it; not extended otherwise.
  DomainExtension domain;
  // Per deck fitted, the case's own first and then each of
  // CalibrationCase::others: its samples' scaled misfit and its cuts with
  // the deck as written and with the fitted values.
  struct DeckFit {
    double rmsBefore = 0, rmsAfter = 0;
    SelectedCuts cutsBefore, cutsAfter;
  };
  std::vector<DeckFit> decks;
};

// The most fits a calibration with --extend-domain makes, each on the
// evaluated length the one before it ended clipped on.
inline constexpr int kCalibrationDomainRounds = 3;

// A further deck fitted together with the case's own (korva calibrate
// --history: one transition of many), with the samples of its product.
struct CalibrationDeck {
  CaseInput job;
  std::vector<Sample> samples;
  std::string samplesName;
};

struct CalibrationCase {
  CaseInput job;
  std::vector<FitParameter> parameters;
  std::vector<Sample> samples;
  std::string samplesName = "samples.csv";
  int maxRuns = 400;
  bool extendDomain = false;  // lengthen a clipped evaluated length (one deck only)
  // The other decks the values are shared with: every run of the fit runs
  // each of them too, and their residuals follow the case's own in one
  // least-squares problem. Their parameters' bounds are the case's own deck's.
  // With them the search stops at a change of a ten-thousandth of each
  // value's span (one deck's at 1e-7), as every point costs a run per deck.
  std::vector<CalibrationDeck> others;
  // false: the search starts from the start alone, without the coarse stage
  // (a start already near the optimum, as the leave-one-out fits have).
  bool coarse = true;
};

// The fit, or why nothing was fitted.
Result<CalibrationResult> calibrate(const CalibrationCase& c);

// The deck edit of these values, on the evaluated length the fit holds
// fixed when --extend-domain lengthened it (`domain`).
DeckEdit editOn(const std::vector<FitParameter>& parameters, const std::vector<double>& values,
                const DomainExtension& domain);

// One run of the calibration's deck in memory with the edit (null: the deck
// as written), keeping its case store and no output files.
CaseOutcome runCalibrationCase(const CaseInput& job, const DeckEdit* edit);

}  // namespace korva
