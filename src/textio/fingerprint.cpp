/*
 * Keeps one running 64-bit state, so the order in which parts are added changes the digits.
 */
#include "textio/fingerprint.h"

namespace korva {

Fingerprint& Fingerprint::add(std::string_view text) {
  for (const char c : text) {
    // The cast keeps a byte above 127 from sign-extending into the upper bits.
    hash_ ^= static_cast<unsigned char>(c);
    hash_ *= 1099511628211ull;
  }
  return *this;
}

Fingerprint& Fingerprint::addPart(std::string_view text) {
  return add(std::to_string(text.size())).add(":").add(text);
}

std::string Fingerprint::text() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  std::uint64_t h = hash_;
  for (std::size_t i = 16; i-- > 0; h >>= 4) out[i] = kDigits[h & 0xf];
  return out;
}

}  // namespace korva
