// Free-format output: a write without a layout string.
//
// A line starts with one blank and holds its values in order, with no further
// separator: a text unchanged, an integer right-justified in 11 columns, a
// real right-justified in 15 columns. A real of magnitude at least 1 and below
// 1e7 is written in fixed point with 6 digits after the point, showing at most
// 7 significant digits (later digit places are zeros: 12.5 gives
// "      12.500000"); any other real is written as d.ddddddE+xx
// ("   5.000000E-01" for 0.5). Lines are never broken.
#pragma once

#include <initializer_list>
#include <ostream>
#include <span>
#include <string>

#include "textio/value.h"

namespace korva {

// The 15 columns of one real.
std::string freeFormatReal(float x);
// The 11 columns of one integer.
std::string freeFormatInt(int x);

// One free-format line, ending in '\n'. No values give a line with the
// single leading blank.
std::string freeFormatLine(std::span<const Value> values);
std::string freeFormatLine(std::initializer_list<Value> values);

void writeFree(std::ostream& out, std::initializer_list<Value> values = {});

}  // namespace korva
