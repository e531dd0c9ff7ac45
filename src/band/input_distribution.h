// The inputs of a band: each varied quantity's distribution as `korva band
// --vary NAME=DIST` gives it, truncated to the values the quantity accepts,
// and the design that draws the samples.
//
// DIST is normal:SD (centred on the deck's value; SD in the quantity's unit,
// or SD% of the deck's value), uniform:LOW:HIGH or triangular:LOW:MODE:HIGH.
// A sample is drawn by the inverse of the truncated distribution function,
// from a Latin hypercube whose every number comes from a seeded generator
// before any run, so the samples do not depend on the number of workers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/deck_quantities.h"
#include "store/case_store.h"
#include "textio/error.h"

namespace korva {

enum class DistributionKind { Normal, Uniform, Triangular };

struct InputDistribution {
  std::string text;  // "openContent=normal:2", as typed
  const DeckQuantity* quantity = nullptr;
  DistributionKind kind = DistributionKind::Normal;
  double sd = 0;                       // normal: in the quantity's unit, or a percentage
  bool sdPercent = false;              // normal: sd is a percentage of the deck's value
  double low = 0, mode = 0, high = 0;  // uniform and triangular
  // Set by settleInput from the deck as read: the centre of a normal and the
  // truncation to the accepted values.
  double centre = 0;
  double lo = 0, hi = 0;
  Accepted accepted{0.0f, false};  // the values the deck takes, as the texts give them
};

// Parses "NAME=DIST". Refuses, naming --vary and the value, a name that is
// no quantity an edit sets, a quantity that takes whole values, a DIST of
// another form, a number that is not one, an SD not above 0, LOW not below
// HIGH, a MODE outside LOW to HIGH.
Result<InputDistribution> parseDistribution(std::string_view text);

// Parses every --vary and refuses a quantity given twice and two that one
// edit cannot set together.
Result<std::vector<InputDistribution>> parseDistributions(const std::vector<std::string>& texts);

// Centres a normal on the deck's value and sets the truncation to the
// values this deck accepts for the quantity (editableValues of the deck as
// read); refuses a distribution with no part within them.
Status settleInput(InputDistribution& input, const CaseStore& asRead);

// The value of the settled input at u in (0, 1) of its truncated
// distribution: within lo to hi.
double inputQuantile(const InputDistribution& input, double u);

// The standard normal's value at probability p in (0, 1): the normal score
// of a design's coordinate.
double normalScore(double p);

// A Latin hypercube of n points in `dims` dimensions, each coordinate in
// (0, 1): every dimension has one point in each of its n strata, the strata
// paired at random. The same seed gives the same points.
std::vector<std::vector<double>> latinHypercube(std::size_t n, std::size_t dims,
                                                std::uint64_t seed);

// The samples: point i of the design mapped through each input's quantile;
// with `further` dimensions, each sample goes on with the design's own
// coordinates of those, in (0, 1), for the inputs drawn together
// (band/joint_inputs.h).
std::vector<std::vector<double>> drawSamples(const std::vector<InputDistribution>& inputs,
                                             std::size_t n, std::uint64_t seed,
                                             std::size_t further = 0);

}  // namespace korva
