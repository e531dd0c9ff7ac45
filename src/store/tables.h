// Fixed-size 1-based tables, the linear interpolation and the bracketing
// rule that every table lookup of the model uses.
//
// Tables are indexed as the model's formulas write them: speed(i, 1),
// vf(l, 0), boxConc(i, w). In a build with KORVA_CHECKED every access is
// checked against the table's bounds and an index slip aborts with the table
// and the index, instead of reading or writing a neighbouring table.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "textio/fixed_text.h"

namespace korva {

// Reports an index outside a table's bounds and aborts. Only reached in
// checked builds.
[[noreturn]] void tableIndexFault(long index, long lo, long hi);

// Vector of N entries indexed Lo .. Lo + N - 1 (1-based unless Lo says so).
template <class T, int N, int Lo = 1>
struct Vec {
  static constexpr int lo = Lo;
  static constexpr int hi = Lo + N - 1;
  std::array<T, N> v{};

  T& operator()(int i) {
    check(i);
    return v[static_cast<std::size_t>(i - Lo)];
  }
  const T& operator()(int i) const {
    check(i);
    return v[static_cast<std::size_t>(i - Lo)];
  }
  void fill(const T& x) { v.fill(x); }
  // Pointer to entry i, for hot loops that have checked their range once.
  T* at(int i) {
    check(i);
    return v.data() + (i - Lo);
  }

 private:
  static void check([[maybe_unused]] int i) {
#if KORVA_CHECKED
    if (i < Lo || i > hi) tableIndexFault(i, Lo, hi);
#endif
  }
};

// Matrix of R rows by C columns, rows RLo.., columns CLo... Stored column by
// column (the first index runs fastest), so a column of a depth-by-time table
// is contiguous.
template <class T, int R, int C, int RLo = 1, int CLo = 1>
struct Mat {
  static constexpr int rowLo = RLo;
  static constexpr int rowHi = RLo + R - 1;
  static constexpr int colLo = CLo;
  static constexpr int colHi = CLo + C - 1;
  std::array<T, static_cast<std::size_t>(R) * C> v{};

  T& operator()(int i, int j) {
    check(i, j);
    return v[index(i, j)];
  }
  const T& operator()(int i, int j) const {
    check(i, j);
    return v[index(i, j)];
  }
  void fill(const T& x) { v.fill(x); }

 private:
  static std::size_t index(int i, int j) {
    return static_cast<std::size_t>(i - RLo) +
           static_cast<std::size_t>(R) * static_cast<std::size_t>(j - CLo);
  }
  static void check([[maybe_unused]] int i, [[maybe_unused]] int j) {
#if KORVA_CHECKED
    if (i < RLo || i > rowHi) tableIndexFault(i, RLo, rowHi);
    if (j < CLo || j > colHi) tableIndexFault(j, CLo, colHi);
#endif
  }
};

// Vector of n entries indexed 1 .. n, its size one of the capacities of a
// run (set once, when the run's grids are known), checked like Vec.
template <class T>
struct RunVec {
  std::vector<T> v;

  void resize(int n) { v.assign(static_cast<std::size_t>(n), T{}); }
  int size() const { return static_cast<int>(v.size()); }
  T& operator()(int i) {
    check(i);
    return v[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int i) const {
    check(i);
    return v[static_cast<std::size_t>(i - 1)];
  }
  void fill(const T& x) { std::fill(v.begin(), v.end(), x); }
  T* at(int i) {
    check(i);
    return v.data() + (i - 1);
  }

 private:
  void check([[maybe_unused]] int i) const {
#if KORVA_CHECKED
    if (i < 1 || i > size()) tableIndexFault(i, 1, size());
#endif
  }
};

// Matrix of rows x cols entries indexed (1 .. rows, 1 .. cols), sized once
// per run like RunVec and stored column by column like Mat.
template <class T>
struct RunMat {
  std::vector<T> v;
  int rows = 0, cols = 0;

  void resize(int r, int c) {
    rows = r;
    cols = c;
    v.assign(static_cast<std::size_t>(r) * static_cast<std::size_t>(c), T{});
  }
  T& operator()(int i, int j) {
    check(i, j);
    return v[index(i, j)];
  }
  const T& operator()(int i, int j) const {
    check(i, j);
    return v[index(i, j)];
  }
  void fill(const T& x) { std::fill(v.begin(), v.end(), x); }

 private:
  std::size_t index(int i, int j) const {
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(rows) * static_cast<std::size_t>(j - 1);
  }
  void check([[maybe_unused]] int i, [[maybe_unused]] int j) const {
#if KORVA_CHECKED
    if (i < 1 || i > rows) tableIndexFault(i, 1, rows);
    if (j < 1 || j > cols) tableIndexFault(j, 1, cols);
#endif
  }
};

// The straight line through (x1, y1) and (x2, y2) at x, not clamped: y1 when
// the two keys are less than 1e-6 apart.
inline float interpolateLinear(float x, float x1, float x2, float y1, float y2) {
  if (std::fabs(x1 - x2) < 1e-6f) return y1;
  return y1 + (y2 - y1) / (x2 - x1 + 1e-20f) * (x - x1);
}

// Lower and upper row of a table lookup.
struct Bracket {
  int lo;
  int hi;
};

// Bracketing rule: scan the keys from row 1 and stop at the first row j whose
// key is strictly greater than x (j = n + 1 if none is); lo = j - 1 and
// hi = j, both forced into 1 .. n. Outside the table both are the end row; an
// argument equal to a key selects that row (the last of equal keys) as lo.
// key(i) returns the key of row i. Requires n >= 1.
template <class KeyFn>
Bracket bracketScan(int n, float x, KeyFn key) {
  int j = 1;
  while (j <= n && !(key(j) > x)) ++j;
  return Bracket{std::clamp(j - 1, 1, n), std::clamp(j, 1, n)};
}

// The same rows as bracketScan, found by bisection. Requires keys that do not
// decrease from row to row (grids and time axes the model builds itself).
template <class KeyFn>
Bracket bracketSorted(int n, float x, KeyFn key) {
  int first = 1;  // first row with key > x lies in [first, last]
  int last = n + 1;
  while (first < last) {
    int mid = first + (last - first) / 2;
    if (key(mid) > x) {
      last = mid;
    } else {
      first = mid + 1;
    }
  }
  return Bracket{std::clamp(first - 1, 1, n), std::clamp(first, 1, n)};
}

}  // namespace korva
