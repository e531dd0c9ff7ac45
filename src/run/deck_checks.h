// Conversions and checks made while the deck is read: element rows, clock
// times of the speed and tundish-content lines, the strand count, the
// volume-fraction table and the solidification law.
//
// Clock times in the deck are hour x 100 + minutes (935 is 9 h 35 min, 1250.5
// is 12 h 50.5 min). An hour lower than the previous line's is a pass of
// twelve o'clock (the hour plus 12) or of midnight (plus 24), whichever
// brings it back to the previous hour or just past it; the hour may then
// stay or advance by one, never more.
// Every function here either returns normally (warnings included) or ends
// the run through stopWith.
#pragma once

#include <span>

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// Element messages for element row i, right after its echo (warnings): to
// .out, .dst and the console, in that order, one message per test that holds.
void checkElement(const CaseStore& store, RunStreams& rs, int i);

// Which list a time line belongs to.
enum class TimeList { Speed, Tundish };

// Converts and checks time line i of a list (marker, clock time, value) into
// speed (m/s) or tundVolume (tonnes), times in clock seconds; keeps thour,
// thour0 and, for the first speed line, firstSpeedHour. Returns true when the
// marker was "*" (the list ends with this line; speed.count becomes i + 1,
// tundVolume.count i). Fatal: an hour change of more than one, minutes of 60
// or more, a marker other than ">" or "*". Requires 1 <= i <= 20.
bool readTimeLine(CaseStore& store, RunStreams& rs, TimeList list, int i, char marker,
                  float clockTime, float value);

// The strand-count check after nstrand is read (rnstrand set): fatal when
// nstrand <= 0.
void checkStrandCount(const CaseStore& store, RunStreams& rs);

// Volume-fraction table once its rows are read. Requires each row's fractions
// stored at their position columns and, for vfRowCount >= 0, the rows' times
// in minutes in column 0. vfRowCount >= 0: times to seconds, sum check of
// every row. vfRowCount < 0: row 1 holds the ladle-open fractions; vfRowCount
// becomes tundVolumeCount and one row per tundish-content point is derived
// (tundVolume still in clock seconds and tonnes), each written to .cob and
// checked. A row whose sum lies outside 0.99 .. 1.01 ends the run.
// `at` tells where the rows were read, for the line that follows a sum
// message: the source and the line of each row (one line for a derived
// table); without a source the messages stop at their first line, the
// sum message itself.
struct FractionRowLines {
  const TextSource* src = nullptr;
  std::span<const int> line;
  bool ladleOpenRow = false;  // the one row of a derived table
};
void buildVolumeFractions(CaseStore& store, RunStreams& rs, const FractionRowLines& at = {});

// The solidification-law check after fracsh is read: fatal when
// akshll x expn1 x expn2 x fracsh is 0. With `at` (the source, at the fracsh
// line) a line naming it follows the message, on the console too.
void checkSolidificationLaw(const CaseStore& store, RunStreams& rs,
                            const TextSource* at = nullptr);

}  // namespace korva
