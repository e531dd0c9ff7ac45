#include "slab/table_lookup.h"

#include <gtest/gtest.h>

#include <memory>

namespace korva {
namespace {

// Bilinear in depth and time, so the lookups reproduce it exactly inside
// the tables.
float plane(float depth, float time) { return 0.5f * depth + 0.001f * time + 0.0001f * depth * time; }

std::unique_ptr<CaseStore> tablesStore() {
  auto s = newCaseStore();
  for (int i = 1; i <= 501; ++i) s->xbm(i) = static_cast<float>(i - 1) * 0.01f;
  for (int w = 1; w <= 210; ++w) s->boxTime(w) = static_cast<float>(w - 1) * 10.0f;
  for (int w = 1; w <= 210; ++w)
    for (int i = 1; i <= 501; ++i) s->boxConc(i, w) = plane(s->xbm(i), s->boxTime(w));
  for (int j = 1; j <= 302; ++j) s->strandDepth(j) = static_cast<float>(j - 1) * 0.1f;
  s->strandTimeCount = 40;
  for (int k = 1; k <= 500; ++k) s->strandTime(k) = static_cast<float>(k - 1) * 20.0f;
  for (int k = 1; k <= 500; ++k)
    for (int j = 1; j <= 302; ++j)
      s->strandConc(j, k) = k <= 40 ? plane(s->strandDepth(j), s->strandTime(k)) : 99.0f;
  return s;
}

TEST(TableLookups, BilinearInsideBothTables) {
  auto s = tablesStore();
  for (auto [d, t] : {std::pair{0.123f, 55.5f}, {2.0f, 1000.0f}, {4.995f, 2085.0f}}) {
    EXPECT_NEAR(boxTableLookup(*s, d, t), plane(d, t), 2e-5f) << d << " " << t;
  }
  for (auto [d, t] : {std::pair{0.05f, 5.0f}, {12.34f, 333.0f}, {30.0f, 779.0f}}) {
    EXPECT_NEAR(strandTableLookup(*s, d, t), plane(d, t), 5e-5f) << d << " " << t;
  }
}

TEST(TableLookups, OutsideAnAxisTheEndEntryHolds) {
  auto s = tablesStore();
  EXPECT_FLOAT_EQ(boxTableLookup(*s, -1.0f, -50.0f), s->boxConc(1, 1));
  EXPECT_FLOAT_EQ(boxTableLookup(*s, 9.0f, 5000.0f), s->boxConc(501, 210));
  EXPECT_NEAR(boxTableLookup(*s, 9.0f, 55.0f), plane(5.0f, 55.0f), 2e-5f);
  EXPECT_NEAR(boxTableLookup(*s, 0.25f, -3.0f), plane(0.25f, 0.0f), 2e-6f);
  // The strand table ends at its last stored column, not at column 500.
  EXPECT_FLOAT_EQ(strandTableLookup(*s, 50.0f, 1e6f), s->strandConc(302, 40));
  EXPECT_FLOAT_EQ(strandTableLookup(*s, -2.0f, -2.0f), s->strandConc(1, 1));
}

TEST(TableLookups, AnAxisEntryIsTheLowerBracket) {
  auto s = tablesStore();
  // A step in time: two columns at 100 s. A time equal to it takes the later
  // one as its lower bracket, so the value is that column's, not a mean.
  s->boxTime(11) = 100;
  s->boxTime(12) = 100;
  for (int i = 1; i <= 501; ++i) s->boxConc(i, 12) = 7.0f;
  EXPECT_FLOAT_EQ(boxTableLookup(*s, 1.0f, 100.0f), 7.0f);
  // Depth exactly at a table depth reads that row.
  EXPECT_FLOAT_EQ(boxTableLookup(*s, s->xbm(37), s->boxTime(5)), s->boxConc(37, 5));
  EXPECT_FLOAT_EQ(strandTableLookup(*s, s->strandDepth(9), s->strandTime(3)),
                  s->strandConc(9, 3));
}

}  // namespace
}  // namespace korva
