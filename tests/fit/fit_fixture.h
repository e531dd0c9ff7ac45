// Curves for the fit made by korva's own steady compartment model, or in
// closed form, sampled like a tracer test.
#pragma once

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "fit/tracer_curve.h"
#include "tundish/steady_outlet.h"

namespace korva::testing {

// A tundish of 8 m3 at 0.016 m3/s: nominal residence time 500 s.
constexpr double kVolume = 8.0, kFlow = 0.016;

// n points of F from 0 to tEnd, as CSV with a header; concentrations from
// baseline to baseline + step.
inline std::string stepCsv(const std::function<double(double)>& F, double tEnd, int n,
                           double baseline = 0.2, double step = 3.0, double noise = 0,
                           unsigned seed = 17) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::ostringstream s;
  s.precision(9);
  s << "time_s,conc\n";
  for (int i = 0; i < n; ++i) {
    const double t = tEnd * i / (n - 1);
    const double f = F(t) + (i > 0 ? noise * g(gen) : 0.0);
    s << t << "," << baseline + step * f << "\n";
  }
  return s.str();
}

// The F curve of korva's model for the row, at any time up to tEnd (linear
// between the rows of its history).
inline std::function<double(double)> modelF(const VolumeFractions& row, double tEnd,
                                            int resolution = 1) {
  SteadyCase work(resolution);
  const OutletHistory h =
      steadyOutletHistory(work, {static_cast<float>(kVolume), static_cast<float>(kFlow), row},
                          static_cast<float>(tEnd));
  return [h](double t) {
    if (t <= 0) return 0.0;
    size_t j = 1;
    while (j < h.time.size() - 1 && h.time[j] < t) ++j;
    const double w = t >= h.time[j] ? 1.0 : (t - h.time[j - 1]) / (h.time[j] - h.time[j - 1]);
    return h.conc[j - 1] + w * (h.conc[j] - h.conc[j - 1]);
  };
}

inline Result<NormalisedCurve> normalised(const std::string& csv, TestKind kind = TestKind::Step) {
  std::istringstream in(csv);
  const auto c = readTracerCurve(in, "curve.csv");
  if (!c.ok()) return c.error();
  return normaliseCurve(*c, kind, kVolume, kFlow);
}

}  // namespace korva::testing
