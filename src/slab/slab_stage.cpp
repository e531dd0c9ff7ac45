#include "slab/slab_stage.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "slab/composition.h"
#include "slab/intermix.h"
#include "slab/solidification.h"
#include "slab/write_helpers.h"
#include "strand/box_model.h"
#include "strand/strand_model.h"
#include "textio/free_format.h"
#include "textio/layout.h"

namespace korva {

namespace {

void writeBanner(RunStreams& rs, const Layout& banner) { putRecord(rs.console, banner); }

}  // namespace

void runSlabModel(CaseStore& store, RunStreams& rs) {
  static const Layout kBoxBanner = parseLayout(
      R"((/,' =================================================',/,' Backmixing box model running',/,' ================================================='))");
  static const Layout kStrandBanner = parseLayout(
      R"((/,' =================================================',/,' Strand1d running',/,' ================================================='))");
  static const Layout kSlabBanner = parseLayout(
      R"((/,' =================================================',/,' Slab model running',/,' ================================================='))");

  setUpSlabGeometry(store, rs);

  if (rs.console) writeFree(*rs.console);
  writeBanner(rs, kBoxBanner);
  const float xbend = runBoxModel(store, rs, store.initialFillLength);

  writeBanner(rs, kStrandBanner);
  runStrand1d(store, rs, 0, 0, store.initialFillLength);

  writeBanner(rs, kSlabBanner);
  evaluateSlabComposition(store, rs, xbend);
}

void runSlabAndIntermix(CaseStore& store, RunStreams& rs) {
  if (rs.cob) {
    std::ostream& cob = *rs.cob;
    writeFree(cob);
    writeFree(cob, {"uofil -- speed(i,1),speed(i,2)"});
    for (int i = 1; i <= store.speed.count; ++i) {
      writeFree(cob, {i, store.speed(i, 1), store.speed(i, 2)});
    }
    writeFree(cob);
  }

  if (store.tundishFlag != 0) {
    // The inlet history of the box model: the rows of the outlet history
    // that exist (ntds of them), so that the last computed or stored row
    // stays the last one the box model sees.
    const int rows = std::clamp(store.ntds, 0, kHistoryRows);
    if (rs.cob) {
      writeFree(*rs.cob);
      writeFree(*rs.cob, {"uofil -- tundv(i,1),tundv(i,2)"});
    }
    for (int i = 1; i <= rows; ++i) {
      store.tundv(i, 1) = store.ctund0(i, 1);
      store.tundv(i, 2) = store.ctund0(i, 2);
      if (rs.cob) writeFree(*rs.cob, {i, store.tundv(i, 1), store.tundv(i, 2)});
    }
    store.tundv.count = rows;
    if (rs.cob) writeFree(*rs.cob);
  }

  runSlabModel(store, rs);
  checkProfilesAreNumbers(store, rs);
  intermixReport(store, rs);
}

void checkProfilesAreNumbers(const CaseStore& store, RunStreams& rs) {
  for (int i = 1; i <= 60; ++i) {
    const float values[] = {store.DS(i), store.cAVG16(i), store.cAVGCS(i), store.cCenterline(i),
                            store.cSurface(i)};
    for (float v : values) {
      if (std::isfinite(v)) continue;
      spread(
          rs, {Dest::Console, Dest::Dst, Dest::Out},
          freeFormatLine(
              {"Error: the composition profiles hold values that are not numbers at point ", i}) +
              freeFormatLine({"check the deck: density, section dimensions, casting speeds,"}) +
              freeFormatLine({"solidification law, end time and domain lengths"}));
      stopRun(rs);
    }
  }
}

}  // namespace korva
