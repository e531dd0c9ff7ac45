// Feeds arbitrary bytes as a file of plant samples through the reader and,
// when they read, through the checks and the misfit of a calibration against
// a small case of two elements. Every input must end in samples or in an
// error value, never in a crash, a sanitizer report or a non-finite misfit
// of samples the checks let through.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calibrate/calibration.h"
#include "fuzz_support.h"

namespace {

// A case as a run leaves it: carbon falling from 0.18 to 0.06 and manganese
// rising from 0.75 to 1.45 over -18 m to 7 m of product, the profiles a
// smooth step.
korva::CaseStore& smallCase() {
  using namespace korva;
  CaseStore& s = freshStore();
  s.elementCount = 2;
  s.elements(1).name = FixedText<6>("C");
  s.elements(1).cOld = 0.18f;
  s.elements(1).cNew = 0.06f;
  s.elements(2).name = FixedText<6>("Mn");
  s.elements(2).cOld = 0.75f;
  s.elements(2).cNew = 1.45f;
  for (int i = 1; i <= kSlabPoints; ++i) {
    const float x = -18.0f + 25.0f * static_cast<float>(i - 1) / (kSlabPoints - 1);
    const float c = 1.0f / (1.0f + std::exp(-x));
    s.DS(i) = x;
    s.cAVG16(i) = c;
    s.cAVGCS(i) = c;
    s.cCenterline(i) = c * c;
    s.cSurface(i) = std::sqrt(c);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korva;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Result<std::vector<Sample>> samples = readSamples(text, "fuzz.csv");
  if (!samples.ok()) return 0;
  const CaseStore& s = smallCase();
  if (!checkSamples(*samples, s, "fuzz.csv", 1).ok()) return 0;
  for (double r : scaledResiduals(*samples, s, 0.0)) {
    if (!std::isfinite(r * r)) std::abort();
  }
  return 0;
}
