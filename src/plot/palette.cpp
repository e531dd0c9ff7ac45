#include "plot/palette.h"

#include <array>
#include <cmath>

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
      {"#56B4E9", 0.22, Hatch::Rising, "#1f5f85"},   // old grade: light blue, rising lines
      {"#E69F00", 0.38, Hatch::Cross, "#7a5400"},    // intermixed: orange tint, cross-hatched
      {"#009E73", 0.18, Hatch::Falling, "#00553d"},  // new grade: pale green, falling lines
      {"#999999", 0.25, Hatch::Dots, "#444444"},     // neutral grey, dotted
      {"#CC79A7", 0.30, Hatch::Level, "#6e2f55"},    // reddish purple, level lines
      {"#F0E442", 0.45, Hatch::Upright, "#6b6300"},  // yellow, upright lines
      {"#0072B2", 0.20, Hatch::Grid, "#003a5c"},     // blue, square grid
      {"#D55E00", 0.22, Hatch::Rings, "#6b2f00"},    // vermilion, rings
  }};
  return kShadesTable[static_cast<std::size_t>(wrap(index, kShades))];
}

double luminance(std::string_view colour) {
  auto channel = [&](std::size_t at) {
    auto digit = [](char c) { return c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0'; };
    const double v = (digit(colour[at]) * 16 + digit(colour[at + 1])) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  if (colour.size() != 7 || colour[0] != '#') return 0;
  return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

}  // namespace korva::plot
