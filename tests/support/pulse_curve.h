// A pulse test as a tundish logs it: tracer after a plug of 0.2 into one
// mixed volume of 0.5 (dead 0.3), for a nominal residence time of 500 s,
// over 8 residence times on a baseline of 0.01.
#pragma once

#include <cmath>
#include <sstream>
#include <string>

namespace korva::testing {

// The curve as CSV ("t,c"), a point every `everySeconds` s from 0 to 4000 s.
inline std::string pulseCsv(int everySeconds) {
  std::ostringstream csv;
  csv << "t,c\n";
  for (int t = 0; t <= 4000; t += everySeconds) {
    const double th = t / 500.0 - 0.2;
    csv << t << "," << (th < 0 ? 0.01 : 0.01 + 4 * std::exp(-th / 0.5)) << "\n";
  }
  return csv.str();
}

}  // namespace korva::testing
