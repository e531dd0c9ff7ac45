#include "tundish/tundish_model.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "kinematics/kinematics.h"
#include "textio/free_format.h"
#include "textio/layout.h"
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

const Layout& existsLayout() {
  static const Layout k = parseLayout(
      R"((/,/,' The file ',A,'  EXISTS.',/,' Do you want to overwrite this file (y/n)'))");
  return k;
}

const Layout& renameLayout() {
  static const Layout k =
      parseLayout(R"((' Please reinput name of the',' file to store tundish data:'))");
  return k;
}

// First row j of ctund0 (rows 1..n) whose time is at least te; n + 1 if
// none is.
int firstRowAtOrAfter(const CaseStore& s, int n, float te) {
  int j = 1;
  while (j <= n && !(s.ctund0(j, 1) >= te)) ++j;
  return j;
}

[[noreturn]] void cannotCreate(RunStreams& rs, const std::string& name) {
  inputError(rs, "Error: Can not create file '" + name + "' for the tundish data");
}

// One console line typed by the user; the end of the console input leaves
// nothing to decide with and ends the run.
std::string consoleLine(RunStreams& rs) {
  if (rs.console) rs.console->flush();
  std::string line;
  if (!readRawLine(rs.consoleSource, &line)) {
    if (rs.console) writeFree(*rs.console, {"Error: console input ended before an answer"});
    stopRun(rs);
  }
  return line;
}

// The name of the .tun file for the compute mode, after the overwrite
// dialogue (trailing blanks of the typed field dropped).
std::string tundishFileChoice(CaseStore& s, RunStreams& rs) {
  std::string name = tundishFileName(s);
  std::error_code ec;
  if (std::filesystem::exists(jobPath(rs, name), ec)) {
    if (rs.console) writeLayout(*rs.console, existsLayout(), {name});
    const std::string answer = consoleLine(rs);
    if (!answer.empty() && answer[0] == 'n') {
      if (rs.console) writeLayout(*rs.console, renameLayout());
      // "(1X,A)": the first character is skipped, the next eight are the
      // name, padded with blanks.
      const std::string typed = consoleLine(rs);
      FixedText<8> field(typed.size() > 1 ? std::string_view(typed).substr(1) : std::string_view());
      name.assign(field.view());
    }
  }
  // Trailing blanks of the name are padding, not part of the file's name.
  std::string fileName = name;
  fileName.erase(fileName.find_last_not_of(' ') + 1);
  if (fileName.empty()) cannotCreate(rs, name);
  return fileName;
}

}  // namespace

std::string tundishFileName(const CaseStore& s) { return std::string(s.jobId.view()) + ".tun"; }

