#include "strand/strand_model.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <ostream>

#include "kinematics/kinematics.h"
#include "strand/box_model.h"
#include "textio/free_format.h"

namespace korva {

namespace {

inline bool sameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Step set-up at time t: the new level becomes the old one, the velocity and
// the dispersion of the step, the inlet value from the box region.
float setUpStep(CaseStore& s, float t) {
  const int nx = s.grid.strandNodes;
  for (int i = 1; i <= nx; ++i) s.nodeCOld(i) = s.nodeC(i);
  const float u = strandVelocity(s, t);
  const float qv = s.sectionDim2 * u * s.sectionDim1;
  const float gamma = (s.baseDispersion + flowDispersion(qv)) * s.rho;
  for (int i = 1; i <= nx; ++i) s.nodeGamma(i) = gamma;
  s.nodeC(1) = boxExitConcAt(s, t);
  return u;
}

// Growing box: the part of the strand below the filled length xf is still
// empty. Steel behind the front is raised to at least the first steel that
// left the full box region, and the empty part disperses at the base rate
// only. Returns xf; coefficients() freezes the nodes below it.
float adjustForGrowingBox(CaseStore& s, float t, float initialFillLength) {
  const int nx = s.grid.strandNodes;
  const float xf =
      std::max(castLengthBetween(0.0f, t, s.speed) + initialFillLength - s.boxRegionEnd, 0.0f);
  const float cf = s.secondBoxFillConc;
  if (s.metLength - s.boxRegionEnd > xf && s.nodeCOld(nx) <= cf) {
    // The node i just below the front (x(i-1) < xf < x(i)), or all nodes
    // when the front is past the last one; the nodes above i are raised.
    int front = 0;
    if (s.nodeX(nx) < xf) {
      front = nx;
    } else {
      const Bracket b = bracketSorted(nx, xf, [&](int i) { return s.nodeX(i); });
      const int i = b.hi;
      if (i >= 2 && s.nodeX(i - 1) < xf && xf < s.nodeX(i)) front = i;
    }
    for (int k = 2; k <= front - 1; ++k) s.nodeCOld(k) = std::max(s.nodeCOld(k), cf);
  }
  const float baseGamma = s.baseDispersion * s.rho;
  for (int i = 2; i <= nx; ++i) {
    if (s.nodeX(i) > xf) {
      s.nodeGamma(i) = baseGamma;
      s.nodeGamma(i - 1) = baseGamma;
    }
  }
  return xf;
}

// Upwind coefficients of the step with velocity u and length dt; nodes
// deeper than frozenBelow keep their old value (old-time weight 1e10).
void coefficients(CaseStore& s, float u, float dt, float dx, float frozenBelow) {
  const int nx = s.grid.strandNodes;
  const float flux = u * s.rho;
  const float upFlux = std::max(flux, 0.0f);
  s.nodeAW(2) = std::max(s.nodeGamma(2) * s.nodeRDX(2) + flux, 0.0f);
  for (int i = 2; i <= nx - 2; ++i) {
    const float d = (s.nodeGamma(i) + s.nodeGamma(i + 1)) * 0.5f * s.nodeRDX(i + 1);
    s.nodeAW(i + 1) = d + upFlux;
    s.nodeAE(i) = d + upFlux - flux;
  }
  s.nodeAE(nx - 1) = 0.0f;
  const float a0 = s.rho * dx / (dt + 1e-10f);
  for (int i = 2; i <= nx - 1; ++i) {
    const float a0i = s.nodeX(i) > frozenBelow ? 1e10f : a0;
    s.nodeB(i) = a0i * s.nodeCOld(i);
    s.nodeAP(i) = s.nodeAE(i) + s.nodeAW(i) + a0i;
  }
}

// The right-hand side of coefficients() alone, for a step with no node
// frozen.
void rightHandSide(CaseStore& s, float dt, float dx) {
  const int nx = s.grid.strandNodes;
  const float a0 = s.rho * dx / (dt + 1e-10f);
  for (int i = 2; i <= nx - 1; ++i) s.nodeB(i) = a0 * s.nodeCOld(i);
}

void backSubstitute(CaseStore& s) {
  const int nx = s.grid.strandNodes;
  // c(nx) still holds the previous step's value here.
  s.nodeC(nx - 1) = s.nodeC(nx) * s.nodeP(nx - 1) + s.nodeQ(nx - 1);
  for (int i = nx - 2; i >= 2; --i) s.nodeC(i) = s.nodeC(i + 1) * s.nodeP(i) + s.nodeQ(i);
  s.nodeC(nx) = s.nodeC(nx - 1);
}

// Tridiagonal elimination with its guards: near-zero pivots become 1e-10,
// tiny right-hand sides 0; the 1e-30 terms keep P and Q off exact zero.
// Keeps each pivot in nodeDen for solveKeptStep.
void solveStep(CaseStore& s) {
  const int nx = s.grid.strandNodes;
  s.nodeP(1) = 0.0f;
  s.nodeQ(1) = s.nodeC(1);
  for (int i = 2; i <= nx - 1; ++i) {
    float den = s.nodeAP(i) - s.nodeP(i - 1) * s.nodeAW(i);
    if (std::fabs(den) <= 1e-10f) den = 1e-10f;
    s.nodeDen(i) = den;
    s.nodeP(i) = s.nodeAE(i) / den + 1e-30f;
    float q = s.nodeQ(i - 1) * s.nodeAW(i) + s.nodeB(i) + 1e-30f;
    if (std::fabs(q) <= 1e-10f) q = 0.0f;
    s.nodeQ(i) = q / den;
  }
  backSubstitute(s);
}

// solveStep for a step whose AW, AE and AP are those of the step before:
// its pivots and P are too, so only Q is eliminated again.
void solveKeptStep(CaseStore& s) {
  const int nx = s.grid.strandNodes;
  s.nodeQ(1) = s.nodeC(1);
  for (int i = 2; i <= nx - 1; ++i) {
    float q = s.nodeQ(i - 1) * s.nodeAW(i) + s.nodeB(i) + 1e-30f;
    if (std::fabs(q) <= 1e-10f) q = 0.0f;
    s.nodeQ(i) = q / s.nodeDen(i);
  }
  backSubstitute(s);
}

// The step of a refined grid solved for the change of each node over the
// step rather than for its new value: the same equations, with the
// right-hand side AW (c(i-1) - c(i)) + AE (c(i+1) - c(i)) of the old levels
// (node 1 at its new inlet value), so that the rounding of single precision
// falls on the small change and not on the level itself. With many nodes
// and short steps the old-time weight is small against the conductances,
// and the level form's rounding, amplified by their ratio, would build up
// over the steps. With `kept` the pivots and P of the step before are used.
void solveIncrementStep(CaseStore& s, bool kept) {
  const int nx = s.grid.strandNodes;
  float* c = s.nodeCOld.at(1);
  const float inlet = s.nodeC(1);
  s.nodeP(1) = 0.0f;
  s.nodeQ(1) = 0.0f;
  for (int i = 2; i <= nx - 1; ++i) {
    const float west = i == 2 ? inlet : c[i - 2];
    const float r = s.nodeAW(i) * (west - c[i - 1]) + s.nodeAE(i) * (c[i] - c[i - 1]);
    if (!kept) {
      float den = s.nodeAP(i) - s.nodeP(i - 1) * s.nodeAW(i);
      if (std::fabs(den) <= 1e-10f) den = 1e-10f;
      s.nodeDen(i) = den;
      s.nodeP(i) = s.nodeAE(i) / den;
    }
    s.nodeQ(i) = (s.nodeQ(i - 1) * s.nodeAW(i) + r) / s.nodeDen(i);
  }
  float change = s.nodeQ(nx - 1);
  s.nodeC(nx - 1) = c[nx - 2] + change;
  for (int i = nx - 2; i >= 2; --i) {
    change = change * s.nodeP(i) + s.nodeQ(i);
    s.nodeC(i) = c[i - 1] + change;
  }
  s.nodeC(nx) = s.nodeC(nx - 1);
}

[[noreturn]] void capacityStop(CaseStore& s, RunStreams& rs) {
  for (int n = 0; n < 2; ++n) {
    errorLine(rs, {Dest::Out}, {"**** ioutgt exceeds array dimension nta1d"});
  }
  errorLine(rs, {Dest::Dst}, {"ioutgt= ", s.ioutgt, "nta1d= ", s.grid.strandTimes});
  stopWith(rs, {Dest::Dst}, {"ioutgt= ", s.ioutgt, "nta1d= ", s.grid.strandTimes});
}

}  // namespace

// Both the table depths and the node positions rise, so one walk over the
// nodes brackets every depth.
void indexStrandDepths(CaseStore& s) {
  const int nx = s.grid.strandNodes;
  int m = 1;  // first node deeper than the table depth
  for (int j = 1; j <= s.grid.strandDepths; ++j) {
    const float depth = s.strandDepth(j);
    while (m <= nx && !(s.nodeX(m) > depth)) ++m;
    const int i1 = std::clamp(m - 1, 1, nx);
    const int i2 = std::clamp(m, 1, nx);
    const float x1 = s.nodeX(i1), x2 = s.nodeX(i2);
    s.depthNodeLo(j) = i1;
    s.depthNodeHi(j) = i2;
    s.depthHeld(j) = std::fabs(x1 - x2) < 1e-6f ? 1 : 0;
    s.depthSpan(j) = x2 - x1 + 1e-20f;
    s.depthOffset(j) = depth - x1;
  }
}

void storeStrandProfile(CaseStore& s, RunStreams& rs, float t) {
  if (s.ioutgt > s.grid.strandTimes) capacityStop(s, rs);
  const int k = s.ioutgt;
  s.strandTime(k) = t;
  s.strandTimeCount = k;
  s.ioutgt = k + 1;
  // interpolateLinear between the depth's two nodes, its key differences
  // kept from indexStrandDepths.
  for (int j = 1; j <= s.grid.strandDepths; ++j) {
    const float c1 = s.nodeC(s.depthNodeLo(j));
    s.strandConc(j, k) =
        s.depthHeld(j) ? c1 : c1 + (s.nodeC(s.depthNodeHi(j)) - c1) / s.depthSpan(j) * s.depthOffset(j);
  }
}

void setStrandVelocityFactors(CaseStore& s) {
  const float r = s.vLast / s.sectionDim2;
  float high;
  if (r <= 0.004f) {
    high = 1.3f;
  } else if (r >= 0.04f) {
    high = 1.0f;
  } else {
    high = 1.3f + (1.0f - 1.3f) * std::sqrt(r - 0.004f) / std::sqrt(0.04f - 0.004f);
  }
  s.velocityFactorHigh = high;
  s.velocityFactorLow = s.speedVaries == 1 ? 1.0f : high;
}

float strandVelocity(const CaseStore& s, float t) {
  const float v = castingSpeedAt(s, t);
  return v * (s.velocityFactorLow + (s.velocityFactorHigh - s.velocityFactorLow) /
                                        (s.vcmax - s.vcmin + 1e-20f) * (v - s.vcmin));
}

float flowDispersion(float qv) {
  constexpr float kLow = 0.0042f;
  constexpr float kHigh = 0.0075f;
  constexpr float kQLow = 0.0024f;
  constexpr float kQHigh = 0.01f;
  if (qv <= kQLow) return kLow;
  if (qv >= kQHigh) return kHigh;
  const float qm = (kQLow + kQHigh) / 2.0f;
  // At the mid point the curve's own formula is 0 times infinity; its limit
  // there is the mean of the two plateaus.
  if (qv == qm) return (kHigh + kLow) * 0.5f;
  const float p = -0.6f;
  return (qv - qm) * std::pow(std::fabs(qv - qm), p) * (kHigh - kLow) * 0.5f /
             std::pow(kQHigh - qm, p + 1.0f) +
         (kHigh + kLow) * 0.5f;
}

void checkStrandStepCount(RunStreams& rs, float tEnd, float dtmx) {
  // A speed curve ending at a standstill, or a domain far longer than the
  // speeds can cast, puts the end time out of reach: the time loop would run
  // for hours or, once t + dt rounds back to t, for ever.
  const float steps = tEnd / (2.0f * dtmx);
  if (steps <= static_cast<float>(kMaxStrandSteps)) return;
  const std::initializer_list<Dest> kTo = {Dest::Console, Dest::Dst, Dest::Out};
  errorLine(rs, kTo, {"Error: the strand model cannot reach its end time of ", tEnd, " s"});
  errorLine(rs, kTo, {"in at most ", kMaxStrandSteps, " steps of ", 2.0f * dtmx, " s;"});
  stopWith(rs, kTo,
           {"check the casting speed at the end of the speed curve and the domain length"});
}

void runStrand1d(CaseStore& s, RunStreams& rs, float tSwitch1, float tSwitch2,
                 float initialFillLength) {
  const int nx = s.grid.strandNodes;
  // Grid. The control volume of node 2 reaches up to the inlet.
  const float dx = s.strl / (static_cast<float>(nx - 1) + 1e-20f);
  s.nodeX(1) = 0.0f;
  for (int i = 2; i <= nx; ++i) s.nodeX(i) = s.nodeX(i - 1) + dx;
  for (int i = 3; i <= nx - 1; ++i) s.nodeDX(i) = dx;
  s.nodeDX(2) = 1.5f * dx;
  // A strand region of zero length (strl = 0) has no volumes to solve for:
  // its nodes all lie at the bottom of the box region and take the inlet
  // value (the scheme's conductances would be infinite).
  const bool emptyRegion = !(dx > 0.0f);
  for (int i = 2; i <= nx - 1; ++i) s.nodeRDX(i) = emptyRegion ? 0.0f : 1.0f / s.nodeDX(i);

  // Parameters. A refined grid divides the time step by its resolution; the
  // step count is held to the base grid's limit.
  float dtmx = 2.5f;
  if (s.tundishFlag != 0) dtmx = std::max(2.5f, s.tendbm * 0.1f / 99.0f);
  const int refine = s.grid.resolution;
  const float perStep = static_cast<float>(refine);
  setStrandVelocityFactors(s);
  const float tEnd = mixingEndTime(s);
  const float dOut = tEnd / static_cast<float>(s.grid.strandTimes - 1);
  checkStrandStepCount(rs, tEnd, dtmx);
  if (refine > 1) dtmx = dtmx / perStep;
  s.dtmx = dtmx;

  const int depths = s.grid.strandDepths;
  const float depthStep = s.strl / static_cast<float>(depths - 1);
  s.strandDepth(1) = 0.0f;
  for (int j = 2; j <= depths; ++j) s.strandDepth(j) = s.strandDepth(j - 1) + depthStep;
  indexStrandDepths(s);

  for (int i = 1; i <= nx; ++i) {
    s.nodeC(i) = 0.0f;
    s.nodeCOld(i) = 0.0f;
  }
  for (int j = 1; j <= depths; ++j) s.strandConc(j, 1) = 0.0f;
  s.strandTime(1) = 0.0f;
  s.strandTimeCount = 1;
  s.ioutgt = 2;

  writeLine(rs, {Dest::Cob}, {"strl,nx,dx,vcmax"});
  writeLine(rs, {Dest::Cob}, {s.strl, nx, dx, s.vcmax});
  writeLine(rs, {Dest::Cob}, {"dtmxgt=", dtmx});

  constexpr float kNoFront = std::numeric_limits<float>::infinity();
  bool keptValid = false;  // AW, AE, AP, P and nodeDen hold those of keptU, keptDt, keptGamma
  float keptU = 0, keptDt = 0, keptGamma = 0;
  float u = setUpStep(s, 0.0f);
  float dt = refine > 1 ? 1.0f / perStep : 1.0f;
  float t = dt;
  for (;;) {
    float frozenBelow = kNoFront;
    // Whether every node has the step's dispersion and none is frozen: always
    // without a growing box, and with one once its front has passed the last
    // node (the nodes rise, so no node then lies below it).
    bool uniform = true;
    if (s.ibox != 0) {
      frozenBelow = adjustForGrowingBox(s, t, initialFillLength);
      uniform = !(s.nodeX(nx) > frozenBelow);
    }
    if (emptyRegion) {
      for (int i = 2; i <= nx; ++i) s.nodeC(i) = s.nodeC(1);
    } else if (uniform && keptValid && sameBits(u, keptU) && sameBits(dt, keptDt) &&
               sameBits(s.nodeGamma(2), keptGamma)) {
      // With no node frozen and the dispersion of setUpStep at every node,
      // the coefficients depend on u, dt and that dispersion alone: the same
      // three give the same coefficients and pivots as the step before, bit
      // for bit.
      if (refine > 1) {
        solveIncrementStep(s, true);
      } else {
        rightHandSide(s, dt, dx);
        solveKeptStep(s);
      }
    } else {
      coefficients(s, u, dt, dx, frozenBelow);
      if (refine > 1) {
        solveIncrementStep(s, false);
      } else {
        solveStep(s);
      }
      keptValid = uniform;
      keptU = u;
      keptDt = dt;
      keptGamma = s.nodeGamma(2);
    }
    if (t - s.strandTime(s.strandTimeCount) >= dOut) storeStrandProfile(s, rs, t);
    if (t >= tEnd) break;
    if (t >= tSwitch1) dt = dtmx;
    if (t >= tSwitch2) dt = 2.0f * dtmx;
    t = t + dt;
    u = setUpStep(s, t);
  }
}

}  // namespace korva
