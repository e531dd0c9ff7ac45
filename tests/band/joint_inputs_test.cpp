// The inputs of a band drawn together from a fit's or a calibration's
// report: the reports read and refused, the factor of a singular
// covariance, and the samples' line, sum and marginals.
#include "band/joint_inputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "band/band_statistics.h"
#include "calibrate/calibration_report.h"
#include "fit/fit_report.h"

namespace korva::testing {
namespace {

using Json = nlohmann::ordered_json;
using leastsq::Matrix;

// One array per matrix row, so an element is reached as matrix[i][k]; the refusal tests below
// alter single elements that way.
Json matrixJson(const Matrix& c) {
  Json rows = Json::array();
  for (std::size_t i = 0; i < c.rows; ++i) {
    Json row = Json::array();
    for (std::size_t k = 0; k < c.cols; ++k) row.push_back(c(i, k));
    rows.push_back(row);
  }
  return rows;
}

// A calibration report of these values and covariance, as korva calibrate
// --json lays it out.
Json calibrationReport(const std::vector<std::string>& names, const std::vector<double>& values,
                       const Matrix& c) {
  // The standard errors are the roots of the covariance's diagonal, so the two agree, and each
  // parameter is marked as determined. A test that needs a faulty report spoils one entry
  // afterwards.
  Json params = Json::array();
  for (std::size_t i = 0; i < names.size(); ++i) {
    params.push_back({{"name", names[i]},
                      {"fitted", values[i]},
                      {"determined", true},
                      {"not_determined", nullptr},
                      {"standard_error", std::sqrt(c(i, i))}});
  }
  return {{"format", kCalibrationFormat},
          {"job", "slb1"},
          {"parameters", params},
          {"covariance", {{"of", names}, {"matrix", matrixJson(c)}}},
          {"misfit", Json::object()}};
}

// A fit report of the row p, big, small (m1 the larger) with independent
// errors of those three, the plug and the dead fractions split in the
// shares 0.75 and 0.6: its row covariance as the fit carries it.
Json fitReport(double p, double big, double small, double sp, double sb, double ss) {
  // The dead fraction is what the others leave, so the row sums to 1. For p 0.17, big 0.45 and
  // small 0.1, d is 0.28 and the row is 0.45, 0.1, 0.1275, 0.0425, 0.168, 0.112.
  const double d = 1 - p - big - small;
  const double row[6] = {big, small, 0.75 * p, 0.25 * p, 0.6 * d, 0.4 * d};
  // How each fraction of the row moves with p, big and small. Each column sums to 0, as a rise in
  // one of the three is taken from the dead fractions; the covariance built from it therefore
  // keeps the row's sum fixed and has rank 3 at most.
  const double weight[6][3] = {{0, 1, 0},    {0, 0, 1},          {0.75, 0, 0},
                               {0.25, 0, 0}, {-0.6, -0.6, -0.6}, {-0.4, -0.4, -0.4}};
  const double var[3] = {sp * sp, sb * sb, ss * ss};
  Matrix c{6, 6, std::vector<double>(36, 0.0)};
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t k = 0; k < 6; ++k)
      for (std::size_t v = 0; v < 3; ++v) c(i, k) += weight[i][v] * var[v] * weight[k][v];
  // Names are paired with values by index, so the order of row and weight must be that of
  // kFractionNames.
  Json r = Json::object();
  for (std::size_t i = 0; i < 6; ++i) r[std::string(kFractionNames[i])] = row[i];
  return {{"format", kFitFormat},
          {"test", "step"},
          {"fitted", {{"p", p}, {"m1", big}, {"m2", small}, {"d", d}}},
          {"row", r},
          {"row_covariance",
           {{"of", std::vector<std::string>(kFractionNames.begin(), kFractionNames.end())},
            {"matrix", matrixJson(c)}}}};
}

// The document goes through text, as a report from a file would. A refusal fails the test here and
// gives back empty inputs, so the caller's own checks still run.
JointInputs read(JointSource from, const Json& doc) {
  Result<JointInputs> in = readJointInputs(from, doc.dump(), "report.json");
  EXPECT_TRUE(in.ok()) << (in.ok() ? "" : in.error().message);
  return in.ok() ? *in : JointInputs{};
}

// The linear correlation of two series of equal length. Both must spread, or the quotient is 0 /
// 0.
double correlation(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double mx = 0, my = 0, sxx = 0, syy = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) mx += x[i] / n, my += y[i] / n;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
    sxy += (x[i] - mx) * (y[i] - my);
  }
  return sxy / std::sqrt(sxx * syy);
}

