/*
 * Reads the distributions given for the inputs and turns random numbers into values of them. The
 * order is fixed: parseDistributions makes the inputs from text, settleInput ties each one to the
 * deck and sets its limits, and only then can inputQuantile and drawSamples use it. drawSamples
 * takes one Latin hypercube for all dimensions and maps its coordinates through each input's
 * inverse distribution function.
 */
#include "band/input_distribution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "textio/number_parse.h"

namespace korva {

namespace {

Error refused(std::string_view text, const std::string& why) {
  return Error::plain("--vary " + std::string(text) + ": " + why);
}

// Empty fields are kept, so a doubled colon gives an empty number that readDecimal gets to judge.
// There is at least one field, even for empty text, which lets the caller read f[0] unasked. The
// views point into the given text.
std::vector<std::string_view> fieldsOf(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t colon = text.find(':', at);
    fields.push_back(text.substr(at, colon == std::string_view::npos ? colon : colon - at));
    if (colon == std::string_view::npos) return fields;
    at = colon + 1;
  }
}

// erfc keeps the far lower tail accurate, where adding 1 to a nearly equal negative erf would
// cancel to 0.
double normalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// The distribution function of the untruncated input at x.
double cdf(const InputDistribution& in, double x) {
  switch (in.kind) {
    case DistributionKind::Normal:
      // An accepted range without a bound on one side has an infinite end, which here gives
      // exactly 0 or 1.
      if (std::isinf(x)) return x < 0 ? 0.0 : 1.0;
      return normalCdf((x - in.centre) / in.sd);
    case DistributionKind::Uniform:
      return std::clamp((x - in.low) / (in.high - in.low), 0.0, 1.0);
    case DistributionKind::Triangular:
      // The ends are settled first, which also covers a mode equal to LOW or HIGH: the branch that
      // would divide by 0 is then not reached.
      if (x <= in.low) return 0;
      if (x >= in.high) return 1;
      if (x <= in.mode)
        return (x - in.low) * (x - in.low) / ((in.high - in.low) * (in.mode - in.low));
      return 1 - (in.high - x) * (in.high - x) / ((in.high - in.low) * (in.high - in.mode));
  }
  return 0;
}

// The untruncated input's value at probability p in (0, 1).
double inverse(const InputDistribution& in, double p) {
  switch (in.kind) {
    case DistributionKind::Normal:
      return in.centre + in.sd * normalScore(p);
    case DistributionKind::Uniform:
      return in.low + p * (in.high - in.low);
    case DistributionKind::Triangular: {
      const double span = in.high - in.low;
      // The share of the distribution below the mode decides which side's square root applies. For
      // 0, 2, 10 it is 0.2, and p = 0.2 gives sqrt(0.2 * 10 * 2) = 2, the mode itself, so the two
      // sides meet there.
      const double atMode = (in.mode - in.low) / span;
      if (p <= atMode) return in.low + std::sqrt(p * span * (in.mode - in.low));
      return in.high - std::sqrt((1 - p) * span * (in.high - in.mode));
    }
  }
  return 0;
}

}  // namespace

double normalScore(double p) {
  // Bisection: 200 halvings of [-40, 40] reach the resolution of a double.
  double a = -40, b = 40;
  for (int k = 0; k < 200 && b - a > 0; ++k) {
    const double m = 0.5 * (a + b);
    // Once a and b are neighbouring doubles the midpoint rounds to one of them, and further
    // halvings would change nothing.
    if (m == a || m == b) break;
    (normalCdf(m) < p ? a : b) = m;
  }
  return 0.5 * (a + b);
}

