// The least-squares fit of the tundish volume fractions to a measured
// residence-time curve, with korva's own compartment model as the curve being fitted.
//
// At constant content and flow the model's outlet depends on the total plug
// fraction p = p1 + p2, the two mixed fractions and the total dead fraction
// d = 1 - p - m1 - m2. The fit varies p and the two mixed fractions (the
// larger and the smaller one: two mixed volumes in series commute, so the
// curve cannot tell which comes first) within 0..1 with their sum at most 1,
// minimising the sum of squared differences between the model's curve
// (steadyOutletHistory, run as long as the measured curve, interpolated at
// the measured times) and the measured one: F for a step test, E for a pulse
// test (what was measured; its running integral would pile the noise of
// every point onto the later ones), its height fitted with the fractions.
//
// The minimisation is NLopt's BOBYQA on variables that map the box 0..1
// onto rows that sum to 1. It starts from the classic estimates (with an even
// split of the mixed fraction, and two uneven splits beside it), first with
// the whole plug at the outlet, where the curve is smooth in p, restarting
// from its best point until that gains nothing. Then it settles on the row as
// it will be written: the inlet plug switches the inlet step at half
// sub-steps of the integration, so the curve steps in p; p is tried on a grid
// of half sub-steps around the first answer, the mixed fractions minimised at
// each, and the best is kept.
//
// The model integrates each mixed volume in sub-steps of 1/2871 of the
// simulated time; a mixed volume much smaller than one sub-step of flow is
// outside what it can integrate (it diverges at zero), so each mixed
// fraction is kept at or above a floor of twice the sub-step in theta (of
// the fit's run and of the deck's run it is for), and at least 0.005. A
// curve of one mixed volume gives the second one at that floor. A curve so
// long that the floor would pass 0.1 (theta beyond about 140) is refused.
//
// The split of p and d between the two volumes of each kind and which of
// m1 and m2 gets the larger fraction are the setup's: the model is run with
// exactly the row that will be written.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "fit/classic_estimates.h"
#include "fit/tracer_curve.h"
#include "leastsq/standard_errors.h"
#include "textio/error.h"
#include "tundish/steady_outlet.h"

namespace korva {

struct FitSetup {
  double plugShare1 = 0.5;         // p1 / (p1 + p2)
  double deadShare1 = 0.5;         // d1 / (d1 + d2)
  bool smallerMixedFirst = false;  // m1 gets the smaller mixed fraction
  double runThetaStep = 0;         // theta of one step (dtbm) of the run that will use the row; 0: none
  int resolution = 1;              // the steady outlet's level: 99 N steps over the curve
};

// The covariance of the fitted values (fractionCovariance): of p, m1, m2 and
// d, and of the row's six fractions vf_m1 .. vf_d2.
struct FractionCovariance {
  std::array<std::array<double, 4>, 4> fitted{};
  std::array<std::array<double, 6>, 6> row{};
};

struct FittedFractions {
  double p = 0, m1 = 0, m2 = 0, d = 0;  // m1 and m2 in the row's order
  VolumeFractions row;                  // the deck's row (time 0 apart)
  double rms = 0;                       // root-mean-square residual of the fitted curve
  double mixedFloor = 0;                // lower bound of each mixed fraction
  bool mixedAtFloor = false;            // the smaller mixed fraction sits on it
  // Standard errors of p, m1, m2, d and of m1 + m2 (fractionErrors); absent
  // when the residual is flat at the optimum. Two mixed
  // volumes of nearly equal size are told apart only at second order: their
  // split then has a large error while their sum stays well determined.
  std::optional<std::array<double, 5>> stdErr;
  // Their covariance (fractionCovariance); absent with the standard errors.
  std::optional<FractionCovariance> covariance;
  // The standard errors are those of the residuals' scatter with the level
  // and the height of the curve fitted alongside: the Jacobian of the fitted
  // curve is then that of its shape alone, and the baseline's and the
  // scale's noise does not reach the fractions (to first order).
  double noise = 0;              // the curve's own noise in the fitted curve's units
  double runsScore = 0;          // runs test of the residuals' signs (below 0: long runs)
  bool poorlyDescribed = false;  // a pattern in the residuals the model cannot follow
  std::vector<double> modelF;  // the model's F at the measured times
  OutletHistory history;       // the model's outlet at the optimum
  double modelPeak = 0;        // theta of the largest E of that outlet
  int evaluations = 0;         // model runs of the minimisation
};

// The model's F at the measured times for a row of fractions (the curve
// must end after time 0).
std::vector<double> modelCurve(const NormalisedCurve& curve, const VolumeFractions& row,
                               SteadyCase& work, OutletHistory* history = nullptr);

// The model's curve that is fitted to the measured one: F for a step test;
// for a pulse E, from the differences of the history's rows (up to where the
// measured F reaches 0.9 from a run of the model that ends there, resolving
// the rise and the peak), times the height that fits it best to the
// measured E.
std::vector<double> modelResponse(const NormalisedCurve& curve, const VolumeFractions& row,
                                  SteadyCase& work, OutletHistory* history = nullptr);

// The standard errors of p, m1, m2, d and m1 + m2 at an optimum, from the
// Jacobian of the model's curve at the n measured points by p, the larger and
// the smaller mixed fraction (in that order) and the sum of squared residuals
// there: s^2 (J'J)^-1 with s^2 the sum over n - 3 - `alongside` degrees of
// freedom (`alongside` the linear values fitted with the fractions); d = 1 -
// p - m1 - m2 takes every entry of (J'J)^-1, m1 + m2 the two variances of the
// mixed fractions and twice their covariance. m1 and m2 come in the row's
// order (the smaller first when the setup puts it first). Absent when J'J is
// flat or an error is not finite.
std::optional<std::array<double, 5>> fractionErrors(const leastsq::Matrix& jacobian,
                                                    double sumOfSquares, bool smallerMixedFirst,
                                                    int alongside = 0);

// The covariance of the fitted values from the same s^2 (J'J)^-1 as their
// standard errors (fractionErrors, the same arguments): of p, m1, m2 and d
// (m1 and m2 in the row's order), and of the row's six fractions vf_m1,
// vf_m2, vf_p1, vf_p2, vf_d1, vf_d2, each a linear function of p and the
// two mixed fractions (p and d split in the setup's shares). The row sums
// to 1, so every row of its covariance sums to 0: it is singular. Absent
// when J'J is flat or an entry is not finite.
std::optional<FractionCovariance> fractionCovariance(const leastsq::Matrix& jacobian,
                                                     double sumOfSquares, const FitSetup& setup,
                                                     int alongside = 0);

Result<FittedFractions> fitFractions(const NormalisedCurve& curve, const ClassicEstimates& start,
                                     const FitSetup& setup);

}  // namespace korva
