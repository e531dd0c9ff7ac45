// A moving cursor over the rows of a table for lookups by the bracketing
// rule (bracketScan) at arguments that change little from one lookup to the
// next, such as the points of one backward integration.
//
// bracketScan scans from row 1 for the first row whose key exceeds the
// argument. A row's key exceeds x exactly when some key of rows 1..i does,
// that is when the running maximum of the keys up to row i (keys that are not
// numbers never count) exceeds x. The running maximum never decreases, so the
// cursor finds the same first row by stepping from where the last lookup
// ended, in either direction, for any table the scan accepts, including
// tables whose keys go back or are not numbers.
//
// A cursor belongs to the case store of its run; index() must be called
// again whenever the table's keys or values change.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "store/tables.h"

namespace korva {

// N rows at most; N = 0 for a table whose rows are a capacity of the run
// (the outlet history), the cursor then sized by index().
template <int N>
struct RowCursor {
  template <class T, int M>
  using Rows = std::conditional_t<N == 0, RunVec<T>, Vec<T, M>>;
  int n = 0;  // rows of the table in use
  int j = 1;  // first row whose running maximum exceeds the last argument
  Rows<float, N> reach;  // running maximum of the keys of rows 1..i
  // The straight line of each bracket, by its upper row j (1 .. n + 1), as
  // interpolateLinear draws it: y(lo) + slope * (x - x(lo)), or y(lo) alone
  // where the two keys are less than 1e-6 apart. Set by indexLines.
  Rows<float, N + 1> slope;
  Rows<unsigned char, N + 1> level;

  // Rows 1..rows with key(i) the key of row i. Requires 1 <= rows <= N
  // (any rows >= 1 when N is 0).
  template <class KeyFn>
  void index(int rows, KeyFn key) {
    if constexpr (N == 0) {
      if (reach.size() != rows) {
        reach.resize(rows);
        slope.resize(rows + 1);
        level.resize(rows + 1);
      }
    }
    n = rows;
    j = 1;
    float m = -std::numeric_limits<float>::infinity();
    for (int i = 1; i <= n; ++i) {
      if (key(i) > m) m = key(i);
      reach(i) = m;
    }
  }

  // index, and the line of every bracket with value(i) the value of row i.
  // Each slope is the division interpolateLinear makes, so a value read
  // through line() has the same bits as interpolateLinear's.
  template <class KeyFn, class ValueFn>
  void indexLines(int rows, KeyFn key, ValueFn value) {
    index(rows, key);
    for (int k = 1; k <= n + 1; ++k) {
      const int lo = std::clamp(k - 1, 1, n);
      const int hi = std::clamp(k, 1, n);
      const float x1 = key(lo), x2 = key(hi);
      level(k) = std::fabs(x1 - x2) < 1e-6f ? 1 : 0;
      slope(k) = level(k) ? 0.0f : (value(hi) - value(lo)) / (x2 - x1 + 1e-20f);
    }
  }

  // The rows bracketScan(n, x, key) gives, the cursor left at them.
  Bracket seek(float x) {
    while (j <= n && !(reach(j) > x)) ++j;
    while (j > 1 && reach(j - 1) > x) --j;
    return Bracket{std::clamp(j - 1, 1, n), std::clamp(j, 1, n)};
  }

  // The rows of the last seek are the bracket of every x with
  // !(below() > x) and above() > x: a caller following x may keep them, and
  // what it derived from them, until x leaves that range.
  float below() const { return j > 1 ? reach(j - 1) : -std::numeric_limits<float>::infinity(); }
  float above() const { return j <= n ? reach(j) : std::numeric_limits<float>::infinity(); }

  // interpolateLinear(x, key(lo), key(hi), value(lo), value(hi)) for the
  // bracket of x, with the slope kept by indexLines.
  template <class KeyFn, class ValueFn>
  float line(float x, KeyFn key, ValueFn value) {
    const Bracket b = seek(x);
    if (level(j)) return value(b.lo);
    return value(b.lo) + slope(j) * (x - key(b.lo));
  }
};

}  // namespace korva