Result<InputDistribution> parseDistribution(std::string_view text) {
  InputDistribution in;
  in.text = std::string(text);
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    return refused(text,
                   "give NAME=normal:SD, NAME=normal:SD%, NAME=uniform:LOW:HIGH or "
                   "NAME=triangular:LOW:MODE:HIGH");
  }
  const std::string name(text.substr(0, eq));
  in.quantity = findDeckQuantity(name);
  if (!in.quantity) {
    std::string known;
    for (const DeckQuantity& k : deckQuantities()) {
      // Quantities of whole values are left out of the list, since the next test refuses them.
      if (k.kind == EditKind::Whole) continue;
      known += (known.empty() ? "" : ", ") + std::string(k.name);
    }
    return refused(text, "'" + name + "' is not a quantity that can vary; these can: " + known);
  }
  if (in.quantity->kind == EditKind::Whole) {
    return refused(text, name + " takes whole values only; a band samples real quantities");
  }
  const std::vector<std::string_view> f = fieldsOf(text.substr(eq + 1));
  std::vector<double> v;
  for (std::size_t i = 1; i < f.size(); ++i) {
    std::string_view number = f[i];
    // The percent sign is taken off only from the first number of a normal; anywhere else it stays
    // in the text given to readDecimal. So normal:5% reads as sd 5 with sdPercent set, and
    // settleInput turns it into a real deviation.
    if (f[0] == "normal" && i == 1 && number.ends_with('%')) {
      in.sdPercent = true;
      number.remove_suffix(1);
    }
    const Result<double> read = readDecimal(number);
    if (!read.ok()) return refused(text, read.error().message);
    v.push_back(*read);
  }
  // The word and the count of numbers have to agree; normal:1:2 matches no branch and ends at the
  // last refusal.
  if (f[0] == "normal" && v.size() == 1) {
    in.kind = DistributionKind::Normal;
    in.sd = v[0];
    // Written as a negation so that a NaN is refused too; the tests of LOW against HIGH do the
    // same.
    if (!(in.sd > 0)) return refused(text, "the standard deviation must be above 0");
  } else if (f[0] == "uniform" && v.size() == 2) {
    in.kind = DistributionKind::Uniform;
    in.low = v[0];
    in.high = v[1];
    if (!(in.low < in.high)) return refused(text, "LOW must be below HIGH");
  } else if (f[0] == "triangular" && v.size() == 3) {
    in.kind = DistributionKind::Triangular;
    in.low = v[0];
    in.mode = v[1];
    in.high = v[2];
    if (!(in.low < in.high)) return refused(text, "LOW must be below HIGH");
    if (in.mode < in.low || in.mode > in.high) {
      return refused(text, "MODE must lie from LOW to HIGH");
    }
  } else {
    return refused(text,
                   "the distribution is normal:SD, normal:SD%, uniform:LOW:HIGH or "
                   "triangular:LOW:MODE:HIGH");
  }
  return in;
}

Result<std::vector<InputDistribution>> parseDistributions(const std::vector<std::string>& texts) {
  std::vector<InputDistribution> inputs;
  // The views refer to the names in the quantities pointed to, not to the parsed input, so they
  // stay valid when the input is moved away below.
  std::set<std::string_view> seen;
  std::vector<const DeckQuantity*> varied;
  for (const std::string& t : texts) {
    Result<InputDistribution> in = parseDistribution(t);
    if (!in.ok()) return in.error();
    if (!seen.insert(in->quantity->name).second) {
      return Error::plain("--vary: '" + std::string(in->quantity->name) + "' is given twice");
    }
    varied.push_back(in->quantity);
    inputs.push_back(std::move(*in));
  }
  // Clashes are looked for once all inputs are known, since they arise between quantities and not
  // within one.
  if (const std::string clash = clashOf(varied); !clash.empty()) {
    return Error::plain("--vary: " + clash);
  }
  return inputs;
}

