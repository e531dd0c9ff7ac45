// The fingerprint of bytes: 64-bit FNV-1a, written as 16 lower-case hex
// digits. It tells files and texts apart that should be the same (the deck
// a shard of a sweep was run from, the rows a shard holds); it is no
// protection against a change made on purpose to keep it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

class Fingerprint {
 public:
  // Adds the bytes of `text`.
  Fingerprint& add(std::string_view text);
  // Adds `text` framed by its length, so that parts added one after the
  // other cannot run into each other ("ab" + "c" differs from "a" + "bc").
  Fingerprint& addPart(std::string_view text);
  // The 16 hex digits of the bytes added so far.
  std::string text() const;

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace korva
