/*
 * Handles inputs that vary together, taken from a fit or calibration report as means with a
 * covariance. readJointInputs checks the report and factors its covariance, checkJointInputs holds
 * the names against the deck and the --vary inputs, and drawBandSamples then draws rows of values,
 * first the --vary inputs and then each joint source in turn. The last step relies on the first
 * two having passed. A row outside the accepted values is noted as rejected but keeps its place.
 */
#include "band/joint_inputs.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "fit/fit_report.h"
#include "result/json_integer.h"
#include "run/deck_edit.h"
#include "run/deck_quantities.h"
#include "textio/number_text.h"

namespace korva {

namespace {

using Json = nlohmann::json;

Error refusedFile(JointSource from, const std::string& file, const std::string& why) {
  return Error::inFile(file, std::string(jointOption(from)) + ": " + why);
}

// The names of `of` and the matrix of `matrix` of a covariance {of, matrix},
// which must name `names` in order; empty text when it does, else why not.
std::string readCovariance(const Json& c, const std::vector<std::string>& names,
                           leastsq::Matrix& out) {
  // The shape is checked before anything is read by key or index, so that a damaged report ends in
  // a message and not in a failed access.
  if (!c.is_object() || !c.contains("of") || !c.contains("matrix"))
    return "its covariance is not {of, matrix}";
  // Compares the whole list, so both the order and the number of names must agree. That is what
  // lets row i of the matrix stand for names[i] from here on.
  if (c["of"] != Json(names)) return "its covariance is not of " + c["of"].dump();
  const std::size_t n = names.size();
  const Json& m = c["matrix"];
  out = {n, n, std::vector<double>(n * n, 0.0)};
  if (!m.is_array() || m.size() != n)
    return "its covariance matrix is not " + std::to_string(n) + " rows";
  for (std::size_t i = 0; i < n; ++i) {
    if (!m[i].is_array() || m[i].size() != n)
      return "row " + std::to_string(i + 1) + " of its covariance matrix is not " +
             std::to_string(n) + " numbers";
    for (std::size_t k = 0; k < n; ++k) {
      if (!m[i][k].is_number())
        return "its covariance of " + names[i] + " and " + names[k] + " is " + m[i][k].dump() +
               ", not a number";
      out(i, k) = m[i][k].get<double>();
      if (!std::isfinite(out(i, k))) return "its covariance holds a number out of range";
    }
  }
  // A second pass, because the symmetry test needs the entries on both sides of the diagonal to
  // have been read.
  for (std::size_t i = 0; i < n; ++i) {
    if (!(out(i, i) >= 0))
      return "its variance of " + names[i] + " is below 0 (" + shortestText(out(i, i)) + ")";
    for (std::size_t k = 0; k < i; ++k) {
      const double a = out(i, k), b = out(k, i);
      // The tolerance is relative to the size of the two entries: 2 and 2.000000001 pass,
      // differing by 1e-9 where 4e-9 is allowed. Two zeros pass as well, since 0 is not greater
      // than 0.
      if (std::fabs(a - b) > 1e-9 * (std::fabs(a) + std::fabs(b)))
        return "its covariance matrix is not symmetric (" + names[i] + " and " + names[k] + ")";
    }
  }
  return {};
}

Result<JointInputs> readFractions(const Json& doc, JointInputs in) {
  auto refuse = [&in](const std::string& why) { return refusedFile(in.from, in.file, why); };
  // The three keys tell this report from other JSON before the format is looked at, so a wrong
  // file is not reported as a wrong format.
  if (!doc.contains("row") || !doc.contains("test") || !doc.contains("fitted"))
    return refuse("not the report of korva fit --json");
  if (jsonInteger(doc.value("format", Json()), 0, 1000) != kFitFormat)
    return refuse("a fit report of format " + doc.value("format", Json()).dump() +
                  "; this korva reads format " + std::to_string(kFitFormat));
  if (!doc.contains("row_covariance"))
    return refuse(
        "the report holds no row_covariance (written by an older korva); fit the "
        "curve again");
  // A null covariance is kept apart from an absent one: the first is an outcome of the fit, the
  // second an older report, and the user has different things to do.
  if (doc["row_covariance"].is_null())
    return refuse(
        "the fit gave no standard errors (its residual is flat at the optimum), so "
        "there is no covariance to sample");
  const Json& row = doc["row"];
  double sum = 0;
  // The names and means are stored in the order of kFractionNames. drawBandSamples looks up
  // kFractionNames by the same index, so the two must stay in step.
  for (std::string_view name : kFractionNames) {
    const std::string key(name);
    in.names.push_back(key);
    if (!row.is_object() || !row.contains(key) || !row[key].is_number())
      return refuse("its row has no number " + key);
    const double v = row[key].get<double>();
    // The negated form also refuses a NaN.
    if (!(v >= 0 && v <= 1))
      return refuse("its row's " + key + " is " + shortestText(v) + ", outside 0 to 1");
    in.mean.push_back(v);
    sum += v;
  }
  // The row as the fit prints it, each to single precision.
  if (!(std::fabs(sum - 1) <= 1e-5))
    return refuse("its row's fractions sum to " + shortestText(sum) +
                  ", not 1: they fit no tundish");
  if (const std::string why = readCovariance(doc["row_covariance"], in.names, in.covariance);
      !why.empty())
    return refuse(why);
  return in;
}

// Unlike the fractions, the names are whatever the report lists; whether the deck knows them is
// left to checkJointInputs.
Result<JointInputs> readCalibration(const Json& doc, JointInputs in) {
  auto refuse = [&in](const std::string& why) { return refusedFile(in.from, in.file, why); };
  if (!doc.contains("parameters") || !doc.contains("misfit") || !doc["parameters"].is_array())
    return refuse("not the report of korva calibrate --json");
  if (jsonInteger(doc.value("format", Json()), 0, 1000) != kCalibrationFormatRead)
    return refuse("a calibration report of format " + doc.value("format", Json()).dump() +
                  "; this korva reads format " + std::to_string(kCalibrationFormatRead));
  if (!doc.contains("covariance"))
    return refuse("the report holds no covariance (written by an older korva); calibrate again");
  for (const Json& p : doc["parameters"]) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("fitted") ||
        !p["fitted"].is_number())
      return refuse("a parameter without its name and fitted value");
    const std::string name = p["name"];
    // A parameter without the flag counts as determined; a flag with any value but true refuses
    // the report.
    if (p.contains("determined") && p["determined"] != true) {
      const Json why = p.value("not_determined", Json());
      return refuse(name + " is not determined by the calibration's samples" +
                    (why.is_string() ? " (" + why.get<std::string>() + ")" : std::string()) +
                    ", so its value has no error to sample; calibrate without it, or give it "
                    "with --vary");
    }
    in.names.push_back(name);
    in.mean.push_back(p["fitted"].get<double>());
  }
  // With no parameters an empty covariance would pass the checks below, and the source would then
  // add nothing to the samples.
  if (in.names.empty()) return refuse("the report fits no parameter");
  if (const std::string why = readCovariance(doc["covariance"], in.names, in.covariance);
      !why.empty())
    return refuse(why);
  return in;
}

}  // namespace