// Call it once for each input: a percentage is replaced by the deviation it stands for while
// sdPercent stays set, so a second call would take the percentage again.
Status settleInput(InputDistribution& in, const CaseStore& asRead) {
  const double deck = deckValueOf(*in.quantity, asRead);
  in.centre = deck;
  if (in.sdPercent) {
    // The absolute value keeps the deviation positive for a negative deck value: 4 % of -50 gives
    // 2. A deck value of 0 gives no spread and is refused.
    in.sd = std::fabs(deck) * in.sd / 100;
    if (!(in.sd > 0)) {
      return refused(in.text,
                     "a percentage of the deck's value " + std::to_string(deck) + " is no spread");
    }
  }
  // The accepted values as the edit rounds them to single precision: an
  // open lower end is the next float above it.
  const Accepted range = editableValues(*in.quantity, asRead);
  in.accepted = range;
  // The step is taken in float, not double, because a double just above the open end could round
  // back onto it.
  const float lo =
      range.loOpen ? std::nextafter(range.lo, std::numeric_limits<float>::infinity()) : range.lo;
  in.lo = lo;
  in.hi = range.hi;
  // Refuses a truncated share so small that the samples would be drawn from the rounding noise of
  // the distribution function.
  if (!(cdf(in, in.hi) - cdf(in, in.lo) > 1e-12)) {
    return refused(in.text, "no value of the distribution lies within the values " +
                                std::string(in.quantity->name) + " accepts");
  }
  return Status::fine();
}

double inputQuantile(const InputDistribution& in, double u) {
  const double a = cdf(in, in.lo), b = cdf(in, in.hi);
  // Stretches u over the accepted part. For uniform 0 to 10 with 5 to 10 accepted, a is 0.5 and b
  // is 1, so u = 0.5 becomes 0.75 and gives 7.5.
  const double x = inverse(in, a + u * (b - a));
  // The inverse is rounded and can end just outside the limits.
  return std::clamp(x, in.lo, in.hi);
}

std::vector<std::vector<double>> latinHypercube(std::size_t n, std::size_t dims,
                                                std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  // 53 random bits as a double in [0, 1), the same on every platform (the
  // standard's distributions are not).
  auto uniform = [&gen] { return static_cast<double>(gen() >> 11) * 0x1.0p-53; };
  std::vector<std::vector<double>> points(n, std::vector<double>(dims));
  std::vector<std::size_t> strata(n);
  for (std::size_t d = 0; d < dims; ++d) {
    for (std::size_t i = 0; i < n; ++i) strata[i] = i;
    // A Fisher-Yates shuffle written out, because the result of std::shuffle for a given seed
    // differs between standard libraries. The order of the draws, shuffle first and then the
    // places within the strata, is part of what a seed means: changing it changes every sample.
    for (std::size_t i = n; i > 1; --i) {
      const std::size_t j = static_cast<std::size_t>(gen() % i);
      std::swap(strata[i - 1], strata[j]);
    }
    // With n = 4, stratum 2 and a draw of 0.5, u is 2.5 / 4 = 0.625.
    for (std::size_t i = 0; i < n; ++i) {
      // Within the stratum, never on its lower edge: u stays above 0.
      double u = (static_cast<double>(strata[i]) + uniform()) / static_cast<double>(n);
      // Only the first stratum with a draw of exactly 0 comes here; it takes the stratum's middle,
      // since the inverse functions need a probability above 0.
      if (u <= 0) u = 0.5 / static_cast<double>(n);
      points[i][d] = u;
    }
  }
  return points;
}

std::vector<std::vector<double>> drawSamples(const std::vector<InputDistribution>& inputs,
                                             std::size_t n, std::uint64_t seed,
                                             std::size_t further) {
  // The dimensions are drawn one after another, so asking for further ones leaves the values of
  // the inputs before them unchanged for the same n and seed.
  std::vector<std::vector<double>> samples = latinHypercube(n, inputs.size() + further, seed);
  for (std::vector<double>& s : samples) {
    // Each coordinate is overwritten by its value; those past the inputs stay as they are, in 0 to
    // 1.
    for (std::size_t d = 0; d < inputs.size(); ++d) s[d] = inputQuantile(inputs[d], s[d]);
  }
  return samples;
}

}  // namespace korva