TEST(JointInputs, FactorSpansTheCovarianceInTheDirectionsItHas) {
  const struct {
    const char* what;
    Matrix c;
    std::size_t rank;
  } cases[] = {
      {"full", {2, 2, {4, 1.2, 1.2, 1}}, 2},
      {"correlation 1", {2, 2, {4, 2, 2, 1}}, 1},
      {"correlation -1", {2, 2, {1, -3, -3, 9}}, 1},
      {"no spread", {2, 2, {0, 0, 0, 0}}, 0},
      // A value without error (a plug of no inlet share) beside one with.
      {"one value fixed", {2, 2, {0, 0, 0, 1}}, 1},
      // a a' + b b', a = (1, -1, 0), b = (0, 2, -2): each row sums to 0.
      {"rows summing to 0", {3, 3, {1, -1, 0, -1, 5, -4, 0, -4, 4}}, 2},
  };
  for (const auto& t : cases) {
    // A factor is not unique, since a column may change sign, so the test multiplies it back and
    // compares the product with the covariance. Only the number of columns is checked directly,
    // against the rank.
    const Matrix l = covarianceFactor(t.c);
    EXPECT_EQ(l.cols, t.rank) << t.what;
    for (std::size_t i = 0; i < t.c.rows; ++i)
      for (std::size_t k = 0; k < t.c.rows; ++k) {
        // For correlation -1 the single column is (1, -3) or its negative, and its products give
        // 1, -3 and 9. With no spread there is no column, and the sum stays at 0 as it should.
        double v = 0;
        for (std::size_t m = 0; m < l.cols; ++m) v += l(i, m) * l(k, m);
        EXPECT_NEAR(v, t.c(i, k), 1e-12) << t.what << " " << i << "," << k;
      }
  }
}

TEST(JointInputs, PerfectlyCorrelatedValuesLieOnALineWhoseDifferenceDoesNotSpread) {
  // boxLen1 2 +/- 0.1 and boxLen2 3 +/- 0.1 with correlation 1.
  const JointInputs joint =
      read(JointSource::Calibration,
           calibrationReport({"boxLen1", "boxLen2"}, {2, 3}, {2, 2, {0.01, 0.01, 0.01, 0.01}}));
  // One column means that one random number moves both values: 2 + 0.1 z and 3 + 0.1 z, whose
  // difference is 1 for each z.
  ASSERT_EQ(joint.factor.cols, 1u);
  const std::size_t n = 2000;
  const BandSamples drawn = drawBandSamples({}, {joint}, n, 5);
  EXPECT_TRUE(drawn.rejected.empty());
  std::vector<double> a, b, difference;
  for (const std::vector<double>& s : drawn.values) {
    // No independent inputs are given, so a sample holds just the two joint values, in the
    // report's order.
    ASSERT_EQ(s.size(), 2u);
    a.push_back(s[0]);
    b.push_back(s[1]);
    difference.push_back(s[1] - s[0]);
  }
  EXPECT_NEAR(correlation(a, b), 1.0, 1e-12);
  const Spread d = spreadOf(difference);
  EXPECT_NEAR(d.mean, 1.0, 1e-12);
  EXPECT_LT(d.sd, 1e-12);
  // Each marginal has the report's mean and standard deviation, within
  // four of its sampling errors.
  for (const auto& [values, mean] : {std::pair{a, 2.0}, std::pair{b, 3.0}}) {
    const Spread s = spreadOf(values);
    // The standard error of a mean is sd / sqrt(n) and that of a standard deviation about sd /
    // sqrt(2 n): with n 2000 the limits are 0.0089 and 0.0063.
    EXPECT_NEAR(s.mean, mean, 4 * 0.1 / std::sqrt(double(n)));
    EXPECT_NEAR(s.sd, 0.1, 4 * 0.1 / std::sqrt(2.0 * double(n)));
  }
}

