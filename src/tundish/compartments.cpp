#include "tundish/compartments.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The value of a piece with coefficients a, b, c at d past its start.
inline float pieceValue(float a, float b, float c, float d) { return a * (d * d) + b * d + c; }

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
  return pieceValue(s.tundCoef(i, 1), s.tundCoef(i, 2), s.tundCoef(i, 3), x - s.tundVolume(i, 1));
}

std::vector<float> joinedCurveAt(std::span<const float> x, std::span<const float> y,
                                 std::span<const float> at) {
  const int n = static_cast<int>(x.size());
  std::vector<float> a(x.size()), b(x.size()), c(x.size());
  const auto row = [](int i) { return static_cast<std::size_t>(i - 1); };
  fitBackward(
      n, [&](int i) { return x[row(i)]; }, [&](int i) { return y[row(i)]; },
      [&](int i) -> float& { return a[row(i)]; }, [&](int i) -> float& { return b[row(i)]; },
      [&](int i) -> float& { return c[row(i)]; });
  std::vector<float> values;
  values.reserve(at.size());
  for (float t : at) {
    const float u = t < x.front() ? x.front() : t;
    const int i = bracketScan(n, u, [&](int k) { return x[row(k)]; }).lo;
    values.push_back(pieceValue(a[row(i)], b[row(i)], c[row(i)], u - x[row(i)]));
  }
  return values;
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

MixedFlows mixedFlowsAt(const CaseStore& s, float t, int m1, int m2) {
  const float x = vfClampedTime(s, t);
  const int l = vfPiece(s, x);
  const float d = x - s.vf(l, 0);
  auto volume = [&](int k) { return s.compA(l, k) * (d * d) + s.compB(l, k) * d + s.compC(l, k); };
  MixedFlows r;
  float g = tundishVolumeRate(s, t) + outflowRateAt(s, t);
  for (int j = 1; j <= m1 - 1; ++j) g -= compartmentRateIn(s, x, l, j);
  r.inflow = g;
  r.volume1 = volume(m1);
  float growth = 0.0f;
  for (int j = m1; j <= m2 - 1; ++j) growth += compartmentRateIn(s, x, l, j);
  r.growth = growth;
  r.volume2 = volume(m2);
  return r;
}

namespace {

// compartmentInflow(s, x, q) at the points of one plug integration: the same
// operations in the same order, with the rows of each table followed by the
// store's plug cursors and the coefficients of the current rows kept until
// x leaves them.
class InflowWalk {
 public:
  InflowWalk(CaseStore& s, int q) : s_(s), q_(q) {
    const TimeCurve& sp = s.speed;
    s.plugSpeedRows.indexLines(
        sp.count, [&](int i) { return sp(i, 1); }, [&](int i) { return sp(i, 2); });
    const TimeCurve& tv = s.tundVolume;
    s.plugTundRows.index(tv.count, [&](int i) { return tv(i, 1); });
    tundStart_ = tv(1, 1);
    if (q > 1) {
      s.plugVfRows.index(s.vfRowCount, [&](int l) { return s.vf(l, 0); });
      vfStart_ = s.vf(1, 0);
    }
  }

  float at(float x) {
    float rate = 0.0f;
    if (!(x < tundStart_)) {
      if (!(tundAbove_ > x) || tundBelow_ > x) seekTundish(x);
      rate = 2.0f * tundA_ * (x - tundX_) + tundB_;
    }
    if (!(speedAbove_ > x) || speedBelow_ > x) seekSpeed(x);
    const float v = speedLevel_ ? speedY_ : speedY_ + speedSlope_ * (x - speedX_);
    float g = rate + v * strandArea_;
    if (q_ > 1) {
      const float xc = x < vfStart_ ? vfStart_ : x;
      if (!(vfAbove_ > xc) || vfBelow_ > xc) seekFractions(xc);
      for (int j = 0; j < q_ - 1; ++j) g -= 2.0f * vfA_[j] * (xc - vfX_) + vfB_[j];
    }
    return g;
  }

 private:
  static constexpr float kInf = std::numeric_limits<float>::infinity();

  void seekTundish(float x) {
    RowCursor<kCurveRows>& c = s_.plugTundRows;
    const int i = c.seek(x).lo;
    tundBelow_ = c.below();
    tundAbove_ = c.above();
    tundA_ = s_.tundCoef(i, 1);
    tundB_ = s_.tundCoef(i, 2);
    tundX_ = s_.tundVolume(i, 1);
  }
  void seekSpeed(float x) {
    RowCursor<kCurveRows>& c = s_.plugSpeedRows;
    const int lo = c.seek(x).lo;
    speedBelow_ = c.below();
    speedAbove_ = c.above();
    speedLevel_ = c.level(c.j) != 0;
    speedSlope_ = c.slope(c.j);
    speedY_ = s_.speed(lo, 2);
    speedX_ = s_.speed(lo, 1);
  }
  void seekFractions(float xc) {
    RowCursor<kCurveRows>& c = s_.plugVfRows;
    const int l = c.seek(xc).lo;
    vfBelow_ = c.below();
    vfAbove_ = c.above();
    vfX_ = s_.vf(l, 0);
    for (int j = 1; j <= q_ - 1; ++j) {
      vfA_[j - 1] = s_.compA(l, j);
      vfB_[j - 1] = s_.compB(l, j);
    }
  }

  CaseStore& s_;
  const int q_;
  const float strandArea_ = s_.strandArea;
  // Each table's rows hold while !(below > x) and above > x; the empty range
  // makes the first point seek.
  float tundStart_ = 0, tundBelow_ = kInf, tundAbove_ = -kInf, tundA_ = 0, tundB_ = 0, tundX_ = 0;
  float speedBelow_ = kInf, speedAbove_ = -kInf, speedY_ = 0, speedSlope_ = 0, speedX_ = 0;
  bool speedLevel_ = false;
  float vfStart_ = 0, vfBelow_ = kInf, vfAbove_ = -kInf, vfX_ = 0;
  float vfA_[6] = {}, vfB_[6] = {};
};

// Entry time, before the limit at 0, of the steel leaving the plug-flow
// compartment in column k at t, whose volume vp > 0: trapezoids of the
// inflow from t back towards speed(1,1), until their sum exceeds vp; the
// time is interpolated between the last two points (the last point alone
// when the sum never exceeds it).
//
// With untilOld, the walk may stop early with *old set: once a point x
// where the sum has not yet exceeded vp has t - x > t. The points only go
// back (delta > 0) and the interpolated time is never after the point
// before the one that exceeds, so the entry time then lies at or before x,
// and t - (entry time) > t: the steel leaving at t entered before the
// residence time it took, whatever the rest of the walk would give.
float plugInletTime(CaseStore& s, float t, int k, float vp, bool untilOld, bool* old) {
  InflowWalk inflow(s, k);
  const int points = s.grid.plugPoints;
  const float delta = (t - s.speed(1, 1)) / (static_cast<float>(points - 1) + 1e-20f);
  const bool stopWhenOld = untilOld && delta > 0.0f;
  float x = t;
  float f = inflow.at(t);
  float acc = 0.0f;
  float xPrev = x, accPrev = acc;
  int i = 2;
  for (; i <= points; ++i) {
    xPrev = x;
    accPrev = acc;
    const float fPrev = f;
    x = x - delta;
    f = inflow.at(x);
    acc = acc + 0.5f * (fPrev + f) * delta;
    if (acc > vp) break;
    if (stopWhenOld && t - x > t) {
      *old = true;
      return x;
    }
  }
  if (i > points) {  // the sum never exceeded vp: the last point with itself
    xPrev = x;
    accPrev = acc;
  }
  return interpolateLinear(vp, accPrev, acc, xPrev, x);
}

}  // namespace

PlugEntry plugEntryTime(CaseStore& s, float t, int k) {
  const float vp = tundishVolumeAt(s, t) * volumeFractionAt(s, t, k);
  if (vp <= 0.0f) return PlugEntry{t, 0.0f};
  bool old = false;
  const float tin = plugInletTime(s, t, k, vp, false, &old);
  return PlugEntry{tin < 0.0f ? 0.0f : tin, t - tin};
}

float mixedInletConc(CaseStore& s, float t) {
  if (s.inletLatch == 1) return 1.0f;
  // t >= plugEntryTime(s, t, posP1).tauP, the walk cut short once its
  // answer is known to be no.
  const float vp = tundishVolumeAt(s, t) * volumeFractionAt(s, t, s.posP1);
  bool arrived = t >= 0.0f;  // tauP = 0 for an empty plug
  if (!(vp <= 0.0f)) {
    bool old = false;
    const float tin = plugInletTime(s, t, s.posP1, vp, true, &old);
    arrived = !old && t >= t - tin;
  }
  if (arrived) {
    s.inletLatch = 1;
    return 1.0f;
  }
  s.inletLatch = 0;
  return 0.0f;
}

}  // namespace korva
