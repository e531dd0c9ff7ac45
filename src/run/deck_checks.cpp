/*
 * Checks deck values just after they are read and converts the time lines and volume fractions to
 * the units the run uses. Element findings are warnings, while a failed check of a time line, the
 * strand count, a fraction sum or the shell values ends the run. Time lines share the hour carried
 * in the case store, so they must come in list order, the speed list before the tundish list. A
 * fraction table derived from one ladle-open row also needs the finished tundish list, the
 * ladle-open time and the column positions.
 */
#include "run/deck_checks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "run/deck_ranges.h"
#include "textio/layout.h"

namespace korva {

namespace {

// Element messages, each with the element name as its A6 value.
const Layout& oldNeverLayout() {
  // The layout is parsed on the first call and kept for the rest of the run, so the returned
  // reference stays valid. The layout functions below work the same way.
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

// Compares each heat with its own grade range, then asks whether the mix ever crosses the limit
// that ends the old grade or begins the new one. The direction of the composition change decides
// which limit that is. A "never" finding suppresses the "always" finding for the same heat.
void checkElement(const CaseStore& store, RunStreams& rs, int i) {
  const ElementSpec& e = store.elements(i);
  auto message = [&](const Layout& k, MessageCode code) {
    warnRecord(rs, code, {Dest::Out, Dest::Dst, Dest::Console}, k, {e.name}, rs.deck.where());
  };
  int oldNever = 0;
  int newNever = 0;
  if (e.cNew > e.cOld) {
    // Rising composition: the old grade is left through its upper limit, the
    // new grade entered through its lower one.
    if (e.oldMax < e.cOld) {
      message(oldNeverLayout(), MessageCode::ElementNeverInSpec);
      oldNever = 1;
    }
    if (e.oldMin > e.cOld) {
      message(oldNeverLayout(), MessageCode::ElementNeverInSpec);
      oldNever = 1;
    }
    // With the composition rising from 0.10 to 0.20, an old maximum of 0.25 is not crossed even by
    // pure new heat. The flag keeps this from being said of an old heat that is outside its range
    // to begin with.
    if (e.oldMax >= e.cNew && oldNever == 0)
      message(oldAlwaysLayout(), MessageCode::ElementAlwaysInSpec);
    if (e.newMin > e.cNew) {
      message(newNeverLayout(), MessageCode::ElementNeverInSpec);
      newNever = 1;
    }
    if (e.newMax < e.cNew) {
      message(newNeverLayout(), MessageCode::ElementNeverInSpec);
      newNever = 1;
    }
    // A new minimum at or below cOld is already met by pure old heat, so no mixture on the way up
    // falls short of it.
    if (e.newMin <= e.cOld && newNever == 0)
      message(newAlwaysLayout(), MessageCode::ElementAlwaysInSpec);
  } else if (e.cNew < e.cOld) {
    // Falling composition: the old grade is left through its lower limit.
    if (e.oldMin > e.cOld) {
      message(oldNeverLayout(), MessageCode::ElementNeverInSpec);
      oldNever = 1;
    }
    if (e.oldMax < e.cOld) {
      message(oldNeverLayout(), MessageCode::ElementNeverInSpec);
      oldNever = 1;
    }
    if (e.oldMin <= e.cNew && oldNever == 0)
      message(oldAlwaysLayout(), MessageCode::ElementAlwaysInSpec);
    if (e.newMax < e.cNew) {
      message(newNeverLayout(), MessageCode::ElementNeverInSpec);
      newNever = 1;
    }
    if (e.newMin > e.cNew) {
      message(newNeverLayout(), MessageCode::ElementNeverInSpec);
      newNever = 1;
    }
    // The mirror case: falling from 0.20 to 0.10, a new maximum of 0.20 or more already admits the
    // old heat. Equality counts as in spec.
    if (e.newMax >= e.cOld && newNever == 0)
      message(newAlwaysLayout(), MessageCode::ElementAlwaysInSpec);
  } else {
    // With equal compositions there is no transition to judge, so neither grade range is compared
    // here.
    message(sameLayout(), MessageCode::SameInBothHeats);
  }
}

namespace {

// The line that follows a refusal of time line i in the words above: the
// deck line, the quantity and what was read. The time lists are always in
// the deck.
void stopAtTimeLine(RunStreams& rs, bool speedList, int i, std::string_view quantity,
                    const std::string& rest) {
  std::string m = "Input error: " + rs.deck.where() + ": ";
  m += quantity;
  m += (speedList ? " of casting-speed line " : " of tundish-content line ") + std::to_string(i);
  inputError(rs, m + rest);
}

}  // namespace

// Converts one list line and stores it in row i of its curve; true means the '*' line was reached
// and the count is set. Each line takes its hour reference from the one before, so calls must run
// from 1 upwards without a gap. Clock time 1430.5 splits into hour 14 and minutes 30.5, which
// gives 52230 seconds.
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
  // The hour is read with the smallest multiple of twelve hours that keeps it
  // from going back: none for a forward step (never checked), twelve for a
  // pass of twelve o'clock, twenty-four for a pass of midnight (23:58 to
  // 00:10 reads 00:10 as hour 24). After a pass the hour may only stay or
  // advance by one.
  const double behind = static_cast<double>(store.thour0) - 0.01 - thour;
  // From hour 23 to clock hour 0, behind is 22.99, k becomes 2 and the hour reads 24, a change of
  // 1. From 11 to 1, k is 1 and the hour reads 13, a change of 2, which is refused. An unchanged
  // hour gives -0.01 and skips the block. The cap on k matters only for an hour more than twelve
  // million behind; the change then stays negative and is refused.
  if (behind > 0.0) {
    const double k = std::min(std::ceil(behind / 12.0), 1e6);
    thour = thour + static_cast<float>(12.0 * k);
    const float change = thour - store.thour0;
    if (change > 1.01f || change < -0.01f) {
      store.thour = thour;
      writeLine(rs, {Dest::Console, Dest::Dst, Dest::Out},
                {"Input error: more than 1 hour time change"});
      if (speedList) {
        writeLine(rs, {Dest::Console, Dest::Cob, Dest::Out},
                  {"speed:  thour, thour0= ", thour, store.thour0});
      } else {
        writeLine(rs, {Dest::Console, Dest::Dst, Dest::Out},
                  {"tundish:  thour, thour0= ", thour, store.thour0});
      }
      stopAtTimeLine(rs, speedList, i, "the hour of the clock time",
                     " moves on by more than one from the line before, after its pass of noon "
                     "or midnight; read " +
                         shownValue(clockTime));
    }
  }
  store.thour = thour;

  // The remainder keeps decimal minutes. A clock time of 1260 leaves 60 and is refused instead of
  // passing as 13:00.
  const float minutes = std::fmod(clockTime, 100.0f);
  if (minutes >= 60.0f) {
    writeLine(rs, {Dest::Console, Dest::Dst, Dest::Out},
              {"Input error: Minutes must be <60.", minutes});
    stopAtTimeLine(rs, speedList, i, "the minutes of the clock time",
                   " must be below 60; read " + shownValue(clockTime));
  }
  const float hourSeconds = thour * 3600.0f;
  const float minuteSeconds = minutes * 60.0f;
  const float seconds = hourSeconds + minuteSeconds;
  writeLine(rs, {Dest::Console}, {"hour,min,sec", thour, minutes, seconds});

  TimeCurve& curve = speedList ? store.speed : store.tundVolume;
  curve(i, 1) = seconds;
  // Speeds change from m/min to m/s here, so 1.2 is stored as 0.02. Contents stay in tonnes until
  // the tundish curve is set up.
  curve(i, 2) = speedList ? value / 60.0f : value;
  if (speedList) store.speedAsRead(i) = value;  // for the result as read, unconverted

  // The carried hour, not the clock hour, becomes the next reference, so times keep rising past
  // midnight: after hour 24, a clock hour of 1 reads as 25.
  store.thour0 = thour;
  if (marker == '*') {
    // The speed count is one more than the lines read, which leaves a row for the ladle-open point
    // inserted later. Five speed lines give 6, five tundish lines give 5.
    curve.count = speedList ? i + 1 : i;
    return true;
  }
  if (marker != '>') {
    writeLine(rs, {Dest::Console, Dest::Dst, Dest::Out},
              {"Input error: Expecting data line to begin with >"});
    stopAtTimeLine(rs, speedList, i, "the marker",
                   " must be '>' (more lines follow) or '*' (the last line); read '" +
                       std::string(1, marker) + "'");
  }
  return false;
}

// The limit comes from the deck quantity's own range, so test and message stay in step. The caller
// must have set rnstrand from nstrand already, because the first message prints it.
void checkStrandCount(const CaseStore& store, RunStreams& rs) {
  constexpr const DeckQuantity& kStrands = deckQuantity("nstrand");
  if (!accepts(*kStrands.range, static_cast<float>(store.nstrand))) {
    writeLine(rs, {Dest::Console, Dest::Dst, Dest::Out},
              {"Input error: no more than 1 strand", "can be stopped!, rnstrand= ", store.rnstrand});
    inputError(rs, "Input error: " + rs.deck.where() + ": " + std::string(kStrands.words) +
                       " must be " + shownValue(kStrands.range->lo) + " or more; read " +
                       std::to_string(store.nstrand));
  }
}

namespace {

// Sum check of volume-fraction row i; the messages go to the console only.
void checkFractionSum(CaseStore& s, RunStreams& rs, int i, const FractionRowLines& at) {
  const float m1 = s.vf(i, s.posM1), m2 = s.vf(i, s.posM2);
  const float p1 = s.vf(i, s.posP1), p2 = s.vf(i, s.posP2);
  const float d1 = s.vf(i, s.posD1), d2 = s.vf(i, s.posD2);
  // Single-precision sums depend on the order of the terms, so reordering them can change the last
  // digits and tip a borderline row.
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
    writeRecord(rs, {Dest::Console}, kHead);
    writeRecord(rs, {Dest::Console}, vfRowLayout(), {s.vf(i, 0), m1, m2, p1, p2, d1, d2});
    // Without a source there is no line to name, so the run ends on the plain message. With one,
    // that message is only written and the run ends below with the line and row.
    if (at.src == nullptr) stopWith(rs, {Dest::Console}, kError, {sum});
    writeRecord(rs, {Dest::Console}, kError, {sum});
    // Derived rows all come from the single ladle-open line, hence entry 0, while listed row 3
    // uses entry 2. A row with no recorded line falls back to the source's current line.
    const std::size_t row = at.ladleOpenRow ? 0 : static_cast<std::size_t>(i - 1);
    const int line = row < at.line.size() ? at.line[row] : at.src->lineNo;
    std::string m = "Input error: " + at.src->where(line) + ": the volume fractions ";
    if (!at.ladleOpenRow) {
      m += "of volume-fraction row " + std::to_string(i);
    } else if (i == 1) {
      m += "of the ladle-open volume-fraction row";
    } else {
      m += "derived for tundish-content line " + std::to_string(i) + " from the ladle-open row";
    }
    m += " sum to " + shownValue(sum) + "; they must sum to 1 within 0.01";
    stopWith(rs, {Dest::Console}, {m});
  }
}

}  // namespace

// Leaves the table with times in seconds and vfRowCount as the true number of rows. Call it once
// per table read: a second call would take even a derived table as listed rows and multiply its
// times by 60 again.
void buildVolumeFractions(CaseStore& s, RunStreams& rs, const FractionRowLines& at) {
  if (s.vfRowCount >= 0) {
    for (int i = 1; i <= s.vfRowCount; ++i) {
      s.vf(i, 0) = s.vf(i, 0) * 60.0f;
      checkFractionSum(s, rs, i, at);
    }
    return;
  }
  // Derived table: the second compartment of each kind keeps its absolute
  // volume as the tundish content changes; the first takes up the difference,
  // so each pair keeps its ladle-open sum.
  s.vfRowCount = s.tundVolume.count;
  const float v1 = s.tundVolume(1, 2);
  for (int i = 1; i <= s.vfRowCount; ++i) {
    // The tiny addend keeps the divisor from being zero for an empty tundish and vanishes in
    // rounding at ordinary contents.
    const float vi = s.tundVolume(i, 2) + 1e-20f;
    // Both times are already in seconds, so the factor 60 of the listed rows does not apply. The
    // first row falls at 0 when its time is the ladle-open time.
    s.vf(i, 0) = s.tundVolume(i, 1) - s.ladleOpenTime;
    // With 40 t at ladle open, m2 0.2 and m1 0.3, a content of 20 t gives m2 0.4 and then m1 0.1.
    // The second fraction must be set first because the first is the remainder. Row 1 is both
    // source and target: with a non-zero content, vi equals v1 there, so it keeps its values to
    // within rounding for the rows after it.
    s.vf(i, s.posM2) = s.vf(1, s.posM2) * v1 / vi;
    s.vf(i, s.posM1) = s.vf(1, s.posM1) + s.vf(1, s.posM2) - s.vf(i, s.posM2);
    s.vf(i, s.posP2) = s.vf(1, s.posP2) * v1 / vi;
    s.vf(i, s.posP1) = s.vf(1, s.posP1) + s.vf(1, s.posP2) - s.vf(i, s.posP2);
    s.vf(i, s.posD2) = s.vf(1, s.posD2) * v1 / vi;
    s.vf(i, s.posD1) = s.vf(1, s.posD2) + s.vf(1, s.posD1) - s.vf(i, s.posD2);
    // Written before the sum check, so a row that is then refused has already been sent to .cob.
    writeRecord(rs, {Dest::Cob}, vfRowLayout(),
                {s.vf(i, 0), s.vf(i, s.posM1), s.vf(i, s.posM2), s.vf(i, s.posP1), s.vf(i, s.posP2),
                 s.vf(i, s.posD1), s.vf(i, s.posD2)});
    checkFractionSum(s, rs, i, at);
  }
}

// Multiplies the four shell values so that one test finds a zero in any of them; signs are not
// judged here.
void checkSolidificationLaw(const CaseStore& s, RunStreams& rs, const TextSource* at) {
  float product = s.akshll * s.expn1;
  product = product * s.expn2;
  product = product * s.fracsh;
  if (product == 0.0f) {
    if (at == nullptr) {
      stopWith(rs, {Dest::Console},
               {"ERROR: akshll,expn1,expn2,fracsh cannot = 0!! ", s.akshll, s.expn1, s.expn2,
                s.fracsh});
    }
    writeLine(
        rs, {Dest::Console},
        {"ERROR: akshll,expn1,expn2,fracsh cannot = 0!! ", s.akshll, s.expn1, s.expn2, s.fracsh});
    // The message counts back from the current line, so with a source this check must directly
    // follow the reading of fracsh, the last of the four.
    stopWith(rs, {Dest::Console},
             {"Input error: " + at->where() +
              ": none of the shell values akshll, expn1, expn2 and fracsh (the four lines up to "
              "this one) may be 0; read " +
              shownValue(s.akshll) + " " + shownValue(s.expn1) + " " + shownValue(s.expn2) + " " +
              shownValue(s.fracsh)});
  }
}

}  // namespace korva
