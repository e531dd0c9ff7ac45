// The grid of a sweep: the ranges of the varied quantities, the variants they
// give and the shards that split them.
//
// A range "NAME=FROM:TO:N" gives N values from FROM to TO inclusive, evenly
// spaced (N = 1 gives FROM alone). Two or more ranges give every combination;
// the variants are numbered from 1 in grid order, the last range varying
// fastest. A shard K/N holds the variants K, K+N, K+2N, ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

struct VaryRange {
  std::string name;
  double from = 0, to = 0;
  int count = 1;
};

// Parses "NAME=FROM:TO:N". On failure returns nothing and sets *error; a
// range whose values are not all finite numbers is refused.
std::optional<VaryRange> parseVary(std::string_view text, std::string* error);

// The k-th value of the range, k from 0 to count - 1: FROM and TO exactly at
// the ends.
double rangeValue(const VaryRange& range, int k);

// The first k whose value is not a finite number (FROM and TO near the
// largest double overflow between them), or nothing.
std::optional<int> nonFiniteValue(const VaryRange& range);

// The most variants one sweep runs.
constexpr std::int64_t kMaxVariants = 10'000'000;

struct Grid {
  std::vector<VaryRange> ranges;

  // The number of variants (the product of the counts).
  std::int64_t size() const;
  // The values of variant v (1 to size()), one per range, in range order.
  std::vector<double> values(std::int64_t v) const;
};

struct Shard {
  std::int64_t index = 1, count = 1;  // K of N
  bool contains(std::int64_t variant) const {
    return variant >= index && (variant - index) % count == 0;
  }
  bool whole() const { return count == 1; }
};

// Parses "K/N" with 1 <= K <= N <= kMaxVariants. On failure returns nothing
// and sets *error.
std::optional<Shard> parseShard(std::string_view text, std::string* error);

// The variants of the grid that the shard holds, in order.
std::vector<std::int64_t> shardVariants(const Grid& grid, const Shard& shard);

}  // namespace korva
