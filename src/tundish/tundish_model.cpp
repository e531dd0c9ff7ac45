#include "tundish/tundish_model.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "kinematics/kinematics.h"
#include "textio/free_format.h"
#include "textio/layout.h"
#include "textio/number_text.h"
#include "textio/reader.h"
#include "tundish/compartments.h"

namespace korva {

namespace {

constexpr int kSubPoints = 30;  // points per step of the mixed volumes

const Layout& bannerLayout() {
  static const Layout k = parseLayout(
      R"((/,' =================================================',/,' Tundmix running',/,' =================================================',/))");
  return k;
}

const Layout& steadyLayout() {
  static const Layout k = parseLayout(
      R"((/,' Tundish steady mean residence time = ',F10.4,' (sec)',/,' Tundish steady plug flow time      = ',F10.4,' (sec)'))");
  return k;
}

const Layout& lateStartLayout() {
  static const Layout k = parseLayout(
      R"(('Simulation starting time is less than the first time point',/,'of the casting speed curve. Simulation failed!'))");
  return k;
}

const Layout& endTimeLayout() {
  static const Layout k = parseLayout(
      R"((/,' =================================================',/,' WARNING: The simulation time "tendbm" maybe is not',/,'          long enough (',E9.3,' sec). Please check',/,'          to see if rerun is needed.',/,' ================================================='))");
  return k;
}

// Both volumes of the box are in m3.
const Layout& massBalanceLayout() {
  static const Layout k = parseLayout(
      R"((/,' =================================================',/,' Mass balance check on old grade in tundish',/,' volume left in tundish =         ',E10.4,'  (m3)',/,' volume by trapezoid integration =',E10.4,'  (m3)',/,' ================================================='))");
  return k;
}

const Layout& massWarningLayout() {
  static const Layout k = parseLayout(
      R"((/,' =================================================',/,' WARNING: >20% mass balance error on old grade in tundish',/,' Likely due to input data out of range of model scope',/,' Error = ',E10.4,/,' **** Results are not reliable ****',/,' ================================================='))");
  return k;
}

const Layout& tunHeaderLayout() {
  static const Layout k = parseLayout(
      R"(('# Dimensionless concentration out of tundish',/,/,I3,'  ntendtds   Number of data points',/,/,'#  t (sec)        Concentration'))");
  return k;
}

// First row j of ctund0 (rows 1..n) whose time is at least te; n + 1 if
// none is.
int firstRowAtOrAfter(const CaseStore& s, int n, float te) {
  int j = 1;
  while (j <= n && !(s.ctund0(j, 1) >= te)) ++j;
  return j;
}

// What one sub-step needs at one time: the inflow g into m1, the volume of
// m1, the inlet concentration, the flow reaching m2 and the volume of m2.
struct MixedPoint {
  float g, vm1, cin, hf, vm2;
};

MixedPoint mixedPointAt(CaseStore& s, float x) {
  const int m1 = s.posM1;
  const int m2 = s.posM2;
  const MixedFlows flows = mixedFlowsAt(s, x, m1, m2);
  MixedPoint p;
  p.g = flows.inflow;
  p.vm1 = flows.volume1;
  p.cin = mixedInletConc(s, x);
  // The flow reaching m2: what enters m1 less the growth of m1 and of every
  // compartment between them.
  p.hf = m2 > m1 ? p.g - flows.growth : p.g;
  p.vm2 = flows.volume2;
  return p;
}

}  // namespace

float advanceMixedVolumes(CaseStore& s, float t) {
  const float h = (t - s.tundT) / (static_cast<float>(kSubPoints - 1) + 1e-20f);
  float tau = s.tundT;
  float c1 = s.tundC1;
  float c2 = s.tundC2;
  // Each sub-step starts at the time the previous one ended, so its first
  // point is the previous one's last. The inlet concentration there is the
  // same too: its latch only ever sets, and a point that left it unset
  // leaves it unset when asked again.
  MixedPoint b = mixedPointAt(s, tau);
  for (int step = 1; step <= kSubPoints - 1; ++step) {
    const float ta = tau;
    const float tm = ta + 0.5f * h;
    const float tb = ta + h;
    tau = tb;
    const MixedPoint a = b;
    const MixedPoint m = mixedPointAt(s, tm);
    b = mixedPointAt(s, tb);
    const float g[3] = {a.g, m.g, b.g};
    const float vm1[3] = {a.vm1, m.vm1, b.vm1};
    const float cin[3] = {a.cin, m.cin, b.cin};
    const float hf[3] = {a.hf, m.hf, b.hf};
    const float vm2[3] = {a.vm2, m.vm2, b.vm2};
    const float k1 = (cin[0] - c1) * g[0] * h / (vm1[0] + 1e-20f);
    const float k2 = (cin[1] - (c1 + 0.5f * k1)) * g[1] * h / (vm1[1] + 1e-20f);
    const float k3 = (cin[1] - (c1 + 0.5f * k2)) * g[1] * h / (vm1[1] + 1e-20f);
    const float k4 = (cin[2] - (c1 + k3)) * g[2] * h / (vm1[2] + 1e-20f);
    const float c1New = ((k3 + k2) * 2.0f + k4 + k1) * 0.1667f + c1;

    const float cmid = (c1New + c1) * 0.5f;
    const float l1 = (c1 - c2) * hf[0] * h / (vm2[0] + 1e-20f);
    const float l2 = (cmid - (c2 + 0.5f * l1)) * hf[1] * h / (vm2[1] + 1e-20f);
    const float l3 = (cmid - (c2 + 0.5f * l2)) * hf[1] * h / (vm2[1] + 1e-20f);
    const float l4 = (c1New - (c2 + l3)) * hf[2] * h / (vm2[2] + 1e-20f);
    const float c2New = ((l3 + l2) * 2.0f + l4 + l1) * 0.1667f + c2;

    c1 = c1New;
    c2 = c2New;
  }
  s.tundT = tau;
  s.tundC1 = c1;
  s.tundC2 = c2;
  return c2;
}

void computeOutletHistory(CaseStore& s) {
  const int rows = s.grid.historyRows;
  s.ntendtds = rows;
  s.tundT = 0.0f;
  s.tundC1 = 0.0f;
  s.tundC2 = 0.0f;
  s.dtbm = s.tendbm / static_cast<float>(rows - 1);
  s.ctund0(1, 1) = 0.0f;
  s.mixedHistory(1) = 0.0f;
  s.inletLatch = 0;

  // Rows 2..historyRows by count; the time advances by repeated addition of dtbm.
  float t = s.dtbm;
  for (int row = 2; row <= rows; ++row) {
    s.mixedHistory(row) = advanceMixedVolumes(s, t);
    s.ctund0(row, 1) = t;
    t = t + s.dtbm;
  }

  // Outlet delay through the outlet plug.
  for (int row = 1; row <= rows; ++row) {
    const float te = plugEntryTime(s, s.ctund0(row, 1), s.posP2).te;
    const int j = firstRowAtOrAfter(s, rows, te);
    const int i1 = std::clamp(j - 1, 1, rows);
    const int i2 = std::clamp(j, 1, rows);
    s.ctund0(row, 2) = interpolateLinear(te, s.ctund0(i1, 1), s.ctund0(i2, 1), s.mixedHistory(i1),
                                         s.mixedHistory(i2));
  }
}

float tundishEndTime(const CaseStore& s, int nstrand, float sectionDim1, float sectionDim2,
                     float lastContent) {
  // Long enough to cast 1.5 final tundish contents.
  const float rnstrand = static_cast<float>(nstrand);
  const float lengthOfContents =
      lastContent * 1500.0f / (rnstrand * s.rho * sectionDim2 * sectionDim1);
  const float tE = timeAtCastLength(s, lengthOfContents);
  return tE > s.tendbm ? tE : s.tendbm;
}

std::string storedHistoryMisfit(const CaseStore& stored, CaseStore& deck, int nstrand,
                                float sectionDim1, float sectionDim2, float lastContent) {
  deck.tendbm = tundishEndTime(deck, nstrand, sectionDim1, sectionDim2, lastContent);
  deck.strandArea = static_cast<float>(nstrand) * sectionDim2 * sectionDim1;
  buildVolumeSplines(deck);
  computeOutletHistory(deck);
  if (stored.ntds != deck.ntendtds) {
    return "it holds " + std::to_string(stored.ntds) + " rows, the deck's history " +
           std::to_string(deck.ntendtds);
  }
  // One unit of the seventh significant digit, the last the file prints: a
  // larger difference is not the rounding of the written numbers.
  auto beyondPrinted = [](float a, float b) {
    const double m = std::max(std::fabs(static_cast<double>(a)), std::fabs(static_cast<double>(b)));
    if (m == 0) return false;
    const double unit = std::pow(10.0, std::floor(std::log10(m)) - 6);
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) > unit;
  };
  int worstC = 0, worstT = 0;
  double largestC = -1, largestT = -1;
  for (int row = 1; row <= stored.ntds; ++row) {
    const float ts = stored.ctund0(row, 1), tc = deck.ctund0(row, 1);
    const float cs = stored.ctund0(row, 2), cc = deck.ctund0(row, 2);
    const double dc = std::fabs(static_cast<double>(cs) - static_cast<double>(cc));
    const double dt = std::fabs(static_cast<double>(ts) - static_cast<double>(tc));
    if (beyondPrinted(cs, cc) && dc > largestC) {
      largestC = dc;
      worstC = row;
    }
    if (beyondPrinted(ts, tc) && dt > largestT) {
      largestT = dt;
      worstT = row;
    }
  }
  if (worstC > 0) {
    return "its outlet concentration at " + shortestText(stored.ctund0(worstC, 1)) + " s is " +
           shortestText(stored.ctund0(worstC, 2)) + ", the deck's " +
           shortestText(deck.ctund0(worstC, 2)) + " (the largest difference, " +
           shortestText(static_cast<float>(largestC)) + ")";
  }
  if (worstT > 0) {
    return "the time of its row " + std::to_string(worstT) + " is " +
           shortestText(stored.ctund0(worstT, 1)) + " s, the deck's " +
           shortestText(deck.ctund0(worstT, 1)) + " s (the largest difference)";
  }
  return {};
}

