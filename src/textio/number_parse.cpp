#include "textio/number_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace korva {

namespace {

std::string quoted(std::string_view text) {
  std::string q = "'";
  q.append(text).append("'");
  return q;
}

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

// The power of ten of the leading digit of a text of decimal syntax (2 for
// "123", -3 for "0.0012", 395 for "1" and 400 zeros "e-5"), which tells a
// value too small for a double from one too large.
long powerOfTen(std::string_view t) {
  if (t.front() == '-') t.remove_prefix(1);
  const std::size_t e = t.find_first_of("eE");
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view x = t.substr(e + 1);
    const bool negative = x.front() == '-';
    if (x.front() == '+' || x.front() == '-') x.remove_prefix(1);
    for (char c : x) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000L);
    if (negative) exponent = -exponent;
  }
  const std::string_view mantissa = t.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::string_view whole = mantissa.substr(0, point);
  const std::size_t lead = whole.find_first_not_of('0');
  if (lead != std::string_view::npos) return static_cast<long>(whole.size() - lead) - 1 + exponent;
  const std::string_view fraction = mantissa.substr(std::min(point + 1, mantissa.size()));
  const std::size_t zeros = fraction.find_first_not_of('0');
  return -static_cast<long>(zeros == std::string_view::npos ? 0 : zeros) - 1 + exponent;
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
    if (powerOfTen(digits) >= 0)
      return Error::plain(quoted(text) + " is beyond the range of a number");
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
