#include "textio/number_parse.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace korva {

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal syntax alone: sign, digits and point (at least one digit), exponent.
// from_chars would also take "inf", "nan" and, with the general format,
// stop before an "x" of hexadecimal; checking the syntax first keeps every
// such text out whatever the library does with it.
bool decimalSyntax(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == t.size();
}

// The text without its sign, lower case, for recognising what it tried to be.
std::string unsignedLower(std::string_view t) {
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  std::string s(t);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

Result<double> readDecimal(std::string_view text) {
  if (!decimalSyntax(text)) {
    const std::string s = unsignedLower(text);
    if (s.rfind("0x", 0) == 0)
      return Error::plain(quoted(text) + " is not a decimal number (hexadecimal is not read)");
    if (s == "inf" || s == "infinity" || s == "nan" || (s.rfind("nan(", 0) == 0 && s.back() == ')'))
      return Error::plain(quoted(text) + " is not a finite number");
    return Error::plain(quoted(text) + " is not a decimal number");
  }
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // A value too small for a double is that close to zero; one too large
    // has no value.
    const auto e = digits.find_first_of("eE");
    const bool tiny = e != std::string_view::npos
                          ? digits[e + 1] == '-'
                          : digits.find_first_not_of("-0") == digits.find('.');
    if (!tiny) return Error::plain(quoted(text) + " is beyond the range of a number");
    return digits.front() == '-' ? -0.0 : 0.0;
  }
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(v))
    return Error::plain(quoted(text) + " is not a decimal number");
  return v;
}

Result<std::int64_t> readWhole(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::size_t first = !digits.empty() && digits.front() == '-' ? 1 : 0;
  bool syntax = digits.size() > first;
  for (std::size_t i = first; i < digits.size(); ++i) syntax = syntax && isDigit(digits[i]);
  if (!syntax) return Error::plain(quoted(text) + " is not a whole number");
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size())
    return Error::plain(quoted(text) + " is beyond the range of a whole number");
  return v;
}

}  // namespace korva
