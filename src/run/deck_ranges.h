// Physical ranges and order of the deck's values, checked as each value is
// read, before any stage computes. These refuse what no caster can have and
// what the models would turn into a plainly wrong answer (a shifted row, a
// NaN, a product that never leaves the domain); the scope warnings of the
// curve set-up stay as they are for values inside these ranges.
//
// A refusal is an input error (console, .dst, .out; then the stop) naming the
// file and line, the quantity, the range accepted and the value read:
//   "Input error: slb1.inp line 32: the first section dimension must be
//    above 0 and at most 5 m (the section is written in m: 0.23 for 230 mm);
//    read 230"
#pragma once

#include <string>
#include <string_view>

#include "run/deck_checks.h"
#include "run/deck_quantities.h"
#include "store/case_store.h"
#include "store/run_streams.h"
#include "textio/reader.h"

namespace korva {

// What a deck accepts on its casting-speed and tundish-content lines (m/min,
// t), which a plant's log is held to before it becomes such lines.
inline constexpr Accepted kCastingSpeedRange{0.0f, false, 20.0f};
inline constexpr Accepted kTundishContentRange = kPositive;
// The most lines a list of the deck (elements, speeds, contents) may hold.
inline constexpr int kMaxListLines = 20;

// Refuses `value` outside `range`, pointing at the last line taken from `at`.
// `unit` follows the bounds ("m"); `hint` goes in brackets after them.
void checkRange(RunStreams& rs, const TextSource& at, std::string_view quantity, float value,
                Accepted range, std::string_view unit = {}, std::string_view hint = {});

// The same for a quantity of the deck edit's table, by its words, range,
// unit and hint; a quantity without a range passes.
void checkRange(RunStreams& rs, const TextSource& at, const DeckQuantity& q, float value);

// Element row i, right after its echo: compositions below 0 and a grade
// minimum above its maximum are refused (the limits themselves may be any
// number: a negative minimum stands for no lower limit).
void checkElementRanges(const CaseStore& store, RunStreams& rs, const TextSource& at, int i);

// Time line i of a list, once readTimeLine has converted it: the clock time
// not negative; the casting
// speed within 0 to 20 m/min and, on the last line ("*"), above 0; a tundish
// content above 0 t; the time not before the line above it (clock seconds,
// after the pass of twelve o'clock or midnight). `clockTime` and
// `previousClock` are the times as typed.
void checkTimeLineRanges(const CaseStore& store, RunStreams& rs, const TextSource& at,
                         TimeList list, int i, char marker, float clockTime, float value,
                         float previousClock);

// The fractions of volume-fraction row i as the deck writes them, at their
// position columns: each within 0 to 1; the row's time (minutes) not before
// the row above it; and, when the tundish model runs (tundishMode below 0),
// both mixed volumes above 0. `ladleOpenRow` names the single row of a
// derived table.
void checkFractionRowRanges(const CaseStore& store, RunStreams& rs, const TextSource& at, int i,
                            bool ladleOpenRow);

// Once the evaluated length is read: the length evaluated before ladle open
// must be shorter than the whole evaluated length.
void checkLeadWithinDomain(const CaseStore& store, RunStreams& rs, const TextSource& at);

// A value as a user reads it: the shortest text that reads back as the same
// float ("0.18", "230", "1e+30").
std::string shownValue(float v);

}  // namespace korva
