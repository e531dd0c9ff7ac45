#include "run/deck_labels.h"

#include <string>

namespace korva {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The words as they are compared: lower case, a hyphen as a blank, one
// blank between words, no leading "the".
std::string comparable(std::string_view words) {
  std::string out;
  for (char c : words) {
    if (c == '-') c = ' ';
    if (isBlank(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.starts_with("the ")) out.erase(0, 4);
  return out;
}

bool names(std::string_view label, std::string_view name, std::string_view words,
           const std::array<std::string_view, 2>& more) {
  if (label == comparable(name) || label == comparable(words)) return true;
  for (std::string_view w : more) {
    if (!w.empty() && label == comparable(w)) return true;
  }
  return false;
}

}  // namespace

std::string_view labelOf(std::string_view afterValue) {
  std::size_t b = 0;
  while (b < afterValue.size() && isBlank(afterValue[b])) ++b;
  std::size_t e = afterValue.find_first_of(":,;(", b);
  if (e == std::string_view::npos) e = afterValue.size();
  while (e > b && isBlank(afterValue[e - 1])) --e;
  return afterValue.substr(b, e - b);
}

std::string_view fieldNamedBy(std::string_view label) {
  const std::string l = comparable(label);
  if (l.empty()) return {};
  for (const DeckQuantity& q : deckQuantities()) {
    // A factor on a curve stands on no line of its own.
    if (q.real == nullptr && q.whole == nullptr) continue;
    if (names(l, q.name, q.words, q.labelWords)) return q.name;
  }
  for (const DeckField& f : kDeckFields) {
    if (names(l, f.name, f.words, f.labelWords)) return f.name;
  }
  return {};
}

}  // namespace korva
