/*
 * Keeps profiles as histograms. Every profile and position pair owns kProfileBins consecutive
 * counters starting at (k * positions + i) * kProfileBins, the layout that add fills, merge sums
 * and point reads. A percent point comes from walking one pair's counters until the wanted rank
 * falls inside a bin. profileAt is independent of the counts and resamples a profile onto other
 * positions.
 */
#include "band/profile_band.h"

#include <algorithm>
#include <cmath>

namespace korva {

// The counts are sized from positions, which is declared first and so already holds the vector
// moved out of `at`.
ProfileBand::ProfileBand(std::vector<double> at, std::size_t k)
    : positions(std::move(at)), profiles(k), counts(k * positions.size() * kProfileBins, 0) {}

void ProfileBand::add(const std::vector<float>& values) {
  const std::size_t n = positions.size();
  for (std::size_t j = 0; j < values.size() && j < profiles * n; ++j) {
    const double v = values[j];
    // A value that is not finite counts in bin 0; exactly 1 scales to 2000 and is clamped into bin
    // 1999.
    const double scaled = std::isfinite(v) ? v * static_cast<double>(kProfileBins) : 0;
    const auto bin = static_cast<std::size_t>(
        std::clamp(std::floor(scaled), 0.0, static_cast<double>(kProfileBins - 1)));
    ++counts[j * kProfileBins + bin];
  }
  ++samples;
}

void ProfileBand::merge(const ProfileBand& other) {
  for (std::size_t j = 0; j < counts.size() && j < other.counts.size(); ++j) {
    counts[j] += other.counts[j];
  }
  samples += other.samples;
}

double ProfileBand::point(std::size_t k, std::size_t i, double p) const {
  if (samples == 0) return 0;
  const std::uint32_t* bins = counts.data() + (k * positions.size() + i) * kProfileBins;
  const double rank = std::clamp(p, 0.0, 1.0) * static_cast<double>(samples - 1);
  double below = 0;
  for (std::size_t b = 0; b < kProfileBins; ++b) {
    const double c = bins[b];
    if (c > 0 && rank < below + c) {
      // With five samples all in bin 1000, p = 0.5 gives rank 2 and (1000 + 2.5 / 5) / 2000 =
      // 0.50025.
      return (static_cast<double>(b) + (rank - below + 0.5) / c) /
             static_cast<double>(kProfileBins);
    }
    below += c;
  }
  return 1;
}

void profileAt(const std::vector<float>& ds, const std::vector<float>& values,
               const std::vector<double>& at, std::vector<float>* out) {
  for (double x : at) {
    if (ds.empty()) {
      out->push_back(0);
      continue;
    }
    // upper_bound finds the first position beyond x, so a repeated position never becomes a
    // zero-width interval to divide by.
    const auto hi = std::upper_bound(ds.begin(), ds.end(), static_cast<float>(x));
    if (hi == ds.begin()) {
      out->push_back(values.front());
    } else if (hi == ds.end()) {
      out->push_back(values.back());
    } else {
      const std::size_t j = static_cast<std::size_t>(hi - ds.begin());
      const double w = (x - ds[j - 1]) / (ds[j] - ds[j - 1]);
      out->push_back(static_cast<float>(values[j - 1] + w * (values[j] - values[j - 1])));
    }
  }
}

}  // namespace korva