void runTundishModel(CaseStore& s, RunStreams& rs, int nstrand, float sectionDim1,
                     float sectionDim2, float lastContent) {
  const int rows = s.grid.historyRows;
  s.ntendtds = rows;
  const float rnstrand = static_cast<float>(nstrand);

  s.tendbm = tundishEndTime(s, nstrand, sectionDim1, sectionDim2, lastContent);

  writeRecord(rs, {Dest::Console}, bannerLayout());

  s.strandArea = rnstrand * sectionDim2 * sectionDim1;
  buildVolumeSplines(s);

  const float tau1 = plugEntryTime(s, s.tendbm, s.posP1).tauP;
  const float tau2 = plugEntryTime(s, s.tendbm, s.posP2).tauP;
  const float plugTime = tau1 + tau2;
  const float residence = tundishVolumeAt(s, s.tendbm) / outflowRateAt(s, s.tendbm);
  writeRecord(rs, {Dest::Console}, steadyLayout(), {residence, plugTime});

  s.dtbm = s.tendbm / static_cast<float>(rows - 1);
  writeLine(rs, {Dest::Console}, {"tundmix1 --- dtbm=", s.dtbm});
  // The step times of the history, by repeated addition of dtbm, checked
  // against the start of the speed curve (one check beyond the last row).
  float t = s.dtbm;
  for (int row = 2; row <= rows + 1; ++row) {
    if (s.speed(1, 1) > t)
      warnRecord(rs, MessageCode::SpeedCurveStartsLate, {Dest::Console}, lateStartLayout(), {});
    t = t + s.dtbm;
  }

  computeOutletHistory(s);

  if (s.ctund0(rows, 2) < 0.98f) {
    writeLine(rs, {Dest::Console}, {"ctund0(ntds)", s.ctund0(rows, 2)});
    warnRecord(rs, MessageCode::EndTimeMaybeShort, {Dest::Out}, endTimeLayout(), {s.tendbm});
  }

  // Mass balance of the old grade: the old steel at ladle open (dead
  // volumes excluded) against what left through the outlet.
  const float fp2 = volumeFractionAt(s, 0.0f, s.posP2);
  const float fm1 = volumeFractionAt(s, 0.0f, s.posM1);
  const float fm2 = volumeFractionAt(s, 0.0f, s.posM2);
  const float fp1 = volumeFractionAt(s, 0.0f, s.posP1);
  const float vOld = tundishVolumeAt(s, 0.0f) * (fp2 + fm1 + fm2 + fp1);
  float vOut = 0.0f;
  float qPrev = outflowRateAt(s, s.ctund0(1, 1));
  for (int row = 2; row <= rows; ++row) {
    const float q = outflowRateAt(s, s.ctund0(row, 1));
    vOut += 0.5f * (s.ctund0(row, 1) - s.ctund0(row - 1, 1)) *
            (qPrev * (1.0f - s.ctund0(row - 1, 2)) + q * (1.0f - s.ctund0(row, 2)));
    qPrev = q;
  }
  const float err = (vOut - vOld) / vOld;
  writeRecord(rs, {Dest::Console}, massBalanceLayout(), {vOld, vOut});
  s.massBalanceError = err;
  if (massBalanceNotReliable(s)) {
    writeRecord(rs, {Dest::Out, Dest::Dst}, massBalanceLayout(), {vOld, vOut});
    warnRecord(rs, MessageCode::MassBalance, {Dest::Out, Dest::Dst, Dest::Console},
               massWarningLayout(), {err});
  }

  // An end time or a content far outside what the model was made for
  // (tendbm of 1e30 s, say) gives rows that are not numbers; such a history
  // would pass silently through the strand stages into the cuts.
  for (int row = 1; row <= rows; ++row) {
    if (std::isfinite(s.ctund0(row, 1)) && std::isfinite(s.ctund0(row, 2))) continue;
    const std::initializer_list<Dest> to = {Dest::Console, Dest::Dst, Dest::Out};
    errorLine(rs, to,
              {"Error: the tundish outlet history holds values that are not numbers at row ", row});
    errorLine(rs, to, {"check the deck: end time tendbm, tundish contents, volume fractions"});
    stopWith(rs, to, {"and casting speeds"});
  }

  // The outlet concentration runs from 0 (old steel) to 1 (new steel). A
  // history that leaves that range beyond the rounding a stored result may
  // show comes from tundish contents that change faster than the model's
  // steps follow (a deep dip within a few minutes); its cuts would mean
  // nothing, and a later run could not reuse it.
  for (int row = 1; row <= rows; ++row) {
    const float c = s.ctund0(row, 2);
    if (c >= -0.01f && c <= 1.01f) continue;
    const std::initializer_list<Dest> to = {Dest::Console, Dest::Dst, Dest::Out};
    errorLine(rs, to,
              {"Error: the tundish outlet concentration leaves 0 to 1 at row ", row, " (time ",
               s.ctund0(row, 1), " s): ", c});
    errorLine(rs, to, {"the tundish contents change faster than the model follows them;"});
    stopWith(rs, to, {"check the tundish-content lines and the volume fractions"});
  }

  writeTundishResult(s, rs);
}

