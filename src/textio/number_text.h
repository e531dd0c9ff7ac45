// Numbers as text for the pages, reports, messages and tables written
// outside a run's own files and console (those keep their layout strings,
// textio/layout.h).
//
// Two kinds of text, one rule each:
// - For a reader (fixedText, significantText): a value that shows as zero
//   shows without a sign ("0.00", never "-0.00"); a non-number (NaN or an
//   infinity) shows as "-", as a table shows a value it does not have.
// - For a program (shortestText): the shortest decimal that reads back to
//   the same value, the sign of a zero included ("-0"), so that a file
//   read back gives the numbers written; a non-number is "nan", "inf" or
//   "-inf", which the number rule (number_parse.h) refuses when read.
#pragma once

#include <string>

namespace korva {

// `decimals` digits after the point, rounded to nearest ("%.*f").
std::string fixedText(double v, int decimals);

// `digits` significant digits without trailing zeros, in scientific form
// when very large or small ("%.*g").
std::string significantText(double v, int digits = 6);

// The shortest decimal that reads back to v in its own precision: "0.23" for
// 0.23f (not 0.230000004), "1.1" for the double 1.1.
std::string shortestText(float v);
std::string shortestText(double v);

// A value as varied in single precision: the shortest decimal that reads
// back, as a float, to the float nearest v (1.1 for the grid's
// 1.1000000000000001). A value beyond the range of a float keeps its own
// shortest double.
std::string shortestAsFloat(double v);

// Text padded with blanks on the left to `width` characters, for a column
// of a text report ("%14s").
std::string padLeft(std::string text, std::size_t width);
// Padded on the right ("%-18s").
std::string padRight(std::string text, std::size_t width);

}  // namespace korva
