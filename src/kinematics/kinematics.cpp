#include "kinematics/kinematics.h"

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

// Slope of the piece from row i to row i + 1.
inline float pieceSlope(const TimeCurve& c, int i) {
  return (c(i + 1, 2) - c(i, 2)) / (c(i + 1, 1) - c(i, 1) + 1e-20f);
}

// Integral for t1 <= t2, summed in the order written: whole pieces, then the
// head, then the tail.
float castLengthForward(float t1, float t2, const TimeCurve& c) {
  const int n = c.count;
  // k1: first row with time > t1 (n if none); k2: last row with time <= t2
  // (1 if none).
  int k1 = 1;
  while (k1 <= n && !(c(k1, 1) > t1)) ++k1;
  k1 = std::clamp(k1, 1, n);
  int k2 = n;
  while (k2 >= 1 && c(k2, 1) > t2) --k2;
  k2 = std::clamp(k2, 1, n);

  if (k2 < k1) {
    // Both ends inside the piece from row k2 to row k2 + 1.
    const float x1 = c(k2, 1);
    const float s1 = c(k2, 2);
    const float a = pieceSlope(c, k2);
    const float e2 = t2 - x1;
    const float e1 = t1 - x1;
    return 0.5f * a * (e2 * e2 - e1 * e1) + (t2 - t1) * s1;
  }
  if (t1 >= c(n, 1)) return (t2 - t1) * c(n, 2);
  if (t2 <= c(1, 1)) return (t2 - t1) * c(1, 2);

  float sum = 0.0f;
  for (int i = k1; i <= k2 - 1; ++i) {
    sum += 0.5f * (c(i + 1, 1) - c(i, 1)) * (c(i, 2) + c(i + 1, 2));
  }
  if (t1 < c(1, 1)) {
    sum += (c(1, 1) - t1) * c(1, 2);
  } else {
    const float x1 = c(k1 - 1, 1);
    const float x2 = c(k1, 1);
    const float s1 = c(k1 - 1, 2);
    const float s2 = c(k1, 2);
    const float a = pieceSlope(c, k1 - 1);
    const float e = t1 - x1;
    sum += 0.5f * (x2 - x1) * (s1 + s2) - e * s1 - 0.5f * a * (e * e);
  }
  if (t2 >= c(n, 1)) {
    sum += (t2 - c(n, 1)) * c(n, 2);
  } else {
    const float x1 = c(k2, 1);
    const float s1 = c(k2, 2);
    const float a = pieceSlope(c, k2);
    const float e = t2 - x1;
    sum += 0.5f * a * (e * e) + e * s1;
  }
  return sum;
}

// A piece counts as of constant speed when its relative change is below
// 1e-5, or when both its speeds are 0.
inline bool constantPiece(float s1, float s2) {
  if (s1 == 0.0f && s2 == 0.0f) return true;
  const float sum = s2 + s1;
  if (sum == 0.0f) return false;
  return std::fabs((s2 - s1) / sum) < 1e-5f;
}

// Positive root of the length growth within a piece. The radicand is the
// squared speed at the wanted time; rounding can carry it a hair below 0
// where the piece ends in a standstill, where the root is 0.
inline float rootOffset(float s1, float a, float m) {
  const float r = std::max(s1 * s1 - 2.0f * a * m, 0.0f);
  return (std::sqrt(r) - s1) / (a + 1e-20f);
}

}  // namespace

float castingSpeedAt(const CaseStore& store, float t) {
  const TimeCurve& c = store.speed;
  const Bracket b = bracketScan(c.count, t, [&](int i) { return c(i, 1); });
  return interpolateLinear(t, c(b.lo, 1), c(b.hi, 1), c(b.lo, 2), c(b.hi, 2));
}

float castLengthBetween(float t1, float t2, const TimeCurve& curve) {
  if (t2 < t1) return -castLengthForward(t2, t1, curve);
  return castLengthForward(t1, t2, curve);
}

void buildCastLengthTable(CaseStore& store) {
  for (int i = 1; i <= store.speed.count; ++i) {
    store.cumulativeCastLength(i) = castLengthBetween(0.0f, store.speed(i, 1), store.speed);
  }
}

float timeAtCastLength(const CaseStore& store, float L) {
  const TimeCurve& c = store.speed;
  const int n = c.count;
  const auto& cum = store.cumulativeCastLength;
  if (L > cum(n)) return c(n, 1) + (L - cum(n)) / (c(n, 2) + 1e-20f);
  const Bracket b = bracketScan(n, L, [&](int i) { return cum(i); });
  return interpolateLinear(L, cum(b.lo), cum(b.hi), c(b.lo, 1), c(b.hi, 1));
}

float meniscusPassageTime(float z, int k, const TimeCurve& curve) {
  const TimeCurve& c = curve;
  const int n = c.count;
  float acc = 0.0f;
  if (z > 0.0f) {
    // Steel already cast at the reference time: walk back from row k.
    for (int i = k - 1; i >= 1; --i) {
      const float x1 = c(i, 1), x2 = c(i + 1, 1);
      const float s1 = c(i, 2), s2 = c(i + 1, 2);
      const float d = x2 - x1;
      if (constantPiece(s1, s2)) {
        const float seg = 0.5f * d * (s1 + s2) + acc;
        if (z <= seg) {
          const float t = x1 - (z - seg) * 2.0f / (s2 + s1 + 1e-20f);
          return t - c(k, 1);
        }
        acc = seg;
      } else {
        const float a = (s2 - s1) / (d + 1e-20f);
        const float seg = 0.5f * a * (d * d) + d * s1 + acc;
        if (z <= seg) {
          const float t = x1 + rootOffset(s1, a, z - seg);
          return t - c(k, 1);
        }
        acc = seg;
      }
    }
    const float t = c(1, 1) - (z - acc) / (c(1, 2) + 1e-20f);
    return t - c(k, 1);
  }
  // Steel at or above the meniscus: walk forward from row k.
  for (int i = k; i <= n - 1; ++i) {
    const float x1 = c(i, 1), x2 = c(i + 1, 1);
    const float s1 = c(i, 2), s2 = c(i + 1, 2);
    const float d = x2 - x1;
    if (constantPiece(s1, s2)) {
      const float seg = 0.5f * d * (s1 + s2) + acc;
      if (-z <= seg) {
        const float t = x1 - (z + acc) * 2.0f / (s2 + s1 + 1e-20f);
        return t - c(k, 1);
      }
      acc = seg;
    } else {
      const float a = (s2 - s1) / (d + 1e-20f);
      const float seg = 0.5f * a * (d * d) + d * s1 + acc;
      if (-z <= seg) {
        const float t = x1 + rootOffset(s1, a, z + acc);
        return t - c(k, 1);
      }
      acc = seg;
    }
  }
  const float t = c(n, 1) - (z + acc) / (c(n, 2) + 1e-20f);
  return t - c(k, 1);
}

}  // namespace korva