float advanceMixedVolumes(CaseStore& s, float t) {
  const float h = (t - s.tundT) / (static_cast<float>(kSubPoints - 1) + 1e-20f);
  float tau = s.tundT;
  float c1 = s.tundC1;
  float c2 = s.tundC2;
  const int m1 = s.posM1;
  const int m2 = s.posM2;
  for (int step = 1; step <= kSubPoints - 1; ++step) {
    const float ta = tau;
    const float tm = ta + 0.5f * h;
    const float tb = ta + h;
    tau = tb;
    const float xs[3] = {ta, tm, tb};
    float g[3], vm1[3], cin[3], hf[3], vm2[3];
    for (int p = 0; p < 3; ++p) {
      const float x = xs[p];
      g[p] = compartmentInflow(s, x, m1);
      vm1[p] = compartmentVolumeAt(s, x, m1);
      cin[p] = mixedInletConc(s, x);
      // The flow reaching m2: what enters m1 less the growth of m1 and of
      // every compartment between them.
      float growth = 0.0f;
      for (int j = m1; j <= m2 - 1; ++j) growth += compartmentVolumeRate(s, x, j);
      hf[p] = m2 > m1 ? g[p] - growth : g[p];
      vm2[p] = compartmentVolumeAt(s, x, m2);
    }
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

void runTundishModel(CaseStore& s, RunStreams& rs, int nstrand, float sectionDim1,
                     float sectionDim2, float lastContent) {
  constexpr int kRows = kHistoryRows;
  s.ntendtds = kRows;
  const float rnstrand = static_cast<float>(nstrand);

  // End time: long enough to cast 1.5 final tundish contents.
  const float lengthOfContents = lastContent * 1500.0f / (rnstrand * s.rho * sectionDim2 * sectionDim1);
  const float tE = timeAtCastLength(s, lengthOfContents);
  if (tE > s.tendbm) s.tendbm = tE;

  if (rs.console) writeLayout(*rs.console, bannerLayout());

  s.strandArea = rnstrand * sectionDim2 * sectionDim1;
  buildVolumeSplines(s);

  const float tau1 = plugEntryTime(s, s.tendbm, s.posP1).tauP;
  const float tau2 = plugEntryTime(s, s.tendbm, s.posP2).tauP;
  const float plugTime = tau1 + tau2;
  const float residence = tundishVolumeAt(s, s.tendbm) / outflowRateAt(s, s.tendbm);
  if (rs.console) writeLayout(*rs.console, steadyLayout(), {residence, plugTime});

  s.tundT = 0.0f;
  s.tundC1 = 0.0f;
  s.tundC2 = 0.0f;
  s.dtbm = s.tendbm / 99.0f;
  s.ctund0(1, 1) = 0.0f;
  s.mixedHistory(1) = 0.0f;
  if (rs.console) writeFree(*rs.console, {"tundmix1 --- dtbm=", s.dtbm});
  s.inletLatch = 0;

  // Rows 2..100 by count; the time advances by repeated addition of dtbm.
  float t = s.dtbm;
  for (int row = 2;; ++row) {
    if (s.speed(1, 1) > t && rs.console) writeLayout(*rs.console, lateStartLayout());
    if (row > kRows) break;
    s.mixedHistory(row) = advanceMixedVolumes(s, t);
    s.ctund0(row, 1) = t;
    t = t + s.dtbm;
  }

  // Outlet delay through the outlet plug.
  for (int row = 1; row <= kRows; ++row) {
    const float te = plugEntryTime(s, s.ctund0(row, 1), s.posP2).te;
    const int j = firstRowAtOrAfter(s, kRows, te);
    const int i1 = std::clamp(j - 1, 1, kRows);
    const int i2 = std::clamp(j, 1, kRows);
    s.ctund0(row, 2) = interpolateLinear(te, s.ctund0(i1, 1), s.ctund0(i2, 1), s.mixedHistory(i1),
                                         s.mixedHistory(i2));
  }

  if (s.ctund0(kRows, 2) < 0.98f) {
    if (rs.console) writeFree(*rs.console, {"ctund0(ntds)", s.ctund0(kRows, 2)});
    if (rs.out) writeLayout(*rs.out, endTimeLayout(), {s.tendbm});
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
  for (int row = 2; row <= kRows; ++row) {
    const float q = outflowRateAt(s, s.ctund0(row, 1));
    vOut += 0.5f * (s.ctund0(row, 1) - s.ctund0(row - 1, 1)) *
            (qPrev * (1.0f - s.ctund0(row - 1, 2)) + q * (1.0f - s.ctund0(row, 2)));
    qPrev = q;
  }
  const float err = (vOut - vOld) / vOld;
  const std::string box = renderLayout(massBalanceLayout(), {vOld, vOut});
  spread(rs, {Dest::Console}, box);
  if (std::fabs(err) > 0.2f) {
    spread(rs, {Dest::Out, Dest::Dst}, box);
    const std::string warning = renderLayout(massWarningLayout(), {err});
    spread(rs, {Dest::Out, Dest::Dst, Dest::Console}, warning);
  }

  // An end time or a content far outside what the model was made for
  // (tendbm of 1e30 s, say) gives rows that are not numbers; such a history
  // would pass silently through the strand stages into the cuts.
  for (int row = 1; row <= kRows; ++row) {
    if (std::isfinite(s.ctund0(row, 1)) && std::isfinite(s.ctund0(row, 2))) continue;
    spread(
        rs, {Dest::Console, Dest::Dst, Dest::Out},
        freeFormatLine(
            {"Error: the tundish outlet history holds values that are not numbers at row ", row}) +
            freeFormatLine(
                {"check the deck: end time tendbm, tundish contents, volume fractions"}) +
            freeFormatLine({"and casting speeds"}));
    stopRun(rs);
  }

  if (rs.tun) writeTundishResult(s, *rs.tun);
}

void writeTundishResult(const CaseStore& s, std::ostream& out) {
  writeLayout(out, tunHeaderLayout(), {s.ntendtds});
  for (int row = 1; row <= s.ntendtds; ++row) {
    const float c = s.ctund0(row, 2);
    writeFree(out, {s.ctund0(row, 1), c, 1.0f - c});
  }
}

void readTundishResult(CaseStore& s, RunStreams& rs, TextSource& src) {
  std::string err;
  auto skip = [&] {
    if (!readStatement(src, {}, &err)) inputError(rs, err);
  };
  skip();
  skip();
  int count = 0;
  if (!readStatement(src, {count}, &err)) inputError(rs, err);
  if (count < 1 || count > kHistoryRows) {
    inputError(rs, "Error: " + src.name + " line " + std::to_string(src.lineNo) + ": row count " +
                       std::to_string(count) + " outside 1 to " + std::to_string(kHistoryRows));
  }
  skip();
  skip();
  for (int row = 1; row <= count; ++row) {
    if (!readStatement(src, {s.ctund0(row, 1), s.ctund0(row, 2)}, &err)) {
      inputError(rs, err + " (row " + std::to_string(row) + " of " + std::to_string(count) + ")");
    }
  }
  s.ntds = count;
}

void runTundishStage(CaseStore& s, RunStreams& rs) {
  if (s.tundishMode < 0) {
    s.tundishFlag = 1;
    // Without a volume-fraction row there are no compartments to model.
    if (s.vfRowCount < 1) {
      inputError(rs, "Input error: the tundish model needs at least one volume-fraction row; vfRowCount= " +
                         std::to_string(s.vfRowCount));
    }
    const std::string fileName = tundishFileChoice(s, rs);
    // The history is written to the file only once it is complete, so that a
    // run stopped inside the model leaves an earlier stored result intact.
    std::ostringstream history;
    rs.tun = &history;
    try {
      runTundishModel(s, rs, s.nstrand, s.sectionDim1, s.sectionDim2, s.lastContentTonnes);
    } catch (...) {
      rs.tun = nullptr;
      throw;
    }
    rs.tun = createFile(rs, fileName);
    if (!rs.tun) cannotCreate(rs, fileName);
    *rs.tun << history.str();
    s.ntds = s.ntendtds;
  } else if (s.tundishMode > 0) {
    s.tundishFlag = 1;
    const std::string name = tundishFileName(s);
    std::error_code ec;
    std::istream* in = std::filesystem::exists(jobPath(rs, name), ec) ? openForReading(rs, name) : nullptr;
    if (!in) {
      if (rs.console) writeFree(*rs.console, {"Error: Can not find data file ", name});
      stopRun(rs);
    }
    rs.tunIn.in = in;
    rs.tunIn.name = name;
    rs.tunIn.lineNo = 0;
    readTundishResult(s, rs, rs.tunIn);
  } else {
    s.tundishFlag = 0;
  }
}

}  // namespace korva
