// Text of a fixed length, as the model holds element names, job identifiers
// and file names.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace korva {

// Text of exactly N characters, blank-padded, as names and identifiers are
// held by the model ("Mn    ", job identifiers such as "ab  ").
template <int N>
struct FixedText {
  std::array<char, N> c;
  FixedText() { c.fill(' '); }
  explicit FixedText(std::string_view s) { set(s); }
  // Cut to N characters or pad with blanks.
  void set(std::string_view s) {
    c.fill(' ');
    std::copy_n(s.begin(), std::min<std::size_t>(s.size(), N), c.begin());
  }
  std::string_view view() const { return std::string_view(c.data(), N); }
  // The text without its padding: the trailing blanks dropped ("Mn" of
  // "Mn    "; empty when all are blanks). Leading blanks are part of it.
  std::string_view trimmed() const {
    std::string_view t = view();
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
  }
  char* data() { return c.data(); }
  static constexpr int size() { return N; }
  friend bool operator==(const FixedText&, const FixedText&) = default;
};

}  // namespace korva