std::string_view jointOption(JointSource from) {
  return from == JointSource::Fractions ? "--fractions" : "--calibration";
}

Result<JointInputs> readJointInputs(JointSource from, std::string_view text,
                                    const std::string& file) {
  JointInputs in;
  in.from = from;
  in.file = file;
  // With exceptions turned off, a text that is not JSON comes back as a discarded value, which the
  // next test turns into a refusal.
  const Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    return refusedFile(from, file, "not a JSON document of korva's");
  Result<JointInputs> read = from == JointSource::Fractions ? readFractions(doc, std::move(in))
                                                            : readCalibration(doc, std::move(in));
  if (!read.ok()) return read;
  // The factor is worked out once here and reused for every sample; it needs the covariance to
  // have passed its checks.
  read->factor = covarianceFactor(read->covariance);
  return read;
}

// A Cholesky factorisation with pivoting: it returns L with as many columns as the matrix has
// rank, such that L times its transpose gives the covariance. Plain Cholesky would fail on a
// singular matrix, and one of fractions with a fixed sum is singular, because they cannot all move
// independently.
leastsq::Matrix covarianceFactor(const leastsq::Matrix& c) {
  const std::size_t n = c.rows;
  leastsq::Matrix l{n, n, std::vector<double>(n * n, 0.0)};
  // The largest variance sets the scale for deciding when a remainder is only rounding.
  double largest = 0;
  for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, c(i, i));
  std::vector<bool> pivoted(n, false);
  std::size_t rank = 0;
  for (; rank < n; ++rank) {
    // What of each diagonal entry the columns so far leave.
    auto left = [&](std::size_t i) {
      double v = c(i, i);
      for (std::size_t m = 0; m < rank; ++m) v -= l(i, m) * l(i, m);
      return v;
    };
    // j = n stands for no row chosen yet. The row with the most variance left becomes the pivot,
    // the lower index winning a tie, which keeps the divisions below well conditioned.
    std::size_t j = n;
    for (std::size_t i = 0; i < n; ++i)
      if (!pivoted[i] && (j == n || left(i) > left(j))) j = i;
    if (j == n) break;
    const double pivot = left(j);
    // Ends the factorisation when what is left is rounding or below 0. An all-zero covariance
    // stops at once with rank 0, and the samples are then the means.
    if (!(pivot > 1e-12 * largest)) break;
    pivoted[j] = true;
    l(j, rank) = std::sqrt(pivot);
    for (std::size_t i = 0; i < n; ++i) {
      // Rows already used as pivots have nothing left to explain, so their entries in this column
      // stay 0.
      if (pivoted[i]) continue;
      double v = c(i, j);
      for (std::size_t m = 0; m < rank; ++m) v -= l(i, m) * l(j, m);
      // For the matrix 4, 2 / 2, 1 the first pivot is 4 and the column becomes 2 and 1. The second
      // row then has 1 - 1 * 1 = 0 left, and the factor ends with one column.
      l(i, rank) = v / l(j, rank);
    }
  }
  // The unused columns are dropped, because each column kept costs one dimension of the design.
  leastsq::Matrix out{n, rank, std::vector<double>(n * rank, 0.0)};
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < rank; ++k) out(i, k) = l(i, k);
  return out;
}

