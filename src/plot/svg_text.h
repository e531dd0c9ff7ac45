// Text and numbers as they go into an SVG or HTML document.
#pragma once

#include <string>
#include <string_view>

namespace korva::plot {

// The text with the five XML special characters written as entities, so
// that it reads back as the same characters in an element or an attribute.
// Control characters other than tab, line feed and carriage return, which XML
// cannot hold, become U+FFFD.
std::string escapeXml(std::string_view text);

// A coordinate in an SVG attribute: at most two digits after the point,
// trailing zeros dropped, never "-0".
std::string svgNumber(double value);

}  // namespace korva::plot
