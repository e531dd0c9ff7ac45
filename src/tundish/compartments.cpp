#include "tundish/compartments.h"

#include <algorithm>
#include <cmath>

#include "kinematics/kinematics.h"

namespace korva {

namespace {

// Backward quadratic fit of the points (x(i), y(i)), i = 1..n, into the
// piece coefficients a(i), b(i), c(i).
template <class X, class Y, class A, class B, class C>
void fitBackward(int n, X x, Y y, A a, B b, C c) {
  float ymax = 1e-20f;
  for (int i = 1; i <= n; ++i) ymax = std::max(ymax, y(i));
  a(n) = 0.0f;
  b(n) = 0.0f;
  c(n) = y(n);
  for (int i = n - 1; i >= 1; --i) {
    const float dx = x(i + 1) - x(i);
    const float dy = y(i + 1) - y(i);
    if (std::fabs(dy) / ymax > 0.05f) {
      const float den = dx + 1e-20f;
      a(i) = (b(i + 1) * dx - dy) / (den * den);
      b(i) = b(i + 1) - 2.0f * a(i) * dx;
    } else {
      a(i) = 0.0f;
      b(i) = dy / (dx + 1e-20f);
    }
    c(i) = y(i);
  }
}

// Piece of x in the tundish curve (lower bracketing row).
inline int tundishPiece(const CaseStore& s, float x) {
  const TimeCurve& v = s.tundVolume;
  return bracketScan(v.count, x, [&](int i) { return v(i, 1); }).lo;
}

// Row of x in the vf time column (lower bracketing row).
inline int vfPiece(const CaseStore& s, float x) {
  return bracketScan(s.vfRowCount, x, [&](int l) { return s.vf(l, 0); }).lo;
}

// Rate of column k at x within vf piece l.
inline float compartmentRateIn(const CaseStore& s, float x, int l, int k) {
  return 2.0f * s.compA(l, k) * (x - s.vf(l, 0)) + s.compB(l, k);
}

// x held at the first vf time before it.
inline float vfClampedTime(const CaseStore& s, float t) { return t < s.vf(1, 0) ? s.vf(1, 0) : t; }

}  // namespace

void buildVolumeSplines(CaseStore& s) {
  const int n = s.tundVolume.count;
  fitBackward(
      n, [&](int i) { return s.tundVolume(i, 1); }, [&](int i) { return s.tundVolume(i, 2); },
      [&](int i) -> float& { return s.tundCoef(i, 1); },
      [&](int i) -> float& { return s.tundCoef(i, 2); },
      [&](int i) -> float& { return s.tundCoef(i, 3); });

  const int m = s.vfRowCount;
  for (int k = 1; k <= 6; ++k) {
    for (int l = 1; l <= m; ++l) {
      s.compVolume(l, k) = tundishVolumeAt(s, s.vf(l, 0)) * s.vf(l, k);
    }
    fitBackward(
        m, [&](int l) { return s.vf(l, 0); }, [&](int l) { return s.compVolume(l, k); },
        [&](int l) -> float& { return s.compA(l, k); },
        [&](int l) -> float& { return s.compB(l, k); },
        [&](int l) -> float& { return s.compC(l, k); });
  }
}

float tundishVolumeAt(const CaseStore& s, float t) {
  const float x = t < s.tundVolume(1, 1) ? s.tundVolume(1, 1) : t;
  const int i = tundishPiece(s, x);
  const float d = x - s.tundVolume(i, 1);
  return s.tundCoef(i, 1) * (d * d) + s.tundCoef(i, 2) * d + s.tundCoef(i, 3);
}

float tundishVolumeRate(const CaseStore& s, float t) {
  if (t < s.tundVolume(1, 1)) return 0.0f;
  const int i = tundishPiece(s, t);
  return 2.0f * s.tundCoef(i, 1) * (t - s.tundVolume(i, 1)) + s.tundCoef(i, 2);
}

float volumeFractionAt(const CaseStore& s, float t, int k) {
  const Bracket b = bracketScan(s.vfRowCount, t, [&](int l) { return s.vf(l, 0); });
  return interpolateLinear(t, s.vf(b.lo, 0), s.vf(b.hi, 0), s.vf(b.lo, k), s.vf(b.hi, k));
}

float compartmentVolumeAt(const CaseStore& s, float t, int k) {
  const float x = vfClampedTime(s, t);
  const int l = vfPiece(s, x);
  const float d = x - s.vf(l, 0);
  return s.compA(l, k) * (d * d) + s.compB(l, k) * d + s.compC(l, k);
}

float compartmentVolumeRate(const CaseStore& s, float t, int k) {
  const float x = vfClampedTime(s, t);
  return compartmentRateIn(s, x, vfPiece(s, x), k);
}

float outflowRateAt(const CaseStore& s, float t) { return castingSpeedAt(s, t) * s.strandArea; }

float compartmentInflow(const CaseStore& s, float t, int q) {
  float g = tundishVolumeRate(s, t) + outflowRateAt(s, t);
  if (q > 1) {
    // Every compartment rate at t comes from the same vf piece.
    const float x = vfClampedTime(s, t);
    const int l = vfPiece(s, x);
    for (int j = 1; j <= q - 1; ++j) g -= compartmentRateIn(s, x, l, j);
  }
  return g;
}

PlugEntry plugEntryTime(CaseStore& s, float t, int k) {
  const float vp = tundishVolumeAt(s, t) * volumeFractionAt(s, t, k);
  if (vp <= 0.0f) return PlugEntry{t, 0.0f};

  float* x = s.plugX.at(1);
  float* f = s.plugF.at(1);
  float* acc = s.plugS.at(1);
  const float delta = (t - s.speed(1, 1)) / (static_cast<float>(kPlugPoints - 1) + 1e-20f);
  x[0] = t;
  f[0] = compartmentInflow(s, t, k);
  acc[0] = 0.0f;
  int i = 2;  // 1-based row of the first accumulated volume above vp
  for (; i <= kPlugPoints; ++i) {
    const int p = i - 1;  // 0-based slot of row i
    x[p] = x[p - 1] - delta;
    f[p] = compartmentInflow(s, x[p], k);
    acc[p] = acc[p - 1] + 0.5f * (f[p - 1] + f[p]) * delta;
    if (acc[p] > vp) break;
  }
  const int i1 = std::clamp(i - 1, 1, kPlugPoints);
  const int i2 = std::clamp(i, 1, kPlugPoints);
  const float tin = interpolateLinear(vp, acc[i1 - 1], acc[i2 - 1], x[i1 - 1], x[i2 - 1]);
  return PlugEntry{tin < 0.0f ? 0.0f : tin, t - tin};
}

float mixedInletConc(CaseStore& s, float t) {
  if (s.inletLatch == 1) return 1.0f;
  const float tauP = plugEntryTime(s, t, s.posP1).tauP;
  if (t >= tauP) {
    s.inletLatch = 1;
    return 1.0f;
  }
  s.inletLatch = 0;
  return 0.0f;
}

}  // namespace korva
