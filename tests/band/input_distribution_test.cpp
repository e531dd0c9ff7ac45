// The inputs of a band: the distributions parsed and refused, truncated to
// the values a quantity accepts, and the design's marginals.
#include "band/input_distribution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace korva::testing {
namespace {

// Sets only what the tests read back: openContent is centred on the 40 t, boxLen2 on the 2 m, and
// rho's 7000 lies within its accepted 1000 to 20000. Changing a value here moves the expected
// quantiles below.
std::unique_ptr<CaseStore> deckWithValues() {
  auto s = std::make_unique<CaseStore>();
  s->rho = 7000.0f;
  s->boxLen2 = 2.0f;
  s->tundContentTonnes(1) = 40.0f;
  return s;
}

// Parsing sees only the text; settling then takes the centre from the deck, turns a percentage
// into a standard deviation and cuts the range to the accepted values. Quantiles are asked for
// only after both steps.
InputDistribution settled(const std::string& text) {
  Result<InputDistribution> in = parseDistribution(text);
  EXPECT_TRUE(in.ok()) << text;
  const auto s = deckWithValues();
  EXPECT_TRUE(settleInput(*in, *s).ok()) << text;
  return *in;
}

TEST(BandInputs, RefusalsNameTheOptionAndTheValue) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"rho", "give NAME=normal:SD"},
      {"density=normal:1", "'density' is not a quantity that can vary"},
      {"nstrand=normal:1", "takes whole values only"},
      {"rho=normal", "the distribution is normal:SD"},
      {"rho=lognormal:1", "the distribution is normal:SD"},
      {"rho=normal:0", "the standard deviation must be above 0"},
      {"rho=normal:-2%", "the standard deviation must be above 0"},
      {"rho=normal:0x10", "'0x10' is not a decimal number"},
      {"rho=uniform:3:3", "LOW must be below HIGH"},
      {"rho=uniform:1:2:3", "the distribution is"},
      {"rho=triangular:1:4:3", "MODE must lie from LOW to HIGH"},
      {"rho=triangular:1:0.5:3", "MODE must lie from LOW to HIGH"},
  };
  for (const auto& c : cases) {
    const Result<InputDistribution> in = parseDistribution(c.text);
    ASSERT_FALSE(in.ok()) << c.text;
    // The message must repeat the whole option as typed, so that one bad --vary among several can
    // be found, and then give the reason.
    EXPECT_NE(in.error().message.find("--vary " + std::string(c.text) + ": "), std::string::npos)
        << in.error().message;
    EXPECT_NE(in.error().message.find(c.says), std::string::npos) << in.error().message;
  }
  const auto twice = parseDistributions({"rho=normal:1", "rho=uniform:7000:7100"});
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().message, "--vary: 'rho' is given twice");
  // The names differ, so a check for duplicates alone would let this pair through; the clash is in
  // what the two quantities set.
  const auto clash = parseDistributions({"tundishScale=normal:1%", "openContent=normal:2"});
  ASSERT_FALSE(clash.ok());
  EXPECT_NE(clash.error().message.find("both set the tundish contents"), std::string::npos);
}

TEST(BandInputs, NormalIsCentredOnTheDeckAndPercentIsOfItsValue) {
  const InputDistribution content = settled("openContent=normal:2");
  EXPECT_EQ(content.centre, 40.0);
  EXPECT_EQ(content.sd, 2.0);
  const InputDistribution speed = settled("speedScale=normal:1%");
  EXPECT_EQ(speed.centre, 1.0);
  EXPECT_DOUBLE_EQ(speed.sd, 0.01);
  // The median and one standard deviation either side.
  EXPECT_NEAR(inputQuantile(content, 0.5), 40.0, 1e-9);
  // 0.841344746 is the normal distribution's share below one standard deviation, so the quantile
  // is 40 + 2 = 42.
  EXPECT_NEAR(inputQuantile(content, 0.841344746), 42.0, 1e-6);
  EXPECT_NEAR(inputQuantile(content, 0.158655254), 38.0, 1e-6);
  // Triangular: the mode holds (MODE - LOW) / (HIGH - LOW) below it.
  const InputDistribution tri = settled("boxLen2=triangular:1:2:5");
  // (2 - 1) / (5 - 1) = 0.25 of the triangle lies below its mode, so the 0.25 quantile is the mode
  // itself.
  EXPECT_NEAR(inputQuantile(tri, 0.25), 2.0, 1e-12);
  EXPECT_NEAR(inputQuantile(tri, 1.0), 5.0, 1e-12);
}

