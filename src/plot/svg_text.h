// Text and numbers as they go into an SVG or HTML document.
#pragma once

#include <string>
#include <string_view>

namespace korva::plot {

// The text with the five XML special characters written as entities, so
// that it reads back as the same characters in an element or an attribute.
// What XML cannot hold becomes U+FFFD: control characters other than tab,
// line feed and carriage return, and bytes that are not well-formed UTF-8.
std::string escapeXml(std::string_view text);

// A coordinate in an SVG attribute: at most two digits after the point,
// trailing zeros dropped, never "-0".
std::string svgNumber(double value);

}  // namespace korva::plot
