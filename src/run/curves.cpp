#include "run/curves.h"

#include <cmath>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>

#include "textio/free_format.h"
#include "textio/layout.h"

namespace korva {

namespace {

void toConsole(RunStreams& rs, std::string_view text) { spread(rs, {Dest::Console}, text); }

// Element messages, each with the element name as its A6 value.
const Layout& oldNeverLayout() {
  static const Layout k = parseLayout(
      R"((/,' ==================================================',/,' Element',' ''',A6,''' in old heat is never in spec.',/,' Please check input data mixing criteria.',/,' =================================================='))");
  return k;
}
const Layout& oldAlwaysLayout() {
  static const Layout k = parseLayout(
      R"((/,' ==================================================',/,' Element',' ''',A6,''' in old heat is always in spec',/,' =================================================='))");
  return k;
}
const Layout& newNeverLayout() {
  static const Layout k = parseLayout(
      R"((/,' ==================================================',/,' Element',' ''',A6,''' in new heat is never in spec.',/,' Please check input data mixing criteria.',/,' =================================================='))");
  return k;
}
const Layout& newAlwaysLayout() {
  static const Layout k = parseLayout(
      R"((/,' ==================================================',/,' Element',' ''',A6,''' in new heat is always in spec',/,' =================================================='))");
  return k;
}
const Layout& sameLayout() {
  static const Layout k = parseLayout(
      R"((/,' ==================================================',/,' Element',' ''',A6,''' is the same in old & new heat',/,' =================================================='))");
  return k;
}

// The row layout of the volume-fraction table (.cob rows and the sum error).
const Layout& vfRowLayout() {
  static const Layout k = parseLayout(R"((1X,E10.3,8F10.3))");
  return k;
}

}  // namespace

void checkElement(const CaseStore& store, RunStreams& rs, int i) {
  const ElementSpec& e = store.elements(i);
  auto message = [&](const Layout& k) {
    spread(rs, {Dest::Out, Dest::Dst, Dest::Console}, renderLayout(k, {e.name}));
  };
  int oldNever = 0;
  int newNever = 0;
  if (e.cNew > e.cOld) {
    // Rising composition: the old grade is left through its upper limit, the
    // new grade entered through its lower one.
    if (e.oldMax < e.cOld) {
      message(oldNeverLayout());
      oldNever = 1;
    }
    if (e.oldMin > e.cOld) {
      message(oldNeverLayout());
      oldNever = 1;
    }
    if (e.oldMax >= e.cNew && oldNever == 0) message(oldAlwaysLayout());
    if (e.newMin > e.cNew) {
      message(newNeverLayout());
      newNever = 1;
    }
    if (e.newMax < e.cNew) {
      message(newNeverLayout());
      newNever = 1;
    }
    if (e.newMin <= e.cOld && newNever == 0) message(newAlwaysLayout());
  } else if (e.cNew < e.cOld) {
    // Falling composition: the old grade is left through its lower limit.
    if (e.oldMin > e.cOld) {
      message(oldNeverLayout());
      oldNever = 1;
    }
    if (e.oldMax < e.cOld) {
      message(oldNeverLayout());
      oldNever = 1;
    }
    if (e.oldMin <= e.cNew && oldNever == 0) message(oldAlwaysLayout());
    if (e.newMax < e.cNew) {
      message(newNeverLayout());
      newNever = 1;
    }
    if (e.newMin > e.cNew) {
      message(newNeverLayout());
      newNever = 1;
    }
    if (e.newMax >= e.cOld && newNever == 0) message(newAlwaysLayout());
  } else {
    message(sameLayout());
  }
}

bool readTimeLine(CaseStore& store, RunStreams& rs, TimeList list, int i, char marker,
                  float clockTime, float value) {
  const bool speedList = list == TimeList::Speed;
  float thour = std::trunc(clockTime / 100.0f);
  if (i == 1) {
    if (speedList) {
      store.thour0 = thour;
      store.firstSpeedHour = thour;
    } else {
      // The tundish list continues from the first hour of the speed list.
      store.thour0 = store.firstSpeedHour;
    }
  }
  if (store.thour0 > thour) {
    // The hour went back: a pass of twelve o'clock.
    thour = thour + 12.0f;
    const float change = thour - store.thour0;
    if (change > 1.01f || change < -0.01f) {
      store.thour = thour;
      const std::string msg = freeFormatLine({"Input error: more than 1 hour time change"});
      if (speedList) {
        spread(rs, {Dest::Console, Dest::Dst, Dest::Out}, msg);
        spread(rs, {Dest::Console, Dest::Cob, Dest::Out},
               freeFormatLine({"speed:  thour, thour0= ", thour, store.thour0}));
      } else {
        spread(rs, {Dest::Console, Dest::Dst, Dest::Out},
               msg + freeFormatLine({"tundish:  thour, thour0= ", thour, store.thour0}));
      }
      stopRun(rs);
    }
  }
  store.thour = thour;

  const float minutes = std::fmod(clockTime, 100.0f);
  if (minutes >= 60.0f) {
    spread(rs, {Dest::Console, Dest::Dst, Dest::Out},
           freeFormatLine({"Input error: Minutes must be <60.", minutes}));
    stopRun(rs);
  }
  const float hourSeconds = thour * 3600.0f;
  const float minuteSeconds = minutes * 60.0f;
  const float seconds = hourSeconds + minuteSeconds;
  toConsole(rs, freeFormatLine({"hour,min,sec", thour, minutes, seconds}));

  TimeCurve& curve = speedList ? store.speed : store.tundVolume;
  curve(i, 1) = seconds;
  curve(i, 2) = speedList ? value / 60.0f : value;

  store.thour0 = thour;
  if (marker == '*') {
    curve.count = speedList ? i + 1 : i;
    return true;
  }
  if (marker != '>') {
    spread(rs, {Dest::Console, Dest::Dst, Dest::Out},
           freeFormatLine({"Input error: Expecting data line to begin with >"}));
    stopRun(rs);
  }
  return false;
}

void checkStrandCount(const CaseStore& store, RunStreams& rs) {
  if (store.nstrand <= 0) {
    spread(rs, {Dest::Console, Dest::Dst, Dest::Out},
           freeFormatLine({"Input error: no more than 1 strand",
                           "can be stopped!, rnstrand= ", store.rnstrand}));
    stopRun(rs);
  }
}

namespace {

// Sum check of volume-fraction row i; the messages go to the console only.
void checkFractionSum(CaseStore& s, RunStreams& rs, int i) {
  const float m1 = s.vf(i, s.posM1), m2 = s.vf(i, s.posM2);
  const float p1 = s.vf(i, s.posP1), p2 = s.vf(i, s.posP2);
  const float d1 = s.vf(i, s.posD1), d2 = s.vf(i, s.posD2);
  float sum = p1;
  sum = sum + d1;
  sum = sum + d2;
  sum = sum + m2;
  sum = sum + p2;
  sum = sum + m1;
  if (sum > 1.01f || sum < 0.99f) {
    static const Layout kHead = parseLayout(
        R"((/,' time (sec)   vf_m1     vf_m2     vf_p1     vf_p2     ','vf_d1     vf_d2'))");
    static const Layout kError = parseLayout(
        R"((/,' ===================================================',/,' ERROR: the sum of all volume fractions =',F8.2,/,' It must be 1! Please check the input file.',/,' ===================================================',/))");
    toConsole(rs, renderLayout(kHead, {}));
    toConsole(rs, renderLayout(vfRowLayout(), {s.vf(i, 0), m1, m2, p1, p2, d1, d2}));
    toConsole(rs, renderLayout(kError, {sum}));
    stopRun(rs);
  }
}

}  // namespace

void buildVolumeFractions(CaseStore& s, RunStreams& rs) {
  if (s.vfRowCount >= 0) {
    for (int i = 1; i <= s.vfRowCount; ++i) {
      s.vf(i, 0) = s.vf(i, 0) * 60.0f;
      checkFractionSum(s, rs, i);
    }
    return;
  }
  // Derived table: the second compartment of each kind keeps its absolute
  // volume as the tundish content changes; the first takes up the difference,
  // so each pair keeps its ladle-open sum.
  s.vfRowCount = s.tundVolume.count;
  const float v1 = s.tundVolume(1, 2);
  for (int i = 1; i <= s.vfRowCount; ++i) {
    const float vi = s.tundVolume(i, 2) + 1e-20f;
    s.vf(i, 0) = s.tundVolume(i, 1) - s.ladleOpenTime;
    s.vf(i, s.posM2) = s.vf(1, s.posM2) * v1 / vi;
    s.vf(i, s.posM1) = s.vf(1, s.posM1) + s.vf(1, s.posM2) - s.vf(i, s.posM2);
    s.vf(i, s.posP2) = s.vf(1, s.posP2) * v1 / vi;
    s.vf(i, s.posP1) = s.vf(1, s.posP1) + s.vf(1, s.posP2) - s.vf(i, s.posP2);
    s.vf(i, s.posD2) = s.vf(1, s.posD2) * v1 / vi;
    s.vf(i, s.posD1) = s.vf(1, s.posD2) + s.vf(1, s.posD1) - s.vf(i, s.posD2);
    spread(rs, {Dest::Cob},
           renderLayout(vfRowLayout(),
                        {s.vf(i, 0), s.vf(i, s.posM1), s.vf(i, s.posM2), s.vf(i, s.posP1),
                         s.vf(i, s.posP2), s.vf(i, s.posD1), s.vf(i, s.posD2)}));
    checkFractionSum(s, rs, i);
  }
}

void checkSolidificationLaw(const CaseStore& s, RunStreams& rs) {
  float product = s.akshll * s.expn1;
  product = product * s.expn2;
  product = product * s.fracsh;
  if (product == 0.0f) {
    toConsole(rs, freeFormatLine({"ERROR: akshll,expn1,expn2,fracsh cannot = 0!! ", s.akshll,
                                  s.expn1, s.expn2, s.fracsh}));
    stopRun(rs);
  }
}

void setHeatBoundary(CaseStore& s, RunStreams& rs) {
  const float h = s.heatBoundaryOption;
  if (h == -1.0f) {
    s.tperm = s.rho / 1000.0f * s.sectionDim2 * s.sectionDim1;
    s.heatb = s.tundVolume(1, 2) / (s.tperm * s.rnstrand);
  } else {
    s.heatb = h;
  }
  if (s.heatb == 0.0f) {
    toConsole(rs, freeFormatLine({"Output distances are relative to", " meniscus at ladle open"}));
  } else {
    toConsole(rs, freeFormatLine({"Output distances are relative to heat boundary"}));
    toConsole(rs, freeFormatLine({s.heatb, " m offset above meniscus at ladle open"}));
  }
}

void setUpSpeedCurve(CaseStore& s, RunStreams& rs) {
  TimeCurve& sp = s.speed;
  const int lines = sp.count - 1;  // speed lines read

  s.vcmax = 0.0f;
  s.vcmin = 1e10f;
  for (int i = 1; i <= lines; ++i) {
    if (sp(i, 2) > s.vcmax) s.vcmax = sp(i, 2);
    if (sp(i, 2) < s.vcmin) s.vcmin = sp(i, 2);
  }
  s.vLast = sp(lines, 2);
  s.speedVaries = (0.1f * s.vLast >= std::fabs(s.vcmin - s.vLast)) ? 0 : 1;

  if (s.vLast < 0.000333f || s.vLast > 0.0417f) {
    spread(rs, {Dest::Console, Dest::Dst, Dest::Out},
           freeFormatLine({"Input error: casting speed exceeds range of model scope"}) +
               freeFormatLine({"please restrict casting speed between 0.02 to 2.5 m/min"}));
  }
  const float lastContent = s.tundVolume(s.tundVolume.count, 2);
  if (lastContent > 80.0f || lastContent < 2.0f) {
    spread(rs, {Dest::Console, Dest::Dst, Dest::Out},
           freeFormatLine({"Input error: tundish volume exceeds range of model scope"}) +
               freeFormatLine({"please restrict tundish volume between 2 to 80 tonnes"}));
  }

  // The first segment of the speed lines that holds the ladle-open time.
  const float open = s.ladleOpenTime;
  s.ladleOpenPoint = 0;
  float openSpeed = 0.0f;
  for (int i = 1; i <= sp.count - 2; ++i) {
    if (sp(i, 1) <= open && open <= sp(i + 1, 1)) {
      s.ladleOpenPoint = i + 1;
      openSpeed = interpolateLinear(open, sp(i, 1), sp(i + 1, 1), sp(i, 2), sp(i + 1, 2));
      break;
    }
  }
  if (s.ladleOpenPoint == 0) {
    toConsole(rs, freeFormatLine({"Input Error: casting speed time data does not",
                                  " bracket ladle open time"}));
    toConsole(rs, freeFormatLine({"first time for speed data: ", sp(1, 1), " s"}));
    toConsole(rs, freeFormatLine({"last time for speed data: ", sp(lines, 1), " s"}));
    toConsole(rs, freeFormatLine({"ladle open time= ", open, " s"}));
    stopRun(rs);
  }

  // Insert the ladle-open row and shift every time to ladle open.
  for (int j = sp.count; j >= 1; --j) {
    if (j > s.ladleOpenPoint) {
      sp(j, 1) = sp(j - 1, 1) - open;
      sp(j, 2) = sp(j - 1, 2);
    } else if (j == s.ladleOpenPoint) {
      sp(j, 1) = 0.0f;
      sp(j, 2) = openSpeed;
    } else {
      sp(j, 1) = sp(j, 1) - open;
    }
  }
}

void setUpTundishCurve(CaseStore& s) {
  TimeCurve& tv = s.tundVolume;
  for (int i = 1; i <= tv.count; ++i) tv(i, 1) = tv(i, 1) - s.ladleOpenTime;
  if (tv.count != 0) {
    s.lastContentTonnes = tv(tv.count, 2);
    const float density = s.rho + 1e-20f;
    for (int i = 1; i <= tv.count; ++i) tv(i, 2) = tv(i, 2) * 1000.0f / density;
  }
}

void echoCurves(const CaseStore& s, RunStreams& rs) {
  std::string text = freeFormatLine({"time (sec)   casting speed (m/sec)"});
  for (int i = 1; i <= s.speed.count; ++i) text += freeFormatLine({s.speed(i, 1), s.speed(i, 2)});
  text += freeFormatLine({"time (sec)    tundish volume (m3)"});
  for (int i = 1; i <= s.tundVolume.count; ++i) {
    text += freeFormatLine({s.tundVolume(i, 1), s.tundVolume(i, 2)});
  }
  toConsole(rs, text);
}

}  // namespace korva