TEST(JointInputs, FractionsSumToOneAndASampleOutsideTheDeckIsRejected) {
  const std::size_t n = 4000;
  // Well inside 0 to 1: nothing rejected, the marginals as the report's.
  const JointInputs inside =
      read(JointSource::Fractions, fitReport(0.17, 0.45, 0.1, 0.01, 0.008, 0.013));
  // Six fractions but three independent errors: the two plug fractions move together, and the dead
  // ones follow from the rest.
  EXPECT_EQ(inside.factor.cols, 3u);
  const BandSamples drawn = drawBandSamples({}, {inside}, n, 2);
  EXPECT_TRUE(drawn.rejected.empty());
  for (std::size_t i = 0; i < 6; ++i) {
    std::vector<double> column;
    for (const std::vector<double>& s : drawn.values) column.push_back(s[i]);
    const Spread s = spreadOf(column);
    const double sd = std::sqrt(inside.covariance(i, i));
    EXPECT_NEAR(s.mean, inside.mean[i], 4 * sd / std::sqrt(double(n))) << kFractionNames[i];
    EXPECT_NEAR(s.sd, sd, 4 * sd / std::sqrt(2.0 * double(n))) << kFractionNames[i];
  }
  for (const std::vector<double>& s : drawn.values) {
    double sum = 0;
    for (double f : s) sum += f;
    // The limit is a few roundings of a number near 1, so the sum has to hold in each sample and
    // not just on average.
    EXPECT_NEAR(sum, 1.0, 1e-15);
  }
  // m2 0.01 +/- 0.01: about one sample in six puts it at or below 0, which
  // the tundish model cannot take; those are rejected and say why.
  const JointInputs near =
      read(JointSource::Fractions, fitReport(0.17, 0.45, 0.01, 0.01, 0.008, 0.01));
  const BandSamples edge = drawBandSamples({}, {near}, n, 2);
  // A normal lies one standard deviation or more below its mean with probability 0.159, about 635
  // of the 4000 samples; the limits of 500 and 800 leave room for scatter.
  EXPECT_GT(edge.rejected.size(), n / 8);
  EXPECT_LT(edge.rejected.size(), n / 5);
  // With a single source of inputs there is one count, and it takes all the rejections.
  EXPECT_EQ(edge.rejectedBy,
            std::vector<std::int64_t>{static_cast<std::int64_t>(edge.rejected.size())});
  for (const auto& [sample, why] : edge.rejected) {
    EXPECT_EQ(why.rfind("rejected: vf_m2 ", 0), 0u) << why;
    // Rejected samples keep their place in values, so the sample number still finds them; element
    // 1 is vf_m2, the second of the row.
    EXPECT_LE(edge.values[sample][1], 0.0);
  }
}