Status checkJointInputs(const std::vector<JointInputs>& joint,
                        const std::vector<InputDistribution>& vary, const CaseStore& asRead) {
  // Starts with the --vary names, so that a name given there and again in a report is found as
  // well as one given by two reports.
  std::set<std::string> seen;
  std::vector<const DeckQuantity*> quantities;
  for (const InputDistribution& i : vary) {
    seen.insert(std::string(i.quantity->name));
    quantities.push_back(i.quantity);
  }
  for (const JointInputs& j : joint) {
    const std::string option(jointOption(j.from));
    // A negative tundishMode is the case in which the fractions act; the other values have no
    // tundish calculation to give them to.
    if (j.from == JointSource::Fractions && asRead.tundishMode >= 0) {
      return Error::inFile(j.file, option + ": the deck's volume fractions act on no tundish: " +
                                       (asRead.tundishMode > 0 ? "it reuses a stored tundish result"
                                                               : "it has no tundish stage"));
    }
    for (const std::string& name : j.names) {
      if (!seen.insert(name).second) {
        return Error::inFile(j.file, option + ": '" + name + "' is given twice");
      }
      // Fractions are not looked up as deck quantities; they take part only in the test for
      // repeated names.
      if (j.from == JointSource::Fractions) continue;
      const DeckQuantity* q = findDeckQuantity(name);
      if (!q) return Error::inFile(j.file, option + ": '" + name + "' is no quantity of the deck");
      if (q->kind == EditKind::Whole) {
        return Error::inFile(
            j.file,
            option + ": " + name + " takes whole values only; a band samples real quantities");
      }
      // A quantity without effect on this deck is refused, since sampling it would spread nothing.
      if (const std::string why = withoutBearing(*q, asRead); !why.empty()) {
        return Error::inFile(
            j.file, option + ": " + name + " cannot change the answer of this deck: " + why);
      }
      quantities.push_back(q);
    }
  }
  // The clash test covers the --vary and the joint quantities together, so it has to wait until
  // all of them are collected.
  if (const std::string clash = clashOf(quantities); !clash.empty()) return Error::plain(clash);
  return Status::fine();
}

