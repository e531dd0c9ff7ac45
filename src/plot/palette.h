// The colours and dash patterns of the plots.
//
// Line colours are a palette that readers with any common colour-vision
// deficiency can tell apart; each line style also has a dash pattern of its
// own, so that lines stay distinguishable when the page is printed in black
// and white. Shades (filled spans) differ in lightness as well as in hue, and
// each has a hatch of its own (lines at its own angle, a cross or dots drawn
// in a dark tone over the tint), so that spans stay apart in grey print,
// where two tints may come out as the same grey.
#pragma once

#include <string_view>

namespace korva::plot {

struct LineStyle {
  std::string_view colour;  // "#rrggbb"
  std::string_view dash;    // SVG stroke-dasharray; empty for a solid line
  double width;             // stroke width
};

// The hatch drawn over a shade's tint: lines rising or falling at 45 degrees,
// a diagonal cross, dots, level or upright lines, a square grid, rings.
enum class Hatch { Rising, Falling, Cross, Dots, Level, Upright, Grid, Rings };

struct Shade {
  std::string_view fill;  // "#rrggbb"
  double opacity;         // fill opacity
  Hatch hatch;            // the pattern over the tint
  std::string_view ink;   // "#rrggbb", the colour of the hatch
};

inline constexpr int kLineStyles = 8;
// The first four are the zones of the product (old grade, intermixed, new
// grade, neutral); the others tell further kinds of span apart (a cut plan's
// order grades).
inline constexpr int kShades = 8;

// Line style `index` (taken modulo kLineStyles).
LineStyle lineStyle(int index);

// Shade `index` (taken modulo kShades).
Shade shade(int index);

// The luminance of a colour "#rrggbb" (0 black to 1 white; the sRGB
// weights of a grey print, 0.2126 R + 0.7152 G + 0.0722 B on linear values).
double luminance(std::string_view colour);

}  // namespace korva::plot
