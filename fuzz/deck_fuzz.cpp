// Feeds arbitrary bytes as the case deck through the real reading, checking
// and curve set-up code. Every input must end either accepted or in a fatal
// stop (FatalStop), never in a crash, a sanitizer report or a hang.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "kinematics/kinematics.h"
#include "run/curves.h"
#include "run/cut_levels.h"
#include "run/deck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korva;
  CaseStore& store = freshStore();
  testing::MemoryStreams m({.deck = std::string(reinterpret_cast<const char*>(data), size),
                            .deckName = "fuzz.inp"});
  m.rs.folder = fuzzFolder();
  try {
    readCaseDeck(store, m.rs);
    setUpSpeedCurve(store, m.rs);
    buildCastLengthTable(store);
    setUpTundishCurve(store);
    echoCurves(store, m.rs);
    computeCutLevels(store);
  } catch (const FatalStop&) {
  }
  return 0;
}
