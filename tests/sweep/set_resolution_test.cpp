// One level for a set of variants: the probes spread over a sweep's grid
// and a band's samples, and the finest of their levels taken.
#include "sweep/set_resolution.h"

#include <gtest/gtest.h>

#include <vector>

namespace korva {
namespace {

TEST(SetResolution, ProbesAreTheGridsCornersAndMiddle) {
  struct Case {
    const char* name;
    std::vector<VaryRange> ranges;
    std::vector<std::int64_t> probes;
  };
  const Case cases[] = {
      {"one value", {{"boxLen2", 1, 1, 1}}, {1}},
      {"one range of 40", {{"baseDispersion", 0.0003, 0.009, 40}}, {1, 20, 40}},
      // 3 x 4, the last range fastest: corners 1, 4, 9, 12.
      {"two ranges", {{"boxLen2", 1, 3, 3}, {"speedScale", 0.8, 1.2, 4}}, {1, 4, 6, 9, 12}},
      {"three ranges",
       {{"boxLen1", 1, 2, 2}, {"boxLen2", 1, 3, 3}, {"speedScale", 0.8, 1.2, 2}},
       {1, 2, 5, 6, 7, 8, 11, 12}},
      // Four ranges: the two opposite corners and the middle alone.
      {"four ranges",
       {{"a", 0, 1, 2}, {"b", 0, 1, 2}, {"c", 0, 1, 2}, {"d", 0, 1, 3}},
       {1, 12, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid grid{c.ranges};
    EXPECT_EQ(gridProbes(grid), c.probes);
    for (std::int64_t v : gridProbes(grid)) {
      if (v == (grid.size() + 1) / 2) continue;
      // Every corner holds each range at an end.
      const std::vector<double> values = grid.values(v);
      for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(values[i] == c.ranges[i].from || values[i] == c.ranges[i].to) << v;
    }
  }
}

TEST(SetResolution, ProbesOfABandAreEachInputsLowestAndHighestSample) {
  const std::vector<std::vector<double>> samples = {
      {0.5, 10}, {0.1, 30}, {0.9, 20}, {0.4, 5}, {0.6, 40}};
  EXPECT_EQ(sampleProbes(samples), (std::vector<std::int64_t>{2, 3, 4, 5}));
  EXPECT_TRUE(sampleProbes({}).empty());
}

TEST(SetResolution, TheFinestLevelFoundIsTheSetsAndSaysWhose) {
  auto searched = [](int level, bool converged) {
    ConvergedResolution r;
    r.resolution = level;
    r.converged = converged;
    for (int n = 1; n <= level; n *= 2) r.levels.push_back({n, 1.0f, 2.0f, 3.0f});
    return r;
  };
  const std::vector<std::int64_t> probes = {1, 20, 40};
  // The deck at 8, variant 20 at 32 (the finest), variant 40 stopped.
  const std::vector<ConvergedResolution> found = {searched(8, true), searched(4, true),
                                                  searched(32, true), ConvergedResolution{}};
  const SetResolution level = finestOf(found, probes);
  EXPECT_EQ(level.found.resolution, 32);
  EXPECT_EQ(level.decidedBy, 20);
  EXPECT_EQ(level.searched, 3);
  EXPECT_TRUE(level.allConverged);
  const std::string text = setResolutionText(level, "variant");
  EXPECT_EQ(text.rfind("resolution 32 for every variant, the finest converged level of the deck "
                       "as written and 2 variants; variant 20's resolution 32 converged",
                       0),
            0u)
      << text;

  // The deck decides when no probe needs more; one that did not converge
  // is said.
  const SetResolution deck = finestOf({searched(16, true), searched(16, false), searched(2, true)},
                                      std::vector<std::int64_t>{1, 2});
  EXPECT_EQ(deck.found.resolution, 16);
  EXPECT_EQ(deck.decidedBy, 0);
  EXPECT_FALSE(deck.allConverged);
  EXPECT_NE(setResolutionText(deck, "sample").find("(not every one converged); the deck's"),
            std::string::npos);
  // Nothing ran: the base model.
  const SetResolution none = finestOf({ConvergedResolution{}}, std::vector<std::int64_t>{});
  EXPECT_EQ(none.found.resolution, 1);
  EXPECT_EQ(none.searched, 0);
}

}  // namespace
}  // namespace korva
