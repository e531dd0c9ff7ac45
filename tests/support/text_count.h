// How many times a text holds a part (overlapping matches count), for tests
// that check how often a message, a line or an element appears.
#pragma once

#include <string_view>

namespace korva::testing {

inline int countOf(std::string_view text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace korva::testing
