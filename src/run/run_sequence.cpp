#include "run/run_sequence.h"

#include <istream>
#include <memory>
#include <ostream>

#include "kinematics/kinematics.h"
#include "store/case_store.h"
#include "run/curves.h"
#include "run/cut_levels.h"
#include "run/deck.h"
#include "run/job_setup.h"
#include "store/run_streams.h"
#include "slab/slab_stage.h"
#include "textio/layout.h"
#include "tundish/tundish_model.h"

namespace korva {

namespace {

// The final results box, to the console only. A new cut before the old one
// means nothing needs downgrading: the total is then 0.
void writeFinalSummary(const CaseStore& store, RunStreams& rs) {
  static const Layout kSummary = parseLayout(
      R"((/,' ==========================================================',/,' | Final simulation results are:                          |',/,' |                                                        |',/,' | Mixing length is        From old cut= ',F7.2,' m',6X,'  |',/,' | ',F7.3,' m (total)         To new cut= ',F7.2,' m',6X,'  |',/,' |                                                        |',/,' | relative to transition point                           |',/,' =========================================================='))");
  float total = store.dnew - store.dold;
  if (total < 0) total = 0;
  if (rs.console) writeLayout(*rs.console, kSummary, {store.dold, total, store.dnew});
}

// The run, step by step. Every fatal error on the way ends it inside the step
// where it is found (FatalStop).
void runSteps(CaseStore& store, RunStreams& rs) {
  // Steps 1 to 7: job set-up, deck, curve set-up, cast length, echo.
  setUpJob(store, rs);
  store.runTag.set("KORVA");
  readCaseDeck(store, rs);
  setUpSpeedCurve(store, rs);
  buildCastLengthTable(store);
  setUpTundishCurve(store);
  echoCurves(store, rs);
  // The names of the .min and .max files are formed when they are written
  // (writeCutLevels).

  // Step 8: tundish stage by tundishMode.
  runTundishStage(store, rs);

  // Step 9: dimensionless limits and critical elements.
  computeCutLevels(store);

  // Step 10: header lines of the result files.
  writeHeaderLines(store, rs);

  // Steps 11 to 14: slab and intermix stage, limit files, final summary, stop.
  runSlabAndIntermix(store, rs);
  writeCutLevels(store, rs);
  writeFinalSummary(store, rs);
  if (rs.console) *rs.console << "Stop - Program terminated.\n";
}

}  // namespace

int runProgram(std::istream& consoleIn, std::ostream& console,
               const std::filesystem::path& folder) {
  auto store = std::make_unique<CaseStore>();
  RunStreams rs;
  rs.consoleIn = &consoleIn;
  rs.console = &console;
  rs.folder = folder;
  rs.consoleSource.in = &consoleIn;
  rs.consoleSource.name = "console";
  try {
    runSteps(*store, rs);
  } catch (const FatalStop& stop) {
    return stop.status;
  }
  flushAll(rs);
  return 0;
}

}  // namespace korva
