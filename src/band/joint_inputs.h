// The inputs of a band sampled together from a fit's report: the six volume
// fractions of a `korva fit --json` report (`korva band --fractions`) or the
// calibrated values of a `korva calibrate --json` report (`--calibration`),
// a multivariate normal of the report's values and covariance.
//
// A sample is the values plus L z, L a factor of the covariance (C = L L')
// and z the normal scores of the design's coordinates, one per column of L.
// The factor is a Cholesky factor with the largest pivot first; a pivot
// that is no longer above 0 (within rounding) ends it, so that a singular
// covariance is sampled in the directions it has: the fractions sum to 1,
// and their covariance has three (vf_p1 and vf_p2 move together in the
// fit's split, as do vf_d1 and vf_d2). Two values of correlation 1 move on
// one line. A sample of fractions is divided by its sum, so that it sums to
// 1 whatever the rounding; a sample with a value outside what the deck
// accepts (a fraction outside 0 to 1, a calibrated value outside its
// quantity's range) is rejected, not moved: it is not run, its row says
// why, and the report counts it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "band/input_distribution.h"
#include "leastsq/standard_errors.h"
#include "store/case_store.h"
#include "textio/error.h"

namespace korva {

enum class JointSource { Fractions, Calibration };

// The layout of `korva calibrate --json` this reader takes: the report's
// `format` (kCalibrationFormat of calibrate/calibration_report.h, a room of
// the same floor; a test holds them equal).
inline constexpr int kCalibrationFormatRead = 2;

struct JointInputs {
  JointSource from = JointSource::Fractions;
  std::string file;                // as given
  std::vector<std::string> names;  // vf_m1 .. vf_d2, or the calibrated quantities
  std::vector<double> mean;        // the report's values
  leastsq::Matrix covariance;      // the report's, names by names
  leastsq::Matrix factor;          // names by rank: covariance = factor factor'
};

// The option that gives the file: "--fractions" or "--calibration".
std::string_view jointOption(JointSource from);

// Reads the text of `file` as the report of its option: a fit report of
// this format with its row and row_covariance, or a calibration report with
// its parameters and covariance. Refuses, naming the option, the file and
// why: text that is no JSON, a document that is no report of that command
// or of another format, a report without a covariance (a fit whose residual
// is flat; a report of an older korva), a calibrated value not determined
// (with the report's reason), a covariance that is not symmetric with a
// diagonal of at least 0, a row of fractions that does not sum to 1.
Result<JointInputs> readJointInputs(JointSource from, std::string_view text,
                                    const std::string& file);

// A factor L of the symmetric covariance c with L L' = c over the
// directions that carry variance: Cholesky with the largest remaining pivot
// first, ended by a pivot at or below 1e-12 of the largest diagonal entry
// (so, a columns by rank matrix, rank at most c.rows).
leastsq::Matrix covarianceFactor(const leastsq::Matrix& c);

// Refuses joint inputs that cannot act on this deck (the deck as read,
// `asRead`): fractions for a deck whose tundish model does not run (a stored
// result is reused, or there is no tundish stage), a calibrated quantity
// that cannot change the answer, one that takes whole values, a quantity
// given twice (with --vary, or in both), two that one edit cannot set
// together.
Status checkJointInputs(const std::vector<JointInputs>& joint,
                        const std::vector<InputDistribution>& vary, const CaseStore& asRead);

// The samples of a band: per sample, the values of the --vary inputs, then
// the names of each joint input in order; drawn from one Latin hypercube of
// the inputs' dimensions and then each joint input's rank. `rejected` holds
// the samples (0-based, ascending) not to run and why.
struct BandSamples {
  std::vector<std::vector<double>> values;
  std::vector<std::pair<std::size_t, std::string>> rejected;
  std::vector<std::int64_t> rejectedBy;  // per joint input
};
BandSamples drawBandSamples(const std::vector<InputDistribution>& inputs,
                            const std::vector<JointInputs>& joint, std::size_t n,
                            std::uint64_t seed);

}  // namespace korva
