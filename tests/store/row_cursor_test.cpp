#include "store/row_cursor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace korva {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The cursor must find bracketScan's rows for any table the scan accepts,
// wherever the last lookup left it, and draw interpolateLinear's line to the
// bit: the tundish stage's results depend on both.
TEST(RowCursor, SameRowsAndBitsAsTheScanWhereverItStands) {
  const std::vector<std::vector<float>> tables = {
      {-60, 0, 0, 120, 300, 300.0000002f, 900},  // a step, keys closer than 1e-6
      {0, 50, 20, 80},                           // a key going back
      {0, kNaN, 40, 10, 90},                     // a key that is not a number
      {7},                                       // one row
  };
  const std::vector<float> xs = {1000, 900, 899.9f, 300, 300.0000001f, 250, 120,   0,    -1,
                                 -100, 45,  20,     80,  85,           -kInf, kInf, kNaN, 10,
                                 40,   7,   6.5f,   50,  -60};
  for (const std::vector<float>& keys : tables) {
    const int n = static_cast<int>(keys.size());
    auto key = [&](int i) { return keys[static_cast<std::size_t>(i - 1)]; };
    auto value = [&](int i) { return 0.1f * static_cast<float>(i * i) - 0.7f; };
    RowCursor<8> c;
    c.indexLines(n, key, value);
    for (float x : xs) {
      const Bracket want = bracketScan(n, x, key);
      const Bracket got = c.seek(x);
      EXPECT_EQ(got.lo, want.lo) << "n " << n << " x " << x;
      EXPECT_EQ(got.hi, want.hi) << "n " << n << " x " << x;
      // Any argument inside the range the cursor reports has the same rows.
      if (c.below() <= x && x < c.above()) {
        EXPECT_EQ(bracketScan(n, c.below(), key).lo, want.lo) << "n " << n << " x " << x;
      }
      const float line = c.line(x, key, value);
      const float scan = interpolateLinear(x, key(want.lo), key(want.hi), value(want.lo),
                                           value(want.hi));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(line), std::bit_cast<std::uint32_t>(scan))
          << "n " << n << " x " << x;
    }
  }
}

}  // namespace
}  // namespace korva
