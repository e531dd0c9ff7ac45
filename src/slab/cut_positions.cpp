#include "slab/cut_positions.h"

#include <algorithm>

namespace korva {

namespace {

// First point 1..n at which c has reached the level, n + 1 if none.
template <class Profile>
int firstReached(int n, float level, Profile c) {
  int i = 1;
  while (i <= n && !(c(i) >= level)) ++i;
  return i;
}

// Position of the crossing found at point i: the line through points i - 1
// and i (forced into 1..n) of the curve, in concentration.
template <class Profile>
float crossingPosition(int n, int i, float level, const RunVec<float>& x, Profile c) {
  const int lo = std::clamp(i - 1, 1, n);
  const int hi = std::clamp(i, 1, n);
  return interpolateLinear(level, c(lo), c(hi), x(lo), x(hi));
}

float firstCrossing(int n, float level, const RunVec<float>& x, const RunVec<float>& c) {
  auto curve = [&](int i) { return c(i); };
  return crossingPosition(n, firstReached(n, level, curve), level, x, curve);
}

float positiveDistance(float pNew, float pOld) {
  const float dist = pNew - pOld;
  return dist > 0 ? dist : 0;
}

}  // namespace

Cuts cutPositions(int n, float levelNew, float levelOld, const RunVec<float>& x,
                  const RunVec<float>& c) {
  Cuts cuts{};
  cuts.pNew = firstCrossing(n, levelNew, x, c);
  cuts.pOld = firstCrossing(n, levelOld, x, c);
  cuts.dist = positiveDistance(cuts.pNew, cuts.pOld);
  return cuts;
}

Cuts bothSurfaceAndCenterlineCuts(float levelNew, float levelOld, const RunVec<float>& x,
                                  const RunVec<float>& surface, const RunVec<float>& centerline) {
  Cuts cuts{};
  const int n = x.size();
  const int i =
      firstReached(n, levelNew, [&](int k) { return std::min(surface(k), centerline(k)); });
  const int at = std::min(i, n);
  const RunVec<float>& lower = surface(at) > centerline(at) ? centerline : surface;
  cuts.pNew = crossingPosition(n, at, levelNew, x, [&](int k) { return lower(k); });
  // A level that the two curves never reach together puts the cut at the
  // end of the domain, as for every other criterion. The line through the
  // last two points of the lower curve would meet the level inside the
  // domain on a flat or falling end, where it was never met, and hundreds of
  // metres beyond it on a nearly flat rising one.
  if (i > n) cuts.pNew = x(n);
  cuts.pOld = firstCrossing(n, levelOld, x, centerline);
  cuts.dist = positiveDistance(cuts.pNew, cuts.pOld);
  return cuts;
}

Cuts criterionCuts(const CaseStore& store, int k, float levelNew, float levelOld) {
  const int n = store.grid.slabPoints;
  switch (k) {
    case 1:
      return cutPositions(n, levelNew, levelOld, store.DS, store.cAVG16);
    case 2:
      return cutPositions(n, levelNew, levelOld, store.DS, store.cAVGCS);
    case 3:
      return bothSurfaceAndCenterlineCuts(levelNew, levelOld, store.DS, store.cSurface,
                                          store.cCenterline);
    case 4:
      return cutPositions(n, levelNew, levelOld, store.DS, store.cSurface);
    default:
      return cutPositions(n, levelNew, levelOld, store.DS, store.cCenterline);
  }
}

FixedText<6> problemTag(const CaseStore& store, int e) {
  if (e == store.oldCritIndex) return FixedText<6>(e == store.newCritIndex ? "s&e" : "s");
  if (e == store.newCritIndex) return FixedText<6>("e");
  return FixedText<6>("none");
}

ClippedEnds clippedEnds(const CaseStore& store, const Cuts& cuts) {
  return {store.DS(1) >= cuts.pOld, store.DS(store.grid.slabPoints) <= cuts.pNew};
}

}  // namespace korva
