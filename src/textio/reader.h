// The free-format record reader: read statements over a text stream.
//
// A read statement starts at the beginning of a new line and consumes lines
// until each of its targets is filled; the rest of the last line it touched
// is discarded, so text after the values is commentary. A statement without
// targets skips exactly one line. Within a line, values are separated by a
// comma, by blanks, or by a comma with blanks around it; the end of a line
// separates like a blank. A text is either delimited by apostrophes or
// double quotes (a doubled delimiter stands for one; it may run on to the
// next line, and must be followed by a blank, comma, slash or line end) or
// undelimited, ending at the first blank, comma or slash; it is
// stored left-justified, cut or padded with blanks to its field. r*v stands
// for r copies of v and r* for r null values. A null value (two successive
// commas, even with blanks or line ends between them, or a comma before the
// statement's first value) leaves its target unchanged. A slash ends the statement and leaves the
// remaining targets unchanged.
//
// Numbers: integers are an optional sign and digits; reals an optional sign,
// digits with an optional point, and an optional exponent introduced by E or
// D ("12", "-3", "1.5", ".5", "5.", "1e3", "1.5E+03", "2.0d0"). Anything else
// where a number is expected, including "NaN", "Inf" and values beyond the
// range of a real or an integer, is an error (a real too small for the range
// rounds towards zero). So is the end of the file inside a statement, and a
// line longer than kMaxLineLength characters (its line end aside): such a line
// is not read further than the bound, so a source without line ends cannot
// take more memory than that.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <istream>
#include <string>

#include "textio/fixed_text.h"

namespace korva {

// The longest line a source may hold, line end aside: 64 KiB.
constexpr std::size_t kMaxLineLength = 64 * 1024;

// A text stream being read, with its name for messages and the number of the
// last line taken from it (0 before the first).
struct TextSource {
  std::istream* in = nullptr;
  std::string name;
  int lineNo = 0;
  // Set when the last line asked for was longer than kMaxLineLength.
  bool lineTooLong = false;

  // "NAME line N": where a message about line N of this source points; by
  // default the last line taken.
  std::string where(int line) const { return name + " line " + std::to_string(line); }
  std::string where() const { return where(lineNo); }
};

// One target of a read statement.
struct ReadTarget {
  enum Kind { Int, Real, Text, WholeText };
  Kind kind;
  int* i = nullptr;
  float* r = nullptr;
  char* text = nullptr;  // a field of textLen characters
  int textLen = 0;
  std::string* whole = nullptr;  // a text kept as it was typed, of any length

  ReadTarget(int& v) : kind(Int), i(&v) {}
  ReadTarget(float& v) : kind(Real), r(&v) {}
  template <int N>
  ReadTarget(FixedText<N>& v) : kind(Text), text(v.data()), textLen(N) {}
  ReadTarget(char& v) : kind(Text), text(&v), textLen(1) {}
  ReadTarget(std::string& v) : kind(WholeText), whole(&v) {}
};

// Runs one read statement. Returns true when every target was filled, left
// unchanged by a null value or cut short by a slash. On an error returns
// false with *err set to a message naming the source, the line and the
// offending text, for example
//   "Error: sl2s.inp line 70: expected a number, found 'abc'"
//   "Error: sl2s.inp line 71: end of file inside a read statement"
// Targets filled before the error keep their new values.
bool readStatement(TextSource& src, std::initializer_list<ReadTarget> targets, std::string* err);

// Takes the next line as it stands, without its line end. Returns false at
// the end of the stream, and for a line longer than kMaxLineLength (with
// src.lineTooLong set; the line counts as taken).
bool readRawLine(TextSource& src, std::string* line);

}  // namespace korva
