#include "slab/table_lookup.h"

#include <algorithm>

namespace korva {

namespace {

// The shared scheme over a depth-by-time table C with nd depths D and nt
// times T.
template <class DepthKey, class TimeKey, class Table>
float bilinearLookup(int nd, int nt, DepthKey D, TimeKey T, Table C, float depth, float time) {
  const Bracket n = bracketSorted(nt, time, T);
  const Bracket m = bracketSorted(nd, depth, D);
  const float vLo = interpolateLinear(time, T(n.lo), T(n.hi), C(m.lo, n.lo), C(m.lo, n.hi));
  const float vHi = interpolateLinear(time, T(n.lo), T(n.hi), C(m.hi, n.lo), C(m.hi, n.hi));
  return interpolateLinear(depth, D(m.lo), D(m.hi), vLo, vHi);
}

}  // namespace

float boxTableLookup(const CaseStore& store, float depth, float time) {
  return bilinearLookup(
      store.grid.boxDepths, store.grid.boxTimes, [&](int i) { return store.xbm(i); },
      [&](int w) { return store.boxTime(w); }, [&](int i, int w) { return store.boxConc(i, w); },
      depth, time);
}

float strandTableLookup(const CaseStore& store, float depth, float time) {
  // The table holds at least two columns after a run; a store the strand
  // model has not filled reads its first column.
  const int nt = std::clamp(store.strandTimeCount, 1, store.grid.strandTimes);
  return bilinearLookup(
      store.grid.strandDepths, nt, [&](int j) { return store.strandDepth(j); },
      [&](int k) { return store.strandTime(k); },
      [&](int j, int k) { return store.strandConc(j, k); }, depth, time);
}

}  // namespace korva
