// The case deck: layout, item by item, of the .inp file and its optional
// second data file (the model section).
//
// Every item is one free-format read statement: it starts on a new line,
// takes its values and discards the rest of its last line.
//   1  6 lines skipped (title, comments)
//   2  element lines, at most 20: marker name cOld oldMin oldMax cNew newMin
//      newMax; marker "*" on the last one
//   3  3 lines skipped
//   4  casting-speed lines, at most 20: marker, clock time hhmm.m, m/min
//   5  3 lines skipped
//   6  tundish-content lines, at most 20: marker, clock time, tonnes
//   7  1 skipped          8  nstrand
//   9  1 skipped         10  sectionDim1        11  sectionDim2
//  12  1 skipped         13  second data file name ("no": model section here)
//  14  1 skipped
// Model section (in the deck after item 14, or from the data file's first
// line):
//  15  16 skipped        16  tundishMode        17  1 skipped
//  18  ibox              19  initialFillLength  20  1 skipped
//  21  criterionChoice   22  12 skipped         23  tendbm
//  24  six lines: posM1 posM2 posP1 posP2 posD1 posD2
//  25  2 skipped         26  vfRowCount         27  4 skipped
//  28  volume-fraction rows: time (min) m1 m2 p1 p2 d1 d2; vfRowCount rows,
//      or exactly one (the ladle-open fractions) when vfRowCount < 0
//  29  4 skipped         30  boxLen1            31  boxLen2
//  32  akshll            33  expn1              34  expn2
//  35  fracsh            36  domainLeadLength   37  1 skipped
//  38  domainLength      39  3 skipped          40  baseDispersion
//  41  rho               42  2 skipped          43  heat-boundary option
// Nothing after item 43 is read.
#pragma once

#include "run/deck_edit.h"
#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// Reads the whole deck (rs.deck open at its first line) and, where the deck
// names one, the second data file (opened from rs.folder into rs.dataFile;
// exactly "no" keeps the model section in the deck), with the element echo and checks, the time
// lines, the strand count, the volume fractions, the solidification-law check
// and the heat boundary at their points. Returns only when everything was
// read and accepted; every fatal input error stops the run inside it: a read
// error (with the reader's message naming file, line and text), a list
// without its "*" line within 20 lines, a missing data file, a criterion
// choice outside 1 to 5, positions that are not 1 to 6 each once, more than
// 100 volume-fraction rows, the checks of the time curves, and the physical
// ranges and time order of deck_ranges.h, each value checked right after it
// is read. Both files refuse a decimal comma that shifts the values
// (TextSource::refuseDecimalComma).
// With an edit, each value it sets replaces the deck's as soon as that is
// read, before its checks (see deck_edit.h); openContent with a first
// content of 0 is an input error.
void readCaseDeck(CaseStore& store, RunStreams& rs, const DeckEdit* edit = nullptr);

}  // namespace korva
