/*
 * Presents a finished fit as a console report, as a volume-fraction row and as JSON. rowValues
 * does the rounding of the row, and rowFractions, rowText and fitJson all build on it, so the
 * figures shown for the row agree wherever they appear. writeFitReport and fitJson read the same
 * FitOutcome and change nothing in it. Its page and modelSectionCopy must be set before either is
 * called, because an empty string there drops the matching line or key; runFitJob fills them once
 * the files are dealt with.
 */
#include "fit/fit_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "result/result_json.h"
#include "run/converged_resolution.h"
#include "textio/number_text.h"

namespace korva {

namespace {

// The standard error's column: "+/- 0.0042", or blank.
std::string errorColumn(const std::optional<std::array<double, 5>>& se, int i) {
  // Ten blanks, the width of "+/- 0.0042", keep the classic column in line when there are no
  // standard errors.
  if (!se) return "          ";
  return "+/- " + fixedText((*se)[i], 4);
}

// A standard error of a mixed fraction beyond this says that the curve does
// not tell the two mixed volumes apart.
constexpr double kSplitUndetermined = 0.05;

// True when the larger error of m1 and m2 exceeds the limit: 0.06 and 0.01 count, 0.05 and 0.05 do
// not. A poorly described curve is left out because its own note already puts its fractions and
// errors in doubt. A true result also guarantees that stdErr holds a value, which the caller
// relies on.
bool splitUndetermined(const FittedFractions& f) {
  return !f.poorlyDescribed && f.stdErr &&
         std::max((*f.stdErr)[1], (*f.stdErr)[2]) > kSplitUndetermined;
}

const char* curveLetter(const NormalisedCurve& c) { return c.kind == TestKind::Step ? "F" : "E"; }

}  // namespace

// Rounds in whole ten-thousandths, so that the sum can be made exactly 10000 with no
// floating-point drift. Three fractions of 1/3 and three zeros round to 3333 each and sum to 9999;
// the missing 1 goes to the first of the equal largest, giving 0.3334, 0.3333, 0.3333.
std::array<double, 6> rowValues(const VolumeFractions& row) {
  std::array<long, 6> tenThousandths;
  // This order, m1 m2 p1 p2 d1 d2, is the order of the row's columns. rowFractions and fitJson
  // pick values by position, so a change here must be made there too.
  const std::array<double, 6> f = {row.m1, row.m2, row.p1, row.p2, row.d1, row.d2};
  long sum = 0;
  for (int i = 0; i < 6; ++i) {
    // A slightly negative fraction becomes 0, so the row holds no minus sign from it; what the
    // clipping adds to the sum is taken back from the largest fraction.
    tenThousandths[i] = std::lround(std::max(0.0, f[i]) * 10000.0);
    sum += tenThousandths[i];
  }
  // The rounding's remainder goes to the largest fraction.
  const auto largest = std::max_element(tenThousandths.begin(), tenThousandths.end());
  *largest += 10000 - sum;
  // Each value is now a whole number of ten-thousandths, so printing it with four decimals rounds
  // nothing further.
  std::array<double, 6> v;
  for (int i = 0; i < 6; ++i) v[i] = tenThousandths[i] / 10000.0;
  return v;
}

// Sums the parts after rounding, not before. p1 = 0.12344 and p2 = 0.10004 give 0.1234 + 0.1000 =
// 0.2234, as a reader adding up the row would get; rounding their sum would show 0.2235.
RowFractions rowFractions(const FittedFractions& f) {
  const std::array<double, 6> v = rowValues(f.row);
  return {v[2] + v[3], v[0], v[1], v[4] + v[5]};
}

// Builds the one text that the page, the report, the JSON and the deck copy of runFitJob share, so
// the row shown is the row written.
std::string rowText(const VolumeFractions& row) {
  std::string s = "0.0";
  for (double v : rowValues(row)) s += "  " + fixedText(v, 4);
  return s;
}

// Shared by the page and the console report. It is plain text with its final full stop, and
// renderFitPage escapes it with the other notes.
std::string poorlyDescribedText(const FitOutcome& o) {
  const FittedFractions& f = o.fit;
  return std::string("The compartment model does not describe this curve well: RMS residual of ") +
         curveLetter(o.curve) + " " + significantText(f.rms, 3) + " against the curve's noise " +
         significantText(f.noise, 3) + ", runs test z " + fixedText(f.runsScore, 1) +
         "; its fractions and errors are those of the nearest curve it can make.";
}

// Needs a curve with at least one theta, as the heading prints the last one. Times are kept as
// theta and multiplied by tau for the seconds.
void writeFitReport(const FitOutcome& o, std::ostream& out) {
  const NormalisedCurve& c = o.curve;
  const ClassicEstimates& e = o.classic;
  const FittedFractions& f = o.fit;
  const double tau = c.nominalTime;
  out << "Tracer curve " << o.curveName << ": " << (c.kind == TestKind::Step ? "step" : "pulse")
      << " test, " << c.pointsRead() << " points from " << significantText(c.firstTime()) << " to "
      << significantText(c.lastTime()) << " s (theta " << fixedText(c.theta.back(), 2) << ")\n";
  out << "Tundish " << significantText(c.volume, 4) << " m3, flow " << significantText(c.flow, 4)
      << " m3/s: nominal residence time " << fixedText(tau, 1) << " s";
  if (o.deck) out << " (from " << o.deck->deck.string() << ")";
  out << "\n";
  out << "Baseline " << significantText(c.baseline, 4) << " from the " << c.baselinePoints
      << (c.baselinePoints == 1 ? " point" : " points") << " before the first appearance";
  // The noise is reported from three baseline points up; fitJson applies the same limit and writes
  // null below it, so change both together.
  if (c.baselinePoints >= 3) {
    out << " (noise " << significantText(c.baselineNoise, 3) << ")";
  }
  out << "\n";
  for (const FlaggedPoint& x : c.flagged) {
    out << "Kept out of the fit: line " << x.line << " (" << significantText(x.time) << " s, "
        << significantText(x.conc) << "), far outside its neighbours\n";
  }
  out << "\n";

  // The fitted figures as the pasted row gives them.
  const RowFractions row = rowFractions(f);
  // The columns are lined up by hand with spaces, so a change to a label or to a number's decimals
  // means adjusting the padding of the other rows.
  out << "Volume fractions    fitted     std. error    classic\n";
  out << "  plug     p        " << fixedText(row.p, 4) << "   " << errorColumn(f.stdErr, 0)
      << "     " << fixedText(e.plug, 3) << "\n";
  out << "  mixed    m1       " << fixedText(row.m1, 4) << "   " << errorColumn(f.stdErr, 1)
      << "     " << fixedText(e.mixed, 3) << " (m1 + m2)\n";
  out << "           m2       " << fixedText(row.m2, 4) << "   " << errorColumn(f.stdErr, 2)
      << "\n";
  out << "  dead     d        " << fixedText(row.d, 4) << "   " << errorColumn(f.stdErr, 3)
      << "     " << fixedText(e.dead, 3) << "\n";
  out << "RMS residual of " << curveLetter(c) << ": " << significantText(f.rms, 3)
      << " (the curve's noise " << significantText(f.noise, 3) << ", runs test z "
      << fixedText(f.runsScore, 1) << ")\n";
  out << "Standard errors " << kErrorsFrom << ".\n";
  // Level 1 is the default and goes unmentioned, as it does in the JSON.
  if (o.resolution > 1) out << "Fitted " << levelText(o.resolution) << ".\n";
  if (f.poorlyDescribed) out << poorlyDescribedText(o) << "\n";
  for (const std::string& why : e.unphysical) {
    out << "The classic estimates are unphysical: " << why << ".\n";
  }
  if (!e.reachesTwo) {
    out << "The curve ends at theta " << fixedText(c.theta.back(), 2)
        << ", before 2: the classic mean is taken to its end.\n";
  }
  // The floor is tested first: a fraction held at its bound already explains why there is no
  // second mixed volume, and the note on the split would only repeat it.
  if (f.mixedAtFloor) {
    out << "The smaller mixed fraction sits at its lower bound " << fixedText(f.mixedFloor, 4)
        << ": the curve shows one mixed volume (the model needs both above zero).\n";
  } else if (splitUndetermined(f)) {
    // m1 and m2 can trade against each other while their sum stays put, so each may carry an error
    // of 0.08 and the sum one of 0.01. That is why the sum has its own error, at index 4.
    out << "The curve hardly tells the two mixed volumes apart: their sum m1 + m2 = "
        << fixedText(row.m1 + row.m2, 4) << " +/- " << fixedText((*f.stdErr)[4], 4)
        << " is what it determines.\n";
  }
  out << "\n";
  out << "Mean residence time " << fixedText(e.mean * tau, 1) << " s (theta "
      << fixedText(e.mean, 3) << "; up to theta 2: " << fixedText(e.meanToTwo, 3) << ")\n";
  out << "First appearance    " << fixedText(e.firstAppearance * tau, 1) << " s (theta "
      << fixedText(e.firstAppearance, 3) << ")\n";
  out << "Peak                " << fixedText(e.peak * tau, 1) << " s (theta "
      << fixedText(e.peak, 3) << "; of the fitted curve " << fixedText(f.modelPeak * tau, 1)
      << " s, theta " << fixedText(f.modelPeak, 3) << ")\n\n";

  out << "Volume-fraction row (time, vf_m1 vf_m2 vf_p1 vf_p2 vf_d1 vf_d2):\n";
  out << " " << rowText(f.row) << "\n";
  if (!o.page.empty()) out << "Page: " << o.page << "\n";
  // A copy is made from a deck's model section, so a caller that sets modelSectionCopy must have
  // set deck too; it is read here without a test.
  if (!o.modelSectionCopy.empty()) {
    out << "Written: " << o.modelSectionCopy << " (a copy of "
        << o.deck->modelSection.string() << " with this row in place of its rows)\n";
  }
}

// Keys that always apply are written even when their value is null, such as standard_errors; those
// that depend on how the fit was run, such as page, deck or run_date, are left out instead. A
// reader has to handle both cases. The json object sorts its keys, so the order of the assignments
// does not show in the output.
nlohmann::json fitJson(const FitOutcome& o) {
  using nlohmann::json;
  const NormalisedCurve& c = o.curve;
  const ClassicEstimates& e = o.classic;
  const FittedFractions& f = o.fit;
  const double tau = c.nominalTime;
  json j;
  j["format"] = kFitFormat;
  j["curve"] = o.curveName;
  j["test"] = c.kind == TestKind::Step ? "step" : "pulse";
  j["points"] = c.pointsRead();
  j["volume_m3"] = c.volume;
  j["flow_m3_per_s"] = c.flow;
  j["nominal_residence_time_s"] = tau;
  // The fractions at full precision, unlike the rounded "row" below. Adding up the row's parts can
  // therefore differ from these in the fourth decimal.
  j["fitted"] = {{"p", f.p}, {"m1", f.m1}, {"m2", f.m2}, {"d", f.d}};
  if (f.stdErr) {
    const auto& s = *f.stdErr;
    j["standard_errors"] = {{"p", s[0]}, {"m1", s[1]}, {"m2", s[2]}, {"d", s[3]}, {"m1_plus_m2", s[4]}};
  } else {
    j["standard_errors"] = nullptr;
  }
  // The covariance the standard errors come from, of the fitted values and
  // of the row's six fractions; null with them.
  auto covarianceJson = [](const auto& names, const auto& matrix) {
    // Copies the matrix row by row into nested arrays. The names label its rows and columns by
    // position, so they must be listed in the matrix's own order.
    json rows = json::array();
    for (const auto& r : matrix) rows.push_back(r);
    return json{{"of", names}, {"matrix", rows}};
  };
  // A default-made json is null, so the key stays present when there is no covariance.
  j["covariance"] = f.covariance
                        ? covarianceJson(std::array{"p", "m1", "m2", "d"}, f.covariance->fitted)
                        : json();
  j["row_covariance"] =
      f.covariance
          ? covarianceJson(std::array{"vf_m1", "vf_m2", "vf_p1", "vf_p2", "vf_d1", "vf_d2"},
                           f.covariance->row)
          : json();
  j["standard_errors_from"] = kErrorsFrom;
  // A missing key means level 1. A fit that ran from level 1 up to 4 before it settled writes 4.
  if (o.resolution > 1) j["grid_resolution"] = o.resolution;
  j["rms_residual"] = f.rms;
  j["noise"] = f.noise;
  j["runs_test_z"] = f.runsScore;
  j["model_describes_curve"] = !f.poorlyDescribed;
  // The noise is wrapped in json on both arms because a number and a null have no common type for
  // the conditional.
  j["baseline"] = {{"level", c.baseline},
                   {"points", c.baselinePoints},
                   {"noise", c.baselinePoints >= 3 ? json(c.baselineNoise) : json(nullptr)}};
  // Made an array before the loop, so a curve with nothing flagged gives [] and not a missing key.
  j["flagged"] = json::array();
  for (const FlaggedPoint& x : c.flagged) {
    j["flagged"].push_back({{"line", x.line}, {"time_s", x.time}, {"concentration", x.conc}});
  }
  j["mixed_floor"] = f.mixedFloor;
  j["mixed_at_floor"] = f.mixedAtFloor;
  const auto r = rowValues(f.row);
  // time_min is the leading 0.0 of rowText, and the six values are the rounded ones, so this
  // object and row_text describe the same row.
  j["row"] = {{"time_min", 0.0}, {"vf_m1", r[0]}, {"vf_m2", r[1]}, {"vf_p1", r[2]},
              {"vf_p2", r[3]},   {"vf_d1", r[4]}, {"vf_d2", r[5]}};
  j["row_text"] = rowText(f.row);
  j["classic"] = {{"plug", e.plug},
                  {"mixed", e.mixed},
                  {"dead", e.dead},
                  {"mean_theta_to_2", e.meanToTwo},
                  {"reaches_theta_2", e.reachesTwo},
                  {"unphysical", e.unphysical}};
  j["mean_residence_time_s"] = e.mean * tau;
  j["mean_residence_theta"] = e.mean;
  j["first_appearance_s"] = e.firstAppearance * tau;
  j["first_appearance_theta"] = e.firstAppearance;
  j["peak_s"] = e.peak * tau;
  j["peak_theta"] = e.peak;
  j["fitted_peak_s"] = f.modelPeak * tau;
  j["fitted_peak_theta"] = f.modelPeak;
  if (!o.page.empty()) j["page"] = o.page;
  if (o.deck) {
    j["deck"] = {{"file", o.deck->deck.string()}, {"model_section", o.deck->modelSection.string()}};
    // Added inside the deck's object, which the line above has just created; assigning j["deck"]
    // after this would lose it.
    if (!o.modelSectionCopy.empty()) j["deck"]["written"] = o.modelSectionCopy;
  }
  if (!o.runDate.empty()) j["run_date"] = o.runDate;
  if (o.deck) j["model_parameters"] = modelJsonAs<json>(o.deck->model);
  return j;
}

}  // namespace korva
