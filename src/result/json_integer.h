// An integer read from a JSON document with a range check: every reader of
// korva's JSON files takes its counts, numbers and indices through it, so
// that a number out of range (a count of 1e20, a variant of -2^63, a real
// where a whole number belongs) is a refusal and never a conversion out of
// the type's range.
#pragma once

#include <cstdint>
#include <optional>

namespace korva {

// The value of `v` when it is a JSON integer from `lo` to `hi`; nothing when
// it is not an integer (a real, a text, null) or lies outside.
template <typename Json>
std::optional<std::int64_t> jsonInteger(const Json& v, std::int64_t lo, std::int64_t hi) {
  if (v.is_number_unsigned()) {
    const auto u = v.template get<std::uint64_t>();
    if (hi < 0 || u > static_cast<std::uint64_t>(hi)) return std::nullopt;
    const auto s = static_cast<std::int64_t>(u);
    if (s < lo) return std::nullopt;
    return s;
  }
  if (!v.is_number_integer()) return std::nullopt;
  const auto s = v.template get<std::int64_t>();
  if (s < lo || s > hi) return std::nullopt;
  return s;
}

}  // namespace korva
