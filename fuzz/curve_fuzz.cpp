// Feeds arbitrary bytes as a tracer curve through the reader, both
// normalisations and the classic estimates. Every input must end in a curve
// or in an error value, never in a crash, a sanitizer report or a hang.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fit/classic_estimates.h"
#include "fit/tracer_curve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korva;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const Result<TracerCurve> curve = readTracerCurve(in, "fuzz.csv");
  if (!curve.ok()) return 0;
  for (TestKind kind : {TestKind::Step, TestKind::Pulse}) {
    const Result<NormalisedCurve> n = normaliseCurve(*curve, kind, 8.0, 0.016);
    if (n.ok()) (void)classicEstimates(*n);
  }
  return 0;
}
