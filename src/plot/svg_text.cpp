#include "plot/svg_text.h"

#include <cmath>
#include <cstdio>

namespace korva::plot {

std::string escapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (c < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')
          out += "\xEF\xBF\xBD";
        else
          out += ch;
    }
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