BandSamples drawBandSamples(const std::vector<InputDistribution>& inputs,
                            const std::vector<JointInputs>& joint, std::size_t n,
                            std::uint64_t seed) {
  std::size_t further = 0;
  // One design dimension for each column of each factor, not for each name: three names of rank
  // two take two.
  for (const JointInputs& j : joint) further += j.factor.cols;
  BandSamples out;
  out.values = drawSamples(inputs, n, seed, further);
  out.rejectedBy.assign(joint.size(), 0);
  for (std::size_t s = 0; s < n; ++s) {
    std::vector<double>& v = out.values[s];
    // The design's coordinates of the joint inputs, in order after the
    // --vary inputs' values; each joint input's values take their place.
    const std::vector<double> u(v.begin() + static_cast<std::ptrdiff_t>(inputs.size()), v.end());
    v.resize(inputs.size());
    std::size_t at = 0;
    std::string why;
    for (std::size_t k = 0; k < joint.size(); ++k) {
      const JointInputs& j = joint[k];
      // The sample is the mean plus the factor times independent standard normal scores, which
      // gives it the report's covariance. With one name of mean 10 and factor 2, u = 0.5 gives a
      // score of 0 and the value 10, while a score of 1 gives 12.
      std::vector<double> x = j.mean;
      for (std::size_t c = 0; c < j.factor.cols; ++c) {
        const double z = normalScore(u[at + c]);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] += j.factor(i, c) * z;
      }
      // Moves on by the columns used, whether or not the sample is accepted, so that the next
      // source reads its own coordinates.
      at += j.factor.cols;
      std::string outside;
      if (j.from == JointSource::Fractions) {
        double sum = 0;
        for (double f : x) sum += f;
        // Scales the fractions back to a sum of 1: if they sum to 1.02, then 0.51 becomes 0.5.
        // This comes before the range test, which is meant for the values handed on.
        for (double& f : x) f /= sum;
        for (std::size_t i = 0; i < x.size() && outside.empty(); ++i) {
          // Tested in single precision: a mixed volume above 0 but too small for a float becomes 0
          // and is rejected.
          const float f = static_cast<float>(x[i]);
          // The tundish model divides by each mixed volume.
          const bool mixed = kFractionNames[i] == "vf_m1" || kFractionNames[i] == "vf_m2";
          if (!(f >= 0 && f <= 1) || (mixed && !(f > 0)))
            outside = j.names[i] + " " + shortestAsFloat(x[i]) +
                      (mixed ? " not above 0 or above 1" : " outside 0 to 1");
        }
      } else {
        for (std::size_t i = 0; i < x.size() && outside.empty(); ++i) {
          // The lookup is dereferenced directly, which holds because checkJointInputs has refused
          // names that are no quantity. No deck is passed, so these are not the limits settleInput
          // reads from one.
          const Accepted range = editableValues(*findDeckQuantity(j.names[i]));
          if (!accepts(range, static_cast<float>(x[i])))
            outside = j.names[i] + " " + shortestAsFloat(x[i]) + " outside the values it takes";
        }
      }
      // Only the first source that fails is named and counted, so the counts in rejectedBy add up
      // to the number of rejected samples.
      if (!outside.empty() && why.empty()) {
        why = "rejected: " + outside;
        ++out.rejectedBy[k];
      }
      // The values are added even when rejected, so that all rows have the same columns.
      v.insert(v.end(), x.begin(), x.end());
    }
    // Stores the index and the reason and leaves the row in values, so sample numbers do not
    // shift; whoever uses the rows has to skip those listed here.
    if (!why.empty()) out.rejected.emplace_back(s, why);
  }
  return out;
}

}  // namespace korva
