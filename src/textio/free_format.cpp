/*
 * Formats integers, reals and texts into fixed columns and joins them into lines. Both other line
 * writers go through the span form of freeFormatLine, which picks the format from each value's
 * kind. Reals are first converted to seven rounded digits and an exponent, and the layout is then
 * built from those characters, so nothing is rounded twice.
 */
#include "textio/free_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace korva {

namespace {

std::string rightJustify(std::string s, std::size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

}  // namespace

std::string freeFormatReal(float x) {
  if (!std::isfinite(x)) return rightJustify(std::isnan(x) ? "NaN" : (x < 0 ? "-Infinity" : "Infinity"), 15);
  // Seven significant digits of the magnitude, d.dddddde+xx, rounded as
  // printf's %.6e rounds them (the exact value, ties to even).
  char sci[32];
  const char* end =
      std::to_chars(sci, sci + sizeof sci, std::fabs(static_cast<double>(x)),
                    std::chars_format::scientific, 6)
          .ptr;
  const char* digits = sci;  // sci[0], then sci[2..7] after the point
  int exponent = 0;
  // from_chars does not accept a plus sign, so it is stepped over; a minus is left for it to read.
  std::from_chars(sci + (sci[9] == '+' ? 10 : 9), end, exponent);
  char body[32];
  int n = 0;
  // signbit also sees the minus of a negative zero, which x < 0 would miss.
  if (std::signbit(x)) body[n++] = '-';
  // Zero has exponent 0 too and is excluded by name, giving 0.000000E+00.
  if (x != 0 && exponent >= 0 && exponent <= 6) {
    // Fixed point: exponent + 1 digits before the point, the rest after it,
    // filled with zeros to six places.
    body[n++] = digits[0];
    for (int i = 1; i <= exponent; ++i) body[n++] = digits[i + 1];
    body[n++] = '.';
    for (int i = exponent + 1; i <= 6; ++i) body[n++] = digits[i + 1];
    // For 12.5 the digits are 1250000 and the exponent 1: "12", the point, "50000", then one zero
    // here. At exponent 6 a negative value fills all 15 columns.
    for (int i = 0; i < exponent; ++i) body[n++] = '0';
  } else {
    body[n++] = digits[0];
    body[n++] = '.';
    for (int i = 2; i <= 7; ++i) body[n++] = digits[i];
    const int e = std::abs(exponent);
    body[n++] = 'E';
    body[n++] = exponent < 0 ? '-' : '+';
    if (e > 99) body[n++] = static_cast<char>('0' + e / 100);
    body[n++] = static_cast<char>('0' + e / 10 % 10);
    body[n++] = static_cast<char>('0' + e % 10);
  }
  std::string out;
  out.reserve(n < 15 ? 15 : static_cast<std::size_t>(n));
  if (n < 15) out.append(static_cast<std::size_t>(15 - n), ' ');
  out.append(body, static_cast<std::size_t>(n));
  return out;
}

std::string freeFormatInt(int x) { return rightJustify(std::to_string(x), 11); }

std::string freeFormatLine(std::span<const Value> values) {
  std::string line = " ";
  for (const Value& v : values) {
    switch (v.kind) {
      case Value::Int:
        line += freeFormatInt(v.i);
        break;
      case Value::Real:
        line += freeFormatReal(v.r);
        break;
      case Value::Text:
        line += v.s;
        break;
    }
  }
  line += '\n';
  return line;
}

std::string freeFormatLine(std::initializer_list<Value> values) {
  return freeFormatLine(std::span<const Value>(values.begin(), values.size()));
}

void writeFree(std::ostream& out, std::initializer_list<Value> values) {
  out << freeFormatLine(std::span<const Value>(values.begin(), values.size()));
}

}  // namespace korva
