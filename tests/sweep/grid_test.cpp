// The grid of a sweep: ranges read from the command line, their values, the
// numbering of the variants and the shards; and which quantities may vary.
#include "sweep/grid.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "store/case_store.h"
#include "sweep/variant_edit.h"

namespace korva {
namespace {

// Checks both halves of the parser's contract: a well-formed NAME=FROM:TO:N fills the range, and a
// malformed one yields no range but an error text. TO may lie below FROM, and a count of 1 is
// accepted even when the two ends differ.
TEST(Grid, ParsesRangesAndRefusesMalformedOnes) {
  std::string err;
  auto r = parseVary("openContent=30:55.5:6", &err);
  ASSERT_TRUE(r) << err;
  EXPECT_EQ(r->name, "openContent");
  EXPECT_EQ(r->from, 30);
  EXPECT_EQ(r->to, 55.5);
  EXPECT_EQ(r->count, 6);
  ASSERT_TRUE(parseVary("rho=7.1e3:-2:1", &err)) << err;

  // The last two have finite, equal ends, so checking the ends or their difference would let them
  // through. Their multiples overflow, though: 1e308 * 2 is already above the largest double,
  // about 1.8e308.
  for (const char* bad : {"openContent", "=1:2:3", "x=1:2", "x=1:2:3:4", "x=a:2:3", "x=1:2:0",
                          "x=1:2:-1", "x=1:2:2.5", "x=1:inf:2", "x=1::2", "x=1:2:99999999999",
                          "openContent=1e308:1e308:3", "x=-1.7e308:-1.7e308:5"}) {
    // Cleared on each pass, so that text left by the previous argument cannot satisfy the search
    // below.
    err.clear();
    EXPECT_FALSE(parseVary(bad, &err)) << bad;
    EXPECT_NE(err.find(bad), std::string::npos) << err;
  }
}

TEST(Grid, ValuesAreEvenlySpacedWithBothEndsExact) {
  // Seven values make six steps: (0.7 - 0.1) / 6 = 0.1.
  const VaryRange r{"speedScale", 0.1, 0.7, 7};
  // The ends are compared exactly, the inner spacing only to 1e-15, since tenths have no exact
  // binary form and an end reached by adding up steps could miss 0.7.
  EXPECT_EQ(rangeValue(r, 0), 0.1);
  EXPECT_EQ(rangeValue(r, 6), 0.7);
  for (int k = 1; k < 6; ++k) {
    EXPECT_NEAR(rangeValue(r, k) - rangeValue(r, k - 1), 0.1, 1e-15);
  }
  EXPECT_EQ(rangeValue({"x", 3, 9, 1}, 0), 3);   // N = 1 takes FROM
  EXPECT_EQ(rangeValue({"x", 9, 3, 3}, 1), 6);   // a falling range
}

TEST(Grid, VariantsNumberedFromOneInGridOrderLastRangeFastest) {
  Grid g;
  g.ranges = {{"a", 1, 2, 2}, {"b", 10, 30, 3}};
  ASSERT_EQ(g.size(), 6);
  EXPECT_EQ(g.values(1), (std::vector<double>{1, 10}));
  EXPECT_EQ(g.values(2), (std::vector<double>{1, 20}));
  // With three values in the last range, variant v splits as v - 1 = 3 i + j. For v = 4 that gives
  // i = 1, j = 0, hence the second value of a and the first of b.
  EXPECT_EQ(g.values(4), (std::vector<double>{2, 10}));
  EXPECT_EQ(g.values(6), (std::vector<double>{2, 30}));
}

TEST(Grid, ShardsSplitTheVariantsIntoDisjointPartsThatMakeTheWhole) {
  Grid g;
  g.ranges = {{"a", 0, 1, 7}, {"b", 0, 1, 2}};  // 14 variants
  // Shard k of N takes every Nth variant starting at k: 2, then 2 + 4 = 6, 10 and 14.
  EXPECT_EQ(shardVariants(g, Shard{2, 4}), (std::vector<std::int64_t>{2, 6, 10, 14}));
  // A multiset keeps duplicates, so a variant handed to two shards makes the comparison fail; a
  // set would hide it.
  std::multiset<std::int64_t> all;
  for (std::int64_t k = 1; k <= 4; ++k) {
    for (std::int64_t v : shardVariants(g, Shard{k, 4})) all.insert(v);
  }
  std::multiset<std::int64_t> whole;
  for (std::int64_t v : shardVariants(g, Shard{})) whole.insert(v);
  EXPECT_EQ(all, whole);
  EXPECT_EQ(whole.size(), 14u);
  // More shards than variants: the last ones are empty.
  EXPECT_TRUE(shardVariants(g, Shard{20, 20}).empty());

  std::string err;
  auto s = parseShard("3/8", &err);
  ASSERT_TRUE(s) << err;
  EXPECT_EQ(s->index, 3);
  EXPECT_EQ(s->count, 8);
  for (const char* bad :
       {"0/4", "5/4", "4", "a/b", "1/0", "-1/4", "1/4/2", "1/10000001", "1/9223372036854775807"}) {
    EXPECT_FALSE(parseShard(bad, &err)) << bad;
  }
  // err still holds the refusal of the last string in the list, whose N is the largest 64-bit
  // value.
  EXPECT_NE(err.find("N must be at most 10000000"), std::string::npos) << err;
  ASSERT_TRUE(parseShard("10000000/10000000", &err)) << err;
  // A forged variant number far below the first is in no shard.
  EXPECT_FALSE((Shard{1, 1}).contains(std::numeric_limits<std::int64_t>::min()));
  // -1 lies exactly one stride of 4 below 3, so a remainder test alone would accept it; variants
  // below 1 have to be ruled out separately.
  EXPECT_FALSE((Shard{3, 4}).contains(-1));
  EXPECT_TRUE((Shard{3, 4}).contains(7));
}

// Fills the ranges without checking them, so the tests below can pass on grids that must be
// refused.
Grid gridOf(std::vector<VaryRange> ranges) {
  Grid g;
  g.ranges = std::move(ranges);
  return g;
}

TEST(VariantEdit, RangesRefusedBeforeAnythingRuns) {
  struct Case {
    std::vector<VaryRange> ranges;
    const char* message;  // empty: accepted
  };
  // Whole-valued quantities are judged by the values the grid produces, not only by its ends: 1 to
  // 4 in three values steps by 1.5 and hits 2.5, while four values give 1, 2, 3, 4. The clash of
  // tundishScale with openContent is found in either order, also with another range between them.
  const Case cases[] = {
      {{{"boxLen2", 1, 3, 5}, {"speedScale", 0.9, 1.1, 3}}, ""},
      {{{"nstrand", 1, 4, 4}, {"criterionChoice", 1, 5, 5}}, ""},
      {{{"boxlen2", 1, 3, 5}}, "'boxlen2' is not a quantity that can vary"},
      {{{"ibox", 0, 1, 2}}, "'ibox' is not a quantity that can vary"},
      {{{"rho", 7000, 7100, 2}, {"rho", 1, 2, 2}}, "'rho' is given twice"},
      {{{"nstrand", 1, 4, 3}}, "nstrand: takes whole values only; the grid gives 2.5"},
      {{{"criterionChoice", 1.5, 1.5, 1}}, "criterionChoice: takes whole values only"},
      {{{"tundishScale", 1, 2, 2}, {"openContent", 30, 40, 2}}, "give one"},
      {{{"openContent", 30, 40, 2}, {"speedScale", 1, 2, 2}, {"tundishScale", 1, 2, 2}},
       "tundishScale and openContent both set the tundish contents; give one"},
      {{{"a", 0, 1, 1}}, "not a quantity"},
  };
  for (const Case& c : cases) {
    const std::string err = checkRanges(gridOf(c.ranges));
    if (std::string(c.message).empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
  }
  // Two ranges of 10000 values multiply to 100 million variants.
  Grid huge = gridOf({{"rho", 1, 2, 10000}, {"boxLen1", 1, 2, 10000}});
  EXPECT_NE(checkRanges(huge).find("more than"), std::string::npos);
}

// Whether a quantity matters depends on the switches of the deck, so the same range is refused or
// accepted as the store's fields change between the calls.
TEST(VariantEdit, QuantitiesThatCannotChangeThisDecksAnswerAreRefused) {
  auto store = newCaseStore();
  CaseStore& s = *store;
  s.ibox = 0;
  s.tundishMode = 1;
  s.heatBoundaryOption = 0;
  EXPECT_NE(checkBearing(gridOf({{"initialFillLength", 0, 1, 2}}), s).find("box start switch is 0"),
            std::string::npos);
  EXPECT_NE(checkBearing(gridOf({{"tundishScale", 1, 2, 2}}), s).find("reuses a stored tundish result"),
            std::string::npos);
  s.tundishMode = 0;
  EXPECT_NE(checkBearing(gridOf({{"openContent", 30, 40, 2}}), s).find("no tundish stage"),
            std::string::npos);
  // The contents still move a heat boundary computed from them.
  s.heatBoundaryOption = -1;
  EXPECT_EQ(checkBearing(gridOf({{"openContent", 30, 40, 2}}), s), "");
  s.ibox = 1;
  s.tundishMode = -1;
  // Back to 0, so that the acceptance below rests on tundishMode -1 and not on the heat boundary.
  s.heatBoundaryOption = 0;
  EXPECT_EQ(checkBearing(gridOf({{"initialFillLength", 0, 1, 2}, {"tundishScale", 1, 2, 2}}), s),
            "");
}

TEST(VariantEdit, EachVariantSetsItsValuesOnly) {
  Grid g = gridOf({{"boxLen2", 1, 3, 3}, {"speedScale", 0.5, 1, 2}});
  // Variant 6 is the last of 3 x 2: 6 - 1 = 2 * 2 + 1 picks the third boxLen2 and the second
  // speedScale.
  const DeckEdit e = variantEdit(g, g.values(6));
  EXPECT_EQ(e.boxLen2, 3.0);
  EXPECT_EQ(e.speedScale, 1.0);
  EXPECT_FALSE(e.boxLen1 || e.tundishScale || e.openContent || e.nstrand || e.rho);
}

}  // namespace
}  // namespace korva
