// The deciding profiles of a band's samples along the product: at each of
// the deck's positions, the dimensionless profile of every sample that holds
// kept as counts over fixed bins from 0 (the old heat) to 1 (the new heat),
// so that a band of 100 000 samples holds no sample's profile, the counts of
// two shards add up to those of the whole band in any order, and the
// percent points of every position are read from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korva {

// Bins of the dimensionless profile: a percent point is placed within
// 1/kProfileBins of the composition step between the heats.
inline constexpr std::size_t kProfileBins = 2000;

struct ProfileBand {
  std::vector<double> positions;  // the deck's, m from the transition point
  std::size_t profiles = 1;       // the criterion's deciding profiles (2 for Ccs)
  std::int64_t samples = 0;       // the profiles counted
  // [profile][position][bin], row-major.
  std::vector<std::uint32_t> counts;

  ProfileBand() = default;
  ProfileBand(std::vector<double> positions, std::size_t profiles);

  // Counts one sample's profiles: `values` holds profile after profile, each
  // at every position (values outside 0 to 1 in the end bins).
  void add(const std::vector<float>& values);
  // Adds the counts of another band of the same positions and profiles.
  void merge(const ProfileBand& other);
  // The p point (0 to 1) of profile k at position i over the samples: the
  // value at rank (n - 1) p, placed linearly within its bin.
  double point(std::size_t k, std::size_t i, double p) const;
};

// A profile given at `ds` taken at each of `at`: linear between positions,
// constant past the ends, appended to `out`.
void profileAt(const std::vector<float>& ds, const std::vector<float>& values,
               const std::vector<double>& at, std::vector<float>* out);

}  // namespace korva
