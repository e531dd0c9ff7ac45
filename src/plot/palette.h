// The colours and dash patterns of the plots.
//
// Line colours are a palette that readers with any common colour-vision
// deficiency can tell apart; each line style also has a dash pattern of its
// own, so that lines stay distinguishable when the page is printed in black
// and white. Shades (filled spans) differ in lightness as well as in hue.
#pragma once

#include <string_view>

namespace korva::plot {

struct LineStyle {
  std::string_view colour;  // "#rrggbb"
  std::string_view dash;    // SVG stroke-dasharray; empty for a solid line
  double width;             // stroke width
};

struct Shade {
  std::string_view fill;  // "#rrggbb"
  double opacity;         // fill opacity
};

inline constexpr int kLineStyles = 8;
inline constexpr int kShades = 4;

// Line style `index` (taken modulo kLineStyles).
LineStyle lineStyle(int index);

// Shade `index` (taken modulo kShades).
Shade shade(int index);

}  // namespace korva::plot