TEST(JointInputs, AReportThatCannotBeSampledIsRefusedWithItsFileAndWhy) {
  Json noCovariance = fitReport(0.17, 0.45, 0.1, 0.01, 0.008, 0.013);
  // A missing covariance and one that is null are different cases with messages of their own: the
  // second is a fit that gave no standard errors.
  noCovariance.erase("row_covariance");
  Json flat = fitReport(0.17, 0.45, 0.1, 0.01, 0.008, 0.013);
  flat["row_covariance"] = nullptr;
  Json format1 = fitReport(0.17, 0.45, 0.1, 0.01, 0.008, 0.013);
  format1["format"] = 1;
  Json short1 = fitReport(0.17, 0.45, 0.1, 0.01, 0.008, 0.013);
  // The last dead fraction is 0.4 x 0.28 = 0.112, so without it the row sums to 0.888, which the
  // expected text matches by its first digits.
  short1["row"]["vf_d2"] = 0.0;
  const Matrix c{2, 2, {0.01, 0.002, 0.002, 0.04}};
  Json undetermined = calibrationReport({"boxLen1", "boxLen2"}, {2, 3}, c);
  // The flag and the reason are set together, because the refusal has to quote the reason in
  // brackets after the parameter's name.
  undetermined["parameters"][1]["determined"] = false;
  undetermined["parameters"][1]["not_determined"] =
      "the samples see only a combination of boxLen1 and boxLen2";
  Json skew = calibrationReport({"boxLen1", "boxLen2"}, {2, 3}, c);
  // Only one of the two mirrored elements changes, 0.003 against 0.002, which breaks the symmetry.
  skew["covariance"]["matrix"][0][1] = 0.003;
  Json negative = calibrationReport({"boxLen1", "boxLen2"}, {2, 3}, c);
  // A diagonal element has no mirror, so the matrix stays symmetric and the refusal can only come
  // from the variance.
  negative["covariance"]["matrix"][1][1] = -0.04;
  const struct {
    JointSource from;
    std::string text;
    const char* says;
  } cases[] = {
      {JointSource::Fractions, "{\"format\": 2,", "--fractions: not a JSON document of korva's"},
      {JointSource::Fractions, calibrationReport({"boxLen1"}, {2}, {1, 1, {0.01}}).dump(),
       "--fractions: not the report of korva fit --json"},
      {JointSource::Calibration, fitReport(0.17, 0.45, 0.1, 0.01, 0.008, 0.013).dump(),
       "--calibration: not the report of korva calibrate --json"},
      {JointSource::Fractions, format1.dump(),
       "a fit report of format 1; this korva reads format 2"},
      {JointSource::Fractions, noCovariance.dump(), "holds no row_covariance"},
      {JointSource::Fractions, flat.dump(), "the fit gave no standard errors"},
      {JointSource::Fractions, short1.dump(), "its row's fractions sum to 0.88"},
      {JointSource::Calibration, undetermined.dump(),
       "boxLen2 is not determined by the calibration's samples (the samples see only a "
       "combination of boxLen1 and boxLen2)"},
      {JointSource::Calibration, skew.dump(), "not symmetric (boxLen2 and boxLen1)"},
      {JointSource::Calibration, negative.dump(), "its variance of boxLen2 is below 0"},
  };
  for (const auto& t : cases) {
    const Result<JointInputs> in = readJointInputs(t.from, t.text, "report.json");
    ASSERT_FALSE(in.ok()) << t.says;
    // The file's name is carried in a field of its own, apart from the message.
    EXPECT_EQ(in.error().file, "report.json");
    EXPECT_NE(in.error().message.find(t.says), std::string::npos) << in.error().message;
  }
  // The layout read is the one korva calibrate writes.
  EXPECT_EQ(kCalibrationFormatRead, kCalibrationFormat);
}

TEST(JointInputs, InputsThatCannotActOnTheDeckAreRefused) {
  const JointInputs fractions =
      read(JointSource::Fractions, fitReport(0.17, 0.45, 0.1, 0.01, 0.008, 0.013));
  const Matrix c{1, 1, {0.01}};
  const JointInputs boxLen2 =
      read(JointSource::Calibration, calibrationReport({"boxLen2"}, {3}, c));
  const JointInputs content =
      read(JointSource::Calibration, calibrationReport({"openContent"}, {40}, c));
  // The same fractions are taken on the first deck and refused on the second, so the refusal
  // depends on the deck and not on the report.
  CaseStore computes, noTundish;
  computes.tundishMode = -1;
  noTundish.tundishMode = 0;
  noTundish.heatBoundaryOption = -1;
  // These are parsed but not settled: the check is given them before any centre has been taken
  // from a deck.
  Result<InputDistribution> boxVary = parseDistribution("boxLen2=normal:0.1");
  Result<InputDistribution> scaleVary = parseDistribution("tundishScale=normal:0.01");
  ASSERT_TRUE(boxVary.ok() && scaleVary.ok());
  const struct {
    std::vector<JointInputs> joint;
    std::vector<InputDistribution> vary;
    const CaseStore* deck;
    const char* says;  // empty: taken
  } cases[] = {
      {{fractions, boxLen2}, {}, &computes, ""},
      {{fractions}, {}, &noTundish, "--fractions: the deck's volume fractions act on no tundish"},
      {{boxLen2}, {*boxVary}, &computes, "--calibration: 'boxLen2' is given twice"},
      {{content}, {*scaleVary}, &computes, "tundishScale and openContent both set"},
  };
  for (const auto& t : cases) {
    // The clashes run across the two sources: boxLen2 comes from both the calibration and --vary,
    // and openContent from one meets tundishScale from the other, a pair that no comparison of
    // names would find.
    const Status s = checkJointInputs(t.joint, t.vary, *t.deck);
    if (std::string(t.says).empty()) {
      EXPECT_TRUE(s.ok()) << s.error().message;
      // A combination that is taken has no error to read, so the checks of the message are
      // skipped.
      continue;
    }
    ASSERT_FALSE(s.ok()) << t.says;
    EXPECT_NE(s.error().message.find(t.says), std::string::npos) << s.error().message;
  }
}

}  // namespace
}  // namespace korva::testing
