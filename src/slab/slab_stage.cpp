/*
 * Runs the slab stage from the input curves to the report. The curves are echoed and the inlet
 * history is put in place first, then geometry, box model, strand model and composition follow in
 * that order, each leaving its results in the store for the next. A finiteness check stands
 * between the composition and the report.
 */
#include "slab/slab_stage.h"

#include <algorithm>
#include <cmath>

#include "slab/composition.h"
#include "slab/intermix.h"
#include "slab/solidification.h"
#include "strand/box_model.h"
#include "strand/strand_model.h"
#include "textio/layout.h"

namespace korva {

void runSlabModel(CaseStore& store, RunStreams& rs) {
  static const Layout kBoxBanner = parseLayout(
      R"((/,' =================================================',/,' Backmixing box model running',/,' ================================================='))");
  static const Layout kStrandBanner = parseLayout(
      R"((/,' =================================================',/,' Strand1d running',/,' ================================================='))");
  static const Layout kSlabBanner = parseLayout(
      R"((/,' =================================================',/,' Slab model running',/,' ================================================='))");

  // Comes before both models because it derives the lengths from the solidification law, and it
  // stops the run here if the box region is longer than the metallurgical length.
  setUpSlabGeometry(store, rs);

  writeLine(rs, {Dest::Console});
  writeRecord(rs, {Dest::Console}, kBoxBanner);
  // The result is not kept in the store by this function; it is carried in xbend, past the strand
  // model, to the composition step.
  const float xbend = runBoxModel(store, rs, store.initialFillLength);

  writeRecord(rs, {Dest::Console}, kStrandBanner);
  runStrand1d(store, rs, 0, 0, store.initialFillLength);

  writeRecord(rs, {Dest::Console}, kSlabBanner);
  evaluateSlabComposition(store, rs, xbend);
}

void runSlabAndIntermix(CaseStore& store, RunStreams& rs) {
  writeLine(rs, {Dest::Cob});
  writeLine(rs, {Dest::Cob}, {"uofil -- speed(i,1),speed(i,2)"});
  for (int i = 1; i <= store.speed.count; ++i) {
    writeLine(rs, {Dest::Cob}, {i, store.speed(i, 1), store.speed(i, 2)});
  }
  writeLine(rs, {Dest::Cob});

  // With the flag at 0, tundv and its count stay as they were on entry.
  if (store.tundishFlag != 0) {
    // The inlet history of the box model: the rows of the outlet history
    // that exist (ntds of them), so that the last computed or stored row
    // stays the last one the box model sees.
    const int rows = std::clamp(store.ntds, 0, store.grid.historyRows);
    writeLine(rs, {Dest::Cob});
    writeLine(rs, {Dest::Cob}, {"uofil -- tundv(i,1),tundv(i,2)"});
    for (int i = 1; i <= rows; ++i) {
      store.tundv(i, 1) = store.ctund0(i, 1);
      store.tundv(i, 2) = store.ctund0(i, 2);
      writeLine(rs, {Dest::Cob}, {i, store.tundv(i, 1), store.tundv(i, 2)});
    }
    // Must equal the number of rows just copied: a larger count would expose old rows behind them.
    // A negative ntds is clamped, so it gives 0 rows.
    store.tundv.count = rows;
    writeLine(rs, {Dest::Cob});
  }

  runSlabModel(store, rs);
  // Has to run before the cuts are sought: a comparison with NaN is false, so a NaN profile would
  // look like a level never reached and yield the end of the domain as a plausible cut.
  checkProfilesAreNumbers(store, rs);
  intermixReport(store, rs);
}

void checkProfilesAreNumbers(const CaseStore& store, RunStreams& rs) {
  for (int i = 1; i <= store.grid.slabPoints; ++i) {
    const float values[] = {store.DS(i), store.cAVG16(i), store.cAVGCS(i), store.cCenterline(i),
                            store.cSurface(i)};
    for (float v : values) {
      // Rejects infinities as well as NaN. The first bad point ends the run, so its index is the
      // only one reported.
      if (std::isfinite(v)) continue;
      const std::initializer_list<Dest> kTo = {Dest::Console, Dest::Dst, Dest::Out};
      errorLine(rs, kTo,
                {"Error: the composition profiles hold values that are not numbers at point ", i});
      errorLine(rs, kTo, {"check the deck: density, section dimensions, casting speeds,"});
      stopWith(rs, kTo, {"solidification law, end time and domain lengths"});
    }
  }
}

}  // namespace korva
