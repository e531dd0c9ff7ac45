#include "strand/box_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "kinematics/kinematics.h"
#include "textio/layout.h"

namespace korva {

namespace {

constexpr int kSubSteps = 19;
constexpr int kProbeRow = 60;  // second probe depth of the box record, on the base grid

// Records of the geometry: the table depths, then the fill times, lengths
// and bottoms of the boxes.
void writeGeometryRecords(const CaseStore& s, RunStreams& rs) {
  static const Layout kDepths = parseLayout(R"((1X,5E15.6))");
  writeLine(rs, {Dest::Cob}, {"xbm(i),i=1,nxabm"});
  // One write statement of 501 values: five to a line, the layout reused
  // from its start for every line, so each group of five is one line.
  std::array<Value, 5> row = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  const int depths = s.grid.boxDepths;
  for (int i = 1; i <= depths; i += 5) {
    const int n = std::min(5, depths - i + 1);
    for (int k = 0; k < n; ++k) row[static_cast<std::size_t>(k)] = Value(s.xbm(i + k));
    writeRecord(rs, {Dest::Cob}, kDepths,
                std::span<const Value>(row.data(), static_cast<std::size_t>(n)));
  }
  writeLine(rs, {Dest::Cob}, {});
  writeLine(rs, {Dest::Cob}, {"(tbox(nb),nb=1,nbox)"});
  writeLine(rs, {Dest::Cob}, {s.tbox(1), s.tbox(2)});
  writeLine(rs, {Dest::Cob}, {"(xbox(nb),nb=1,nbox)"});
  writeLine(rs, {Dest::Cob}, {s.xbox(1), s.xbox(2)});
  writeLine(rs, {Dest::Cob}, {"(xb(nb),nb=1,nbox)"});
  writeLine(rs, {Dest::Cob}, {s.xb(1), s.xb(2)});
  writeLine(rs, {Dest::Cob}, {"xbend"});
  writeLine(rs, {Dest::Cob}, {s.xbend});
}

void writeHeaderRecords(RunStreams& rs) {
  static const Layout kInletHeader =
      parseLayout(R"(('#      t (sec)     ','    t (min)  ','   c0          ','   c0A         '))");
  static const Layout kBoxNumbers = parseLayout(R"(('#           nb=',10I15))");
  static const Layout kBoxHeader = parseLayout(
      R"(('#       t (sec)','  c (first box)',' c (second box)',' metll. lnth(m)',' growing box(m)'))");
  writeRecord(rs, {Dest::Cob}, kInletHeader);
  writeRecord(rs, {Dest::Cob}, kBoxNumbers, {1, 2});
  writeRecord(rs, {Dest::Cob}, kBoxHeader);
}

// Depth profile of column w from the box concentrations c1, c2 and the
// total filled length G: a straight line over the full region; while it
// fills, the filled depths take their box's value and deeper ones keep the
// previous column's.
void fillDepthProfile(CaseStore& s, int w, float c1, float c2, float G) {
  const int depths = s.grid.boxDepths;
  float* col = &s.boxConc(1, w);
  const float* prev = &s.boxConc(1, w - 1);
  const float* depth = s.xbm.at(1);
  const float xb1 = s.xb(1);
  const float xb2 = s.xb(2);
  if (G >= xb2) {
    const float slope = (c2 - c1) / (xb2 + 1e-20f);
    for (int i = 0; i < depths; ++i) col[i] = c1 + slope * depth[i];
  } else if (G < xb1) {
    for (int i = 0; i < depths; ++i) col[i] = depth[i] < G ? c1 : prev[i];
  } else {
    for (int i = 0; i < depths; ++i) {
      if (depth[i] < xb1) {
        col[i] = c1;
      } else if (depth[i] < G) {
        col[i] = c2;
      } else {
        col[i] = prev[i];
      }
    }
  }
}

}  // namespace

float mixingEndTime(const CaseStore& s) {
  float tEnd = timeAtCastLength(s, s.domainLength - s.domainLeadLength + s.metLength);
  if (s.tundishFlag != 0) tEnd = tEnd + s.tendbm;
  return tEnd;
}

float boxLength(const CaseStore& s, int nb, float t) {
  if (nb == 1) {
    if (t < s.tbox(1)) {
      return std::min(castLengthBetween(0.0f, t, s.speed) + s.boxInitLength(1), s.xbox(1));
    }
    return s.xbox(1);
  }
  if (t < s.tbox(1)) return s.boxInitLength(2);
  if (t < s.tbox(2)) {
    return std::min(castLengthBetween(s.tbox(1), t, s.speed) + s.boxInitLength(2), s.xbox(2));
  }
  return s.xbox(2);
}

float boxFlowSpeed(const CaseStore& s, int nb, float t) {
  if (nb == 2 && t < s.tbox(1)) return 0.0f;
  return castingSpeedAt(s, t);
}

float boxInflowConc(const CaseStore& s, int nb, float t, float tA, float tB, float cA, float cB) {
  if (nb == 2) return interpolateLinear(t, tA, tB, cA, cB);
  // Without a history (or with an empty one) the new steel arrives at ladle
  // open.
  if (s.tundishFlag == 0 || s.ntds < 1) return t > 0.0f ? 1.0f : 0.0f;
  if (t <= 0.0f) return 0.0f;
  const int n = s.ntds;
  if (t >= s.tundv(n, 1)) return 1.0f;
  const Bracket b = bracketScan(n, t, [&](int i) { return s.tundv(i, 1); });
  return interpolateLinear(t, s.tundv(b.lo, 1), s.tundv(b.hi, 1), s.tundv(b.lo, 2),
                           s.tundv(b.hi, 2));
}

BoxInflowWalk::BoxInflowWalk(const CaseStore& s)
    : s_(s), history_(!(s.tundishFlag == 0 || s.ntds < 1)) {
  const TimeCurve& c = s.speed;
  speedRows_.indexLines(
      c.count, [&](int i) { return c(i, 1); }, [&](int i) { return c(i, 2); });
  if (history_) {
    historyRows_.indexLines(
        s.ntds, [&](int i) { return s.tundv(i, 1); }, [&](int i) { return s.tundv(i, 2); });
  }
}

float BoxInflowWalk::flowSpeed(int nb, float t) {
  if (nb == 2 && t < s_.tbox(1)) return 0.0f;
  const TimeCurve& c = s_.speed;
  return speedRows_.line(
      t, [&](int i) { return c(i, 1); }, [&](int i) { return c(i, 2); });
}

float BoxInflowWalk::inletConc(float t) {
  if (!history_) return t > 0.0f ? 1.0f : 0.0f;
  if (t <= 0.0f) return 0.0f;
  if (t >= s_.tundv(s_.ntds, 1)) return 1.0f;
  return historyRows_.line(
      t, [&](int i) { return s_.tundv(i, 1); }, [&](int i) { return s_.tundv(i, 2); });
}

float timeAtCastLengthExact(const CaseStore& s, float L) {
  const int n = s.speed.count;
  const Bracket b = bracketScan(n, L, [&](int i) { return s.cumulativeCastLength(i); });
  const float lLo = s.cumulativeCastLength(b.lo);
  const float lHi = s.cumulativeCastLength(b.hi);
  const float tLo = s.speed(b.lo, 1);
  const float tHi = s.speed(b.hi, 1);
  const float vLo = s.speed(b.lo, 2);
  const float vHi = s.speed(b.hi, 2);
  const float ratio = (vHi - vLo) / (vLo + vHi);
  // Constant speed over the piece (a ratio that is not a number, both speeds
  // 0, counts as constant): the length grows linearly.
  if (!(std::fabs(ratio) >= 1e-5f)) return interpolateLinear(L, lLo, lHi, tLo, tHi);
  const float a = (vHi - vLo) / (tHi - tLo + 1e-20f);
  return (std::sqrt(2.0f * a * (L - lLo) + vLo * vLo) - vLo) / (a + 1e-20f) + tLo;
}

float boxExitConcAt(const CaseStore& s, float t) {
  auto key = [&](int i) { return s.boxTime(i); };
  // A positive end time gives a rising time axis over all the columns;
  // otherwise only column 2 was filled and the axis is scanned as it stands.
  const int times = s.grid.boxTimes;
  const int bottom = s.grid.boxDepths;
  const Bracket b = s.boxEndTime > 0.0f ? bracketSorted(times, t, key) : bracketScan(times, t, key);
  return interpolateLinear(t, s.boxTime(b.lo), s.boxTime(b.hi), s.boxConc(bottom, b.lo),
                           s.boxConc(bottom, b.hi));
}

float runBoxModel(CaseStore& s, RunStreams& rs, float initialFillLength) {
  static const Layout kInletRecord = parseLayout(R"((1X,2F15.6,10E15.6))");
  static const Layout kBoxRecord = parseLayout(R"((I3,F12.4,10E15.6))");

  const float tEnd = mixingEndTime(s);
  s.boxEndTime = tEnd;
  const int times = s.grid.boxTimes;
  const int depths = s.grid.boxDepths;
  const float delta = tEnd / static_cast<float>(times - 1);

  // Boxes and fill times.
  s.xbox(1) = s.boxLen1;
  s.xbox(2) = s.boxLen2;
  if (s.ibox == 0) {
    s.boxInitLength(1) = s.xbox(1);
    s.boxInitLength(2) = s.xbox(2);
  } else {
    s.boxInitLength(1) = initialFillLength;
    s.boxInitLength(2) = 0.0f;
  }
  s.xb(1) = s.xbox(1);
  s.xb(2) = s.xb(1) + s.xbox(2);
  s.xbend = s.xb(2);

  const float depthStep = 0.999f * s.boxRegionEnd / static_cast<float>(depths - 1);
  s.xbm(1) = 0.0f;
  for (int i = 2; i <= depths; ++i) s.xbm(i) = s.xbm(i - 1) + depthStep;

  s.tbox(1) = timeAtCastLengthExact(s, s.xbox(1) - s.boxInitLength(1));
  s.tbox(2) =
      timeAtCastLengthExact(s, s.xbox(2) - s.boxInitLength(2) + s.xbox(1) - s.boxInitLength(1));

  writeGeometryRecords(s, rs);
  writeHeaderRecords(rs);

  // Time stepping: column w holds the state at the end of the step [u, v].
  float u = 0.0f;
  float v = delta;
  int w = 2;
  s.boxC(1, 1) = 0.0f;
  s.boxC(2, 1) = 0.0f;
  for (int i = 1; i <= depths; ++i) s.boxConc(i, 1) = 0.0f;
  s.boxTime(1) = 0.0f;
  s.secondBoxFillConc = 0.0f;
  bool secondBoxWaiting = true;
  BoxInflowWalk walk(s);
  const int probeRow = (kProbeRow - 1) * s.grid.tableFactor + 1;

  for (;;) {
    s.metLengthHistory(w) = castLengthBetween(v, v + s.tSolidFull, s.speed);
    const float grown = (boxLength(s, 1, v) + 1e-5f) + (boxLength(s, 2, v) + 1e-5f);
    s.growingBoxLength(w) = grown;
    // Once the region reaches the bottom of box 1, box 2 starts with box 1's
    // content.
    if (grown >= s.xbox(1) && secondBoxWaiting) {
      s.boxC(2, w - 1) = s.boxC(1, w - 1);
      secondBoxWaiting = false;
    }

    const float h = (v - u) / static_cast<float>(kSubSteps);
    float tA = u;
    float y1 = s.boxC(1, w - 1);
    float y2 = s.boxC(2, w - 1);
    float c0 = 0.0f;
    // Each sub-step starts where the previous one ended: its rates and box-1
    // inflow at tA are the previous ones at tB.
    float rA1 = walk.flowSpeed(1, tA) * h / (boxLength(s, 1, tA) + 1e-20f);
    float inA1 = walk.inletConc(tA);
    float rA2 = walk.flowSpeed(2, tA) * h / (boxLength(s, 2, tA) + 1e-20f);
    for (int k = 0; k < kSubSteps; ++k) {
      const float tM = tA + h / 2.0f;
      const float tB = tA + h;

      // Box 1, fed by the mould inlet.
      const float rM1 = walk.flowSpeed(1, tM) * h / (boxLength(s, 1, tM) + 1e-20f);
      const float rB1 = walk.flowSpeed(1, tB) * h / (boxLength(s, 1, tB) + 1e-20f);
      const float inM1 = walk.inletConc(tM);
      const float inB1 = walk.inletConc(tB);
      const float k11 = rA1 * (inA1 - y1);
      const float k21 = rM1 * (inM1 - (y1 + 0.5f * k11));
      const float k31 = rM1 * (inM1 - (y1 + 0.5f * k21));
      const float k41 = rB1 * (inB1 - (y1 + k31));
      const float y1New = y1 + 0.1667f * (k11 + 2.0f * (k21 + k31) + k41);
      c0 = inB1;

      // Box 2, fed by box 1 along the straight line over the sub-step.
      const float rM2 = walk.flowSpeed(2, tM) * h / (boxLength(s, 2, tM) + 1e-20f);
      const float rB2 = walk.flowSpeed(2, tB) * h / (boxLength(s, 2, tB) + 1e-20f);
      const float inA2 = boxInflowConc(s, 2, tA, tA, tB, y1, y1New);
      const float inM2 = boxInflowConc(s, 2, tM, tA, tB, y1, y1New);
      const float inB2 = boxInflowConc(s, 2, tB, tA, tB, y1, y1New);
      const float k12 = rA2 * (inA2 - y2);
      const float k22 = rM2 * (inM2 - (y2 + 0.5f * k12));
      const float k32 = rM2 * (inM2 - (y2 + 0.5f * k22));
      const float k42 = rB2 * (inB2 - (y2 + k32));
      const float y2New = y2 + 0.1667f * (k12 + 2.0f * (k22 + k32) + k42);

      tA = tB;
      y1 = y1New;
      y2 = y2New;
      rA1 = rB1;
      inA1 = inB1;
      rA2 = rB2;
    }

    writeRecord(rs, {Dest::Cob}, kInletRecord, {v, v / 60.0f, c0, 1.0f - c0});

    s.boxC(1, w) = y1;
    s.boxC(2, w) = y2;
    s.boxTime(w) = v;
    fillDepthProfile(s, w, y1, y2, grown);
    if (u <= s.tbox(2) && s.tbox(2) <= v) s.secondBoxFillConc = s.boxC(2, w);

    writeRecord(rs, {Dest::Cob}, kBoxRecord,
                {w, v, s.boxConc(1, w), s.boxConc(probeRow, w), s.metLengthHistory(w),
                 s.growingBoxLength(w)});

    if (!(tEnd > v && w < times)) break;
    u = v;
    w = w + 1;
    v = v + delta;
  }
  return s.xbend;
}

}  // namespace korva
