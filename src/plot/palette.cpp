#include "plot/palette.h"

#include <array>

namespace korva::plot {

namespace {

int wrap(int index, int n) { return ((index % n) + n) % n; }

}  // namespace

LineStyle lineStyle(int index) {
  static constexpr std::array<LineStyle, kLineStyles> kStyles = {{
      {"#0072B2", "", 2.0},             // blue, solid
      {"#D55E00", "7 4", 2.0},          // vermilion, dashed
      {"#009E73", "2 3", 2.2},          // bluish green, dotted
      {"#CC79A7", "9 3 2 3", 2.0},      // reddish purple, dash-dot
      {"#000000", "14 4", 1.4},         // black, long dash
      {"#E69F00", "4 2 1 2 1 2", 2.0},  // orange, dash-dot-dot
      {"#56B4E9", "1 2", 2.4},          // sky blue, fine dots
      {"#555555", "10 2 2 2 2 2", 1.6}, // grey, dash and two dots
  }};
  return kStyles[static_cast<std::size_t>(wrap(index, kLineStyles))];
}

Shade shade(int index) {
  static constexpr std::array<Shade, kShades> kShadesTable = {{
      {"#56B4E9", 0.22},  // old grade: light blue
      {"#E69F00", 0.38},  // intermixed: darker orange tint
      {"#009E73", 0.18},  // new grade: pale green
      {"#999999", 0.25},  // neutral grey
  }};
  return kShadesTable[static_cast<std::size_t>(wrap(index, kShades))];
}

}  // namespace korva::plot
