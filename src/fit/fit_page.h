// The page of a fit, CURVE-fit.html: one self-contained HTML document, drawn
// with the plotting room like the run's report page (inline SVG and CSS, no
// script, nothing fetched; it reads on a screen and prints on A4).
//
// Top to bottom: the fitted fractions with their errors, the RMS residual
// and the row to paste; the notes (a curve the model does not describe,
// the points kept out of the fit); the measured curve as logged against
// time, with its baseline, the points it was taken from and the points kept
// out; the measured and fitted F curves, then the E
// curves, against dimensionless time, with the first appearance, the peak
// and the mean marked; the fitted fractions beside the classic estimates.
#pragma once

#include <filesystem>
#include <string>

#include "fit/fit_report.h"

namespace korva {

std::string renderFitPage(const FitOutcome& outcome, const std::string& programVersion);

// The page's file for a curve: beside it, named after it ("dir/run3.csv"
// gives "dir/run3-fit.html").
std::filesystem::path fitPagePath(const std::filesystem::path& curve);

}  // namespace korva
