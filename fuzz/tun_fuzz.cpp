// Feeds arbitrary bytes as a stored tundish result through the real reader.
// Every input must end either accepted or in a fatal stop, never in a crash,
// a sanitizer report or a write past the outlet history.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "tundish/tundish_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korva;
  CaseStore& store = freshStore();
  testing::MemoryStreams m({.tundishResult = std::string(reinterpret_cast<const char*>(data), size),
                            .tundishName = "fuzz.tun"});
  m.rs.folder = fuzzFolder();
  try {
    readTundishResult(store, m.rs, m.rs.tunIn);
  } catch (const FatalStop&) {
  }
  return 0;
}