TEST(BandInputs, TruncatedToTheAcceptedValues) {
  // boxLen2 is above 0: a normal wide around 2 m never gives 0 or less,
  // and its lower half is squeezed into (0, 2].
  const InputDistribution wide = settled("boxLen2=normal:4");
  EXPECT_GT(wide.lo, 0.0);
  EXPECT_GT(inputQuantile(wide, 1e-9), 0.0);
  // 0 lies half a standard deviation below the centre, so the cut takes about 31 % of the normal
  // away, all from the low side, and the median of the rest moves above 2.
  EXPECT_GT(inputQuantile(wide, 0.5), 2.0);
  // rho within 1000 to 20000: a uniform beyond it keeps its inner part.
  const InputDistribution dense = settled("rho=uniform:15000:25000");
  EXPECT_EQ(dense.hi, 20000.0);
  EXPECT_NEAR(inputQuantile(dense, 0.5), 17500.0, 1e-9);
  EXPECT_EQ(inputQuantile(dense, 1.0), 20000.0);
  // A distribution wholly outside the range is refused.
  Result<InputDistribution> out = parseDistribution("rho=uniform:30000:40000");
  ASSERT_TRUE(out.ok());
  // The text itself is well formed, so parsing accepts it; the empty overlap with the accepted
  // range shows only when the input is settled.
  const Status s = settleInput(*out, *deckWithValues());
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().message.find("no value of the distribution lies within"), std::string::npos);
}

TEST(BandDesign, EveryStratumOnceInEveryDimensionAndTheSameForTheSameSeed) {
  const std::size_t n = 200;
  const auto points = latinHypercube(n, 3, 7);
  ASSERT_EQ(points.size(), n);
  for (std::size_t d = 0; d < 3; ++d) {
    std::vector<int> hits(n, 0);
    for (const auto& p : points) {
      ASSERT_GT(p[d], 0.0);
      ASSERT_LT(p[d], 1.0);
      // The stratum of a point is its coordinate times n, cut to a whole number: 0.5037 x 200 =
      // 100.74 falls in stratum 100. The two assertions above keep the index within 0 to n - 1.
      ++hits[static_cast<std::size_t>(p[d] * n)];
    }
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), static_cast<long>(n)) << "dimension " << d;
  }
  EXPECT_EQ(latinHypercube(n, 3, 7), points);
  EXPECT_NE(latinHypercube(n, 3, 8), points);
  // The dimensions are paired at random, not in step.
  std::size_t same = 0;
  for (const auto& p : points)
    same += static_cast<std::size_t>(p[0] * n) == static_cast<std::size_t>(p[1] * n);
  // Random pairing puts about one point of the 200 in the same stratum of both dimensions (200 x
  // 1/200); pairing in step would put all 200 there.
  EXPECT_LT(same, 10u);
}

TEST(BandDesign, SampledNormalHasTheStatedMeanAndSpread) {
  const std::vector<InputDistribution> inputs{settled("openContent=normal:2")};
  const auto samples = drawSamples(inputs, 1000, 3);
  double sum = 0, squares = 0;
  for (const auto& s : samples) sum += s[0];
  const double mean = sum / 1000;
  for (const auto& s : samples) squares += (s[0] - mean) * (s[0] - mean);
  // The tolerance is tighter than independent draws could be relied on to meet: the standard error
  // of their mean would be 2 / sqrt(1000) = 0.063.
  EXPECT_NEAR(mean, 40.0, 0.02);
  EXPECT_NEAR(std::sqrt(squares / 999), 2.0, 0.02);
}

}  // namespace
}  // namespace korva::testing
