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
//
// A decimal comma: a source that refuses them (refuseDecimalComma) turns a
// statement into an error when it met a digit, a comma and a digit with no
// blank between them ("0,180") and then either left a number over on its
// last line or had to take values from a later line: the comma was meant as
// a decimal point and shifted the values. A line of exactly the statement's
// number of comma-separated values ("0.0,0.40,0.30") stays valid.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <istream>
#include <string>
#include <string_view>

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
  // Refuse a decimal comma (see above); the deck and its model-section file
  // do, a stored tundish result and the console do not.
  bool refuseDecimalComma = false;
  // The last line a read statement took, as it stands, and where its values
  // ended on it: what follows them is the line's comment or label.
  std::string lastLine{};
  std::size_t valuesEnd = 0;
  // Set when the last statement failed on a value its target does not take
  // (a text where a number was expected, a real for an integer).
  bool valueMisfit = false;

  // "NAME line N": where a message about line N of this source points; by
  // default the last line taken.
  std::string where(int line) const { return name + " line " + std::to_string(line); }
  std::string where() const { return where(lineNo); }
};

// One target of a read statement, optionally with the quantity it stands
// for in the source's own words ("the old-heat composition of element 4"),
// which an error about it then names. The text must outlive the statement.
struct ReadTarget {
  enum Kind { Int, Real, Text, WholeText };
  Kind kind;
  int* i = nullptr;
  float* r = nullptr;
  char* text = nullptr;  // a field of textLen characters
  int textLen = 0;
  std::string* whole = nullptr;  // a text kept as it was typed, of any length
  std::string_view what;

  ReadTarget(int& v, std::string_view w = {}) : kind(Int), i(&v), what(w) {}
  ReadTarget(float& v, std::string_view w = {}) : kind(Real), r(&v), what(w) {}
  template <int N>
  ReadTarget(FixedText<N>& v, std::string_view w = {})
      : kind(Text), text(v.data()), textLen(N), what(w) {}
  ReadTarget(char& v, std::string_view w = {}) : kind(Text), text(&v), textLen(1), what(w) {}
  ReadTarget(std::string& v, std::string_view w = {}) : kind(WholeText), whole(&v), what(w) {}
};

// Runs one read statement. Returns true when every target was filled, left
// unchanged by a null value or cut short by a slash. On an error returns
// false with *err set to a message naming the source, the line and the
// offending text, for example
//   "Error: sl2s.inp line 70: expected a number, found 'abc'"
//   "Error: sl2s.inp line 71: end of file inside a read statement"
// Targets filled before the error keep their new values. When the target
// concerned names its quantity, the message says what was expected:
//   "Error: slb1.inp line 10: expected the old-heat composition of element 4
//    (a number), found 'around'"
// and, when the statement had begun on an earlier line, that that line may
// hold too few values. A statement without targets may name what it skips
// (`skipped`), for the end-of-file message.
bool readStatement(TextSource& src, std::initializer_list<ReadTarget> targets, std::string* err);
bool skipLine(TextSource& src, std::string_view skipped, std::string* err);

// Whether `line` alone holds the values of a read statement with `targets`,
// each filled by a value of its own (no slash, no null value, nothing taken
// from a further line): where the values end on the line, or npos. The
// targets keep what was read.
std::size_t valuesOnLine(std::string_view line, std::initializer_list<ReadTarget> targets);

// What follows the values of the last statement on its last line.
std::string_view textAfterValues(const TextSource& src);

// Takes the next line as it stands, without its line end. Returns false at
// the end of the stream, and for a line longer than kMaxLineLength (with
// src.lineTooLong set; the line counts as taken).
bool readRawLine(TextSource& src, std::string* line);

}  // namespace korva
