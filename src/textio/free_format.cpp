#include "textio/free_format.h"

#include <cmath>
#include <cstdio>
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
  // Seven significant digits of the value: d.dddddde+xx.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(x));
  std::string s(buf);
  bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  std::string digits = s.substr(0, 1) + s.substr(2, 6);  // 7 significant digits
  int exponent = std::atoi(s.c_str() + 9);
  std::string body;
  if (x != 0 && exponent >= 0 && exponent <= 6) {
    // Fixed point: exponent + 1 digits before the point, the rest after it,
    // filled with zeros to six places.
    std::string whole = digits.substr(0, static_cast<std::size_t>(exponent) + 1);
    std::string frac = digits.substr(static_cast<std::size_t>(exponent) + 1);
    frac.append(6 - frac.size(), '0');
    body = whole + "." + frac;
  } else {
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    body = digits.substr(0, 1) + "." + digits.substr(1) + e;
  }
  // The sign goes in front of a fresh string: inserting it into body trips a
  // false -Wrestrict of GCC 12 at -O3, which breaks the optimised build.
  if (negative) body = std::string(1, '-').append(body);
  return rightJustify(body, 15);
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
