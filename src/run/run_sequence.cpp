#include "run/run_sequence.h"

#include <istream>
#include <memory>
#include <ostream>

#include "kinematics/kinematics.h"
#include "run/curves.h"
#include "run/cut_levels.h"
#include "run/deck.h"
#include "run/job_setup.h"
#include "run/tundish_choice.h"
#include "slab/slab_stage.h"
#include "store/case_store.h"
#include "store/run_streams.h"
#include "textio/layout.h"

namespace korva {

namespace {

// The final results box, to the console only. A new cut before the old one
// means nothing needs downgrading: the total is then 0.
void writeFinalSummary(const CaseStore& store, RunStreams& rs) {
  static const Layout kSummary = parseLayout(
      R"((/,' ==========================================================',/,' | Final simulation results are:                          |',/,' |                                                        |',/,' | Mixing length is        From old cut= ',F7.2,' m',6X,'  |',/,' | ',F7.3,' m (total)         To new cut= ',F7.2,' m',6X,'  |',/,' |                                                        |',/,' | relative to transition point                           |',/,' =========================================================='))");
  float total = store.dnew - store.dold;
  if (total < 0) total = 0;
  writeRecord(rs, {Dest::Console}, kSummary, {store.dold, total, store.dnew});
}

// The run, stage by stage. Every fatal error on the way ends it inside the step
// where it is found (FatalStop).
void runSteps(CaseStore& store, RunStreams& rs) {
  // Job set-up, the deck, the curves on the ladle-open axis, the cast length
  // table and the echo of the curves.
  setUpJob(store, rs);
  store.runTag.set("KORVA");
  readCaseDeck(store, rs);
  setUpSpeedCurve(store, rs);
  buildCastLengthTable(store);
  setUpTundishCurve(store);
  echoCurves(store, rs);
  // The names of the .min and .max files are formed when they are written
  // (writeCutLevels).

  // The tundish stage, as tundishMode chooses it.
  runTundishStage(store, rs);

  // Dimensionless limits and critical elements.
  computeCutLevels(store);

  // Header lines of the result files.
  writeHeaderLines(store, rs);

  // The slab and intermix stage, the limit files, the final summary, the end.
  runSlabAndIntermix(store, rs);
  writeCutLevels(store, rs);
  // Every file closed and checked before the summary: a run whose files
  // could not be written whole ends without one.
  finishFiles(rs);
  writeFinalSummary(store, rs);
  writeText(rs, {Dest::Console}, "Stop - Program terminated.\n");
}

}  // namespace

int runProgram(std::istream& consoleIn, std::ostream& console, const std::filesystem::path& folder,
               std::ostream* standardError) {
  auto store = std::make_unique<CaseStore>();
  RunStreams rs;
  rs.consoleIn = &consoleIn;
  rs.console = &console;
  rs.standardError = standardError;
  rs.folder = folder;
  rs.consoleSource.in = &consoleIn;
  rs.consoleSource.name = "console";
  try {
    runSteps(*store, rs);
    // The console's own last flush is checked too.
    flushConsole(rs);
  } catch (const FatalStop& stop) {
    return stop.status;
  }
  return 0;
}

}  // namespace korva
