/*
 * Gives the time at which the shell reaches a given thickness, and derives the constants, lengths
 * and grids that depend on that law. The time functions read their constants from the store, so
 * the set-up has to fill them before either regime is evaluated.
 */
#include "slab/solidification.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "textio/layout.h"

namespace korva {

namespace {

// Inverts s = K t^p. With K = 0.003, p = 0.5 and s = 0.03 the ratio is 10 and the time 10^2 = 100
// s.
float firstRegimeTime(const CaseStore& store, float s) {
  return std::pow(s / store.akshll, 1.0f / store.expn1);
}

// The absolute value keeps the base of the power from going negative, where a fractional exponent
// would give NaN.
float secondRegimeTime(const CaseStore& store, float s) {
  return std::pow(std::fabs(s - store.shellOffsetA) / store.shellCoefB, 1.0f / store.expn2);
}

}  // namespace

float shellTime(const CaseStore& store, float s) {
  if (store.shellBreak > s) return firstRegimeTime(store, s);
  return secondRegimeTime(store, s);
}

void setUpSlabGeometry(CaseStore& store, RunStreams& rs) {
  static const Layout kRegionError = parseLayout(
      R"((/,' ==========================================================',/,' |ERROR:   Box model region exceeds metallurgical length! |',/,' |         Please check the input data carefully!         |',/,' |                                                        |',/,' |         The metallurgical length is   ',F8.3,' m       |',/,' |         The box model region is up to ',F8.3,' m       |',/,' |                                                        |',/,' |SUGGEST: Reduce box lengths of strand model.            |',/,' =========================================================='))");

  // Law constants: the second regime meets the first at shellBreak with the
  // same thickness and growth rate.
  const float K = store.akshll;
  const float p = store.expn1;
  const float q = store.expn2;
  store.halfThick = std::min(store.sectionDim1 / 2, store.sectionDim2 / 2);
  store.shellBreak = store.fracsh * store.halfThick;
  const float s1 = store.shellBreak;
  // When p equals q, A becomes 0 and B becomes K, so the second regime is simply the first one
  // continued.
  store.shellOffsetA = (1 - p / q) * s1;
  store.shellCoefB = (p / q) * std::pow(s1, 1 - q / p) * std::pow(K, q / p);

  // The same choice as in shellTime, taken at the mid-plane: only a fracsh above 1 leaves the
  // whole section in the first regime.
  store.tSolidFull = store.shellBreak > store.halfThick ? firstRegimeTime(store, store.halfThick)
                                                        : secondRegimeTime(store, store.halfThick);
  store.metLength = store.tSolidFull * store.vcmax;
  store.boxRegionEnd = store.boxLen1 + store.boxLen2;
  store.strl = store.metLength - store.boxRegionEnd;
  // A metallurgical length of 12.5 m with a box region of 3 m leaves 9.5 m for the strand model;
  // the reverse stops here, before slabConc and the grids are touched.
  if (store.strl < 0) {
    stopWith(rs, {Dest::Console, Dest::Out, Dest::Dst}, kRegionError,
             {store.metLength, store.boxRegionEnd});
  }

  store.slabConc.fill(0);

  // The width grid spans the larger dimension, the thickness grid the
  // smaller; both from 0 at the mid-plane, by repeated addition.
  float dimWidth = store.sectionDim1;
  float dimThick = store.sectionDim2;
  if (store.sectionDim2 > store.sectionDim1) std::swap(dimWidth, dimThick);
  // The divisors are the numbers of intervals, one less than kWidthPoints and kThickPoints, and
  // must change with them. A smaller dimension of 0.24 m gives dz = 0.12 / 15 = 0.008 m, so point
  // 16 lies at the surface, 0.12 m.
  const float dy = (dimWidth * 0.5f) / 33;
  const float dz = (dimThick * 0.5f) / 15;
  store.widthGrid(1) = 0;
  for (int k = 2; k <= kWidthPoints; ++k) store.widthGrid(k) = store.widthGrid(k - 1) + dy;
  store.thickGrid(1) = 0;
  for (int j = 2; j <= kThickPoints; ++j) store.thickGrid(j) = store.thickGrid(j - 1) + dz;
}

}  // namespace korva
