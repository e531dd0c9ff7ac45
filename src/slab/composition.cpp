#include "slab/composition.h"

#include <algorithm>

#include "kinematics/kinematics.h"
#include "slab/solidification.h"
#include "slab/table_lookup.h"
#include "textio/layout.h"

namespace korva {

void evaluateSlabComposition(CaseStore& store, RunStreams& rs, float xbend) {
  static const Layout kRcbHeader = parseLayout(
      R"(('#Distribution of element B along casting direction',/,'#=====================================================',/,'#"DS", Distance down Slab,',/,'#"cAVG16", AVeraGe of 16 points across slab/bloom thickness',/,'#"cAVGCS", AVeraGe of Surface & Centerline',/,'#=====================================================',/,'# DS (m)       ','   cAVG16    ','     cAVGCS    ','     Centerline','     Surface  '))");
  static const Layout kRcbRow = parseLayout(R"((10E15.6))");

  // The freezing time of a thickness point depends on its distance from the
  // surface only (width point 1: the width term is half the larger
  // dimension), so the 16 times serve every product point.
  Vec<float, kThickPoints> tsol;
  for (int j = 1; j <= kThickPoints; ++j) {
    const float d = std::min(store.widthGrid(kWidthPoints) - store.widthGrid(1),
                             store.thickGrid(kThickPoints) - store.thickGrid(j));
    tsol(j) = shellTime(store, d);
  }

  const float boxLimit = xbend - 0.005f;
  const int points = store.grid.slabPoints;
  const float ds = store.domainLength / (static_cast<float>(points - 1) + 1e-20f);
  for (int i = 1; i <= points; ++i) {
    const float offset = static_cast<float>(i - 1) * ds;
    store.DS(i) = offset;
    // Distance of the product point from the meniscus at ladle open:
    // positive for product cast before ladle open.
    const float pos = store.domainLeadLength - offset;
    const float tau = meniscusPassageTime(pos, store.ladleOpenPoint, store.speed);
    for (int j = 1; j <= kThickPoints; ++j) {
      const float ts = tau + tsol(j);
      float depth = castLengthBetween(tau, ts, store.speed);
      if (ts < 0) depth = 0;
      store.slabConc(i, j) = boxLimit > depth ? boxTableLookup(store, depth, ts)
                                              : strandTableLookup(store, depth - boxLimit, ts);
    }
    store.cCenterline(i) = store.slabConc(i, 1);
    store.cSurface(i) = store.slabConc(i, kThickPoints);
  }

  for (int i = 1; i <= points; ++i) {
    store.DS(i) = store.DS(i) - store.domainLeadLength - store.heatb;
  }

  writeRecord(rs, {Dest::Rcb}, kRcbHeader);
  for (int i = 1; i <= points; ++i) {
    float sum = 0;
    for (int j = 1; j <= kThickPoints; ++j) sum += store.slabConc(i, j);
    store.cAVG16(i) = sum / (16 + 1e-30f);
    store.cAVGCS(i) = (store.slabConc(i, kThickPoints) + store.slabConc(i, 1)) * 0.5f;
    writeRecord(
        rs, {Dest::Rcb}, kRcbRow,
        {store.DS(i), store.cAVG16(i), store.cAVGCS(i), store.cCenterline(i), store.cSurface(i)});
  }
}

}  // namespace korva
