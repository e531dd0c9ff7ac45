#include "plot/svg_text.h"

#include <cmath>
#include <cstdio>

namespace korva::plot {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence of more than one byte at the
// start of `t`, or 0 when it is not one.
std::size_t utf8Sequence(std::string_view t) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(t[i]); };
  const unsigned char lead = at(0);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) lo = 0xA0;  // no overlong form
    if (lead == 0xED) hi = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (t.size() < n || at(1) < lo || at(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  return n;
}

}  // namespace

std::string escapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char ch = text[i];
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      // A character beyond ASCII is kept when it is well-formed UTF-8; a
      // stray byte (text in another encoding) becomes U+FFFD, as XML can
      // hold no malformed text.
      const std::size_t n = utf8Sequence(text.substr(i));
      if (n == 0) {
        out += kReplacement;
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (c < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')
          out += kReplacement;
        else
          out += ch;
    }
    ++i;
  }
  return out;
}

std::string svgNumber(double value) {
  if (!std::isfinite(value)) value = 0;
  if (std::fabs(value) >= 1e12) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  // Hundredths as an integer: a drawing holds thousands of coordinates, and
  // this is several times cheaper than a formatted print.
  const long long hundredths = std::llround(value * 100.0);
  if (hundredths == 0) return "0";
  const unsigned long long magnitude =
      static_cast<unsigned long long>(hundredths < 0 ? -hundredths : hundredths);
  std::string s = hundredths < 0 ? "-" : "";
  s += std::to_string(magnitude / 100);
  const unsigned long long frac = magnitude % 100;
  if (frac != 0) {
    s += '.';
    s += static_cast<char>('0' + frac / 10);
    if (frac % 10 != 0) s += static_cast<char>('0' + frac % 10);
  }
  return s;
}

}  // namespace korva::plot