void writeTundishResult(const CaseStore& s, RunStreams& rs) {
  writeRecord(rs, {Dest::Tun}, tunHeaderLayout(), {s.ntendtds});
  for (int row = 1; row <= s.ntendtds; ++row) {
    const float c = s.ctund0(row, 2);
    writeLine(rs, {Dest::Tun}, {s.ctund0(row, 1), c, 1.0f - c});
  }
}

void readTundishResult(CaseStore& s, RunStreams& rs, TextSource& src) {
  std::string err;
  auto skip = [&](std::string_view what) {
    if (!skipLine(src, what, &err)) inputError(rs, err);
  };
  skip("the title line of the stored tundish result");
  skip("the empty line after the title");
  int count = 0;
  if (!readStatement(src, {{count, "the row count of the stored tundish result"}}, &err)) {
    inputError(rs, err);
  }
  if (count < 1 || count > kHistoryRows) {
    inputError(rs, "Error: " + src.where() + ": row count " + std::to_string(count) +
                       " outside 1 to " + std::to_string(kHistoryRows));
  }
  skip("the empty line after the row count");
  skip("the column heading line");
  for (int row = 1; row <= count; ++row) {
    const std::string of = " of row " + std::to_string(row) + " of " + std::to_string(count);
    const std::string qTime = "the time" + of, qConc = "the concentration" + of;
    if (!readStatement(src, {{s.ctund0(row, 1), qTime}, {s.ctund0(row, 2), qConc}}, &err)) {
      inputError(rs, err);
    }
    // A dimensionless concentration leaves 0 to 1 only by the rounding of
    // the written numbers; times run forward.
    const float c = s.ctund0(row, 2);
    if (!(c >= -0.01f && c <= 1.01f)) {
      inputError(rs, "Error: " + src.where() + ": the concentration" + of +
                         " must lie within -0.01 to 1.01; read " + shortestText(c));
    }
    if (row > 1 && s.ctund0(row, 1) < s.ctund0(row - 1, 1)) {
      inputError(rs, "Error: " + src.where() + ": the time" + of + " goes back; read " +
                         shortestText(s.ctund0(row, 1)) + " after " +
                         shortestText(s.ctund0(row - 1, 1)) + " on the row before");
    }
  }
  s.ntds = count;
}

}  // namespace korva
