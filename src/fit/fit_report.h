// What a fit tells its user: the report for people, the volume-fraction row
// to paste into a deck, and the same as JSON.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "fit/classic_estimates.h"
#include "fit/deck_tundish.h"
#include "fit/fraction_fit.h"
#include "fit/tracer_curve.h"

namespace korva {

// One fit from curve to fractions.
struct FitOutcome {
  std::string curveName;
  NormalisedCurve curve;
  ClassicEstimates classic;
  FittedFractions fit;
  std::optional<DeckTundish> deck;  // when the fit was made for a deck
  std::string modelSectionCopy;     // the -o file written, if any
  std::string page;                 // the page written, if any
  int resolution = 1;               // the steady outlet's level the fractions were fitted at
  std::string runDate;              // the day of the fit, YYYY-MM-DD (result/run_date.h)
};

// The six fractions of the deck's row, vf_m1 .. vf_d2, rounded to four
// decimals so that they sum to 1 (the remainder of the rounding on the
// largest).
std::array<double, 6> rowValues(const VolumeFractions& row);

// The fitted fractions as the row gives them: m1 and m2 its vf_m1 and
// vf_m2, p and d the sums of its plug and dead fractions, so that the page's
// box and the console show the figures the row pastes.
struct RowFractions {
  double p, m1, m2, d;
};
RowFractions rowFractions(const FittedFractions& fit);

// The deck's row as text: time 0, then vf_m1 vf_m2 vf_p1 vf_p2 vf_d1 vf_d2 with four
// decimals each, rounded so that the six written fractions sum to 1.
std::string rowText(const VolumeFractions& row);

// How the standard errors were obtained, as the report and the JSON say it.
inline constexpr const char* kErrorsFrom =
    "from the scatter of the residuals, with the curve's level and height fitted alongside "
    "the fractions";

// The note of a fit whose residuals show a pattern the model cannot follow.
std::string poorlyDescribedText(const FitOutcome& outcome);

void writeFitReport(const FitOutcome& outcome, std::ostream& out);

// The version of the fit JSON's layout, "format" in the document; raised
// when a key changes meaning or goes away.
inline constexpr int kFitFormat = 2;

nlohmann::json fitJson(const FitOutcome& outcome);

}  // namespace korva
