/*
 * Turns the text of sweep options into ranges and shards, and maps variant numbers to the values
 * they stand for. Variant numbers are never stored with their values: Grid::values decodes a
 * number by repeated division, and rangeValue turns each resulting index into a value. The parsers
 * bound the counts before anything loops over or divides by them, so the functions below rely on
 * counts of at least 1.
 */
#include "sweep/grid.h"

#include <cmath>
#include <limits>
#include <utility>

#include "textio/number_parse.h"

namespace korva {

namespace {

// A whole number of the option text into an integer of its type, or nothing.
template <typename Int>
bool parseWhole(std::string_view t, Int* v) {
  const Result<std::int64_t> w = readWhole(t);
  // The limits are checked on the 64-bit value before the cast, so a number too large for an int
  // is refused rather than wrapped.
  if (!w.ok() || *w < std::numeric_limits<Int>::min() || *w > std::numeric_limits<Int>::max())
    return false;
  *v = static_cast<Int>(*w);
  return true;
}

}  // namespace

std::optional<VaryRange> parseVary(std::string_view text, std::string* error) {
  const std::string quoted = std::string("'").append(text).append("'");
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    *error = "--vary " + quoted + ": expected NAME=FROM:TO:N";
    return std::nullopt;
  }
  VaryRange r;
  r.name = std::string(text.substr(0, eq));
  std::string_view rest = text.substr(eq + 1);
  const std::size_t c1 = rest.find(':');
  // Without a first colon c2 takes npos from c1, so one test covers both missing separators; a
  // third colon is refused too.
  const std::size_t c2 = c1 == std::string_view::npos ? c1 : rest.find(':', c1 + 1);
  if (c2 == std::string_view::npos || rest.find(':', c2 + 1) != std::string_view::npos) {
    *error = "--vary " + quoted + ": expected NAME=FROM:TO:N";
    return std::nullopt;
  }
  for (const auto& [part, value] : {std::pair{rest.substr(0, c1), &r.from},
                                    std::pair{rest.substr(c1 + 1, c2 - c1 - 1), &r.to}}) {
    const Result<double> v = readDecimal(part);
    if (!v.ok()) {
      *error = "--vary " + quoted + ": FROM and TO must be numbers; " + v.error().message;
      return std::nullopt;
    }
    *value = *v;
  }
  if (!parseWhole(rest.substr(c2 + 1), &r.count) || r.count < 1 || r.count > kMaxVariants) {
    *error = "--vary " + quoted + ": N must be a whole number from 1 to " +
             std::to_string(kMaxVariants);
    return std::nullopt;
  }
  // This must follow the count check, since the scan computes each of the count values. The
  // reported position counts from 1, while k counts from 0.
  if (const std::optional<int> k = nonFiniteValue(r)) {
    *error = "--vary " + quoted + ": value " + std::to_string(*k + 1) +
             " of the range is not a finite number";
    return std::nullopt;
  }
  return r;
}

double rangeValue(const VaryRange& r, int k) {
  if (r.count == 1 || k == 0) return r.from;
  if (k == r.count - 1) return r.to;
  // Weighted from both ends, so that the ends are exact and the spacing even.
  const double n = r.count - 1;
  // For 0:1:5 and k = 1, n is 4 and the value is (0 * 3 + 1 * 1) / 4 = 0.25.
  return (r.from * (n - k) + r.to * k) / n;
}

std::optional<int> nonFiniteValue(const VaryRange& r) {
  for (int k = 0; k < r.count; ++k) {
    // Finite ends are not enough: from 1e308 to 1e308 with 3 values, the weighted sum at k = 1 is
    // 2e308, which overflows to infinity.
    if (!std::isfinite(rangeValue(r, k))) return k;
  }
  return std::nullopt;
}

std::int64_t Grid::size() const {
  std::int64_t n = 1;
  for (const VaryRange& r : ranges) {
    // Dividing first keeps the product from overflowing. With three ranges of 1000, n = 1000000
    // exceeds 10000 + 1 at the third, and the largest 64-bit value is returned as "too many". A
    // product slightly above kMaxVariants can still be returned as it is.
    if (n > kMaxVariants / r.count + 1) return std::numeric_limits<std::int64_t>::max();
    n *= r.count;
  }
  return n;
}

std::vector<double> Grid::values(std::int64_t v) const {
  std::vector<double> out(ranges.size());
  std::int64_t rest = v - 1;
  // Mixed-radix digits, last range first. With counts 3 and 4, variant 6 gives rest = 5: index 1
  // in the last range (5 % 4), then index 1 in the first (5 / 4).
  for (std::size_t i = ranges.size(); i-- > 0;) {
    const int k = static_cast<int>(rest % ranges[i].count);
    rest /= ranges[i].count;
    out[i] = rangeValue(ranges[i], k);
  }
  return out;
}

std::optional<Shard> parseShard(std::string_view text, std::string* error) {
  const std::size_t slash = text.find('/');
  Shard s;
  if (slash == std::string_view::npos || !parseWhole(text.substr(0, slash), &s.index) ||
      !parseWhole(text.substr(slash + 1), &s.count) || s.count < 1 || s.index < 1 ||
      s.index > s.count) {
    *error = "--shard '" + std::string(text) + "': expected K/N with 1 <= K <= N";
    return std::nullopt;
  }
  // More shards than a sweep may have variants would leave all but a few
  // empty, and would take the variant numbers past their range.
  if (s.count > kMaxVariants) {
    *error = "--shard '" + std::string(text) + "': N must be at most " +
             std::to_string(kMaxVariants) + ", the most variants a sweep runs";
    return std::nullopt;
  }
  return s;
}

std::vector<std::int64_t> shardVariants(const Grid& grid, const Shard& shard) {
  std::vector<std::int64_t> out;
  // Shard 2/4 of 10 variants yields 2, 6 and 10; an index beyond the grid's size yields an empty
  // list.
  for (std::int64_t v = shard.index; v <= grid.size(); v += shard.count) out.push_back(v);
  return out;
}

}  // namespace korva
