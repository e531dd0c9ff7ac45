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
  std::istringstream deck(std::string(reinterpret_cast<const char*>(data), size));
  std::istringstream console("");
  std::ostringstream sink;
  RunStreams rs;
  pointAllStreamsAt(rs, sink);
  rs.consoleIn = &console;
  rs.consoleSource.in = &console;
  rs.consoleSource.name = "console";
  rs.deck.in = &deck;
  rs.deck.name = "fuzz.inp";
  try {
    readCaseDeck(store, rs);
    setUpSpeedCurve(store, rs);
    buildCastLengthTable(store);
    setUpTundishCurve(store);
    echoCurves(store, rs);
    computeCutLevels(store);
  } catch (const FatalStop&) {
  }
  return 0;
}
