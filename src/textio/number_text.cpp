/*
 * Turns floating-point values into text, either rounded through printf formats, with "-" for
 * non-finite values and no minus on a zero result, or as the shortest digits from std::to_chars.
 */
#include "textio/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace korva {

namespace {

// A reader's text of a finite value: a minus before nothing but zeros is dropped.
std::string unsignedZero(std::string s) {
  // Tests the rounded text, not the value: -0.004 at two decimals prints as "-0.00", has no digit
  // 1 to 9, and becomes "0.00".
  if (!s.empty() && s.front() == '-' && s.find_first_of("123456789", 1) == std::string::npos)
    s.erase(0, 1);
  return s;
}

std::string printed(const char* format, int precision, double v) {
  char text[400];  // "%.*f" of 1e308 with a few decimals
  // Cuts the text at 399 characters; the largest double has 309 integer digits.
  std::snprintf(text, sizeof text, format, precision, v);
  return text;
}

template <class T>
std::string shortest(T v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, v);
  // to_chars writes no terminating null, so r.ptr marks the end.
  return std::string(text, r.ptr);
}

}  // namespace

std::string fixedText(double v, int decimals) {
  if (!std::isfinite(v)) return "-";
  return unsignedZero(printed("%.*f", decimals, v));
}

std::string significantText(double v, int digits) {
  if (!std::isfinite(v)) return "-";
  return unsignedZero(printed("%.*g", digits, v));
}

std::string shortestText(float v) { return shortest(v); }
std::string shortestText(double v) { return shortest(v); }

std::string shortestAsFloat(double v) {
  // Checked before the cast, because converting a double beyond float's range is undefined.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return shortest(v);
  return shortest(static_cast<float>(v));
}

std::string padLeft(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string padRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace korva
