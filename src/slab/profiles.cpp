/*
 * Writes the dimensionless profiles as element compositions, to four files that share one row
 * format and differ in the profile used. A single value buffer serves first for the element names
 * of the column record and then for the data rows, so the headings of all files are written before
 * the first row overwrites it.
 */
#include "slab/profiles.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <span>
#include <utility>

#include "textio/layout.h"

namespace korva {

namespace {

constexpr int kFiles = 4;

// Room for DS and one value per element.
using RecordValues = std::array<Value, kMaxElements + 1>;

// Builds the full array by pack expansion, one Value per index, so it does not rely on Value
// having a default constructor.
template <std::size_t... I>
RecordValues blankValues(std::index_sequence<I...>) {
  // The index is only there to drive the expansion; the comma operator discards it and keeps the
  // zero.
  return {{(static_cast<void>(I), Value(0.0f))...}};
}

}  // namespace

void writeProfileFiles(const CaseStore& store, RunStreams& rs) {
  static const Layout kDescription[kFiles] = {
      parseLayout(
          R"(('#========================================================',/,'#The composition profiles are obtained by averaging 16',/,'#datum points across slab/bloom thickness.',/,'#"DS" means "Distance down Slab".',/,'#========================================================'))"),
      parseLayout(
          R"(('#========================================================',/,'#The composition profiles are obtained by averaging ',/,'#compositions of surface and centerline.',/,'#"DS" means "Distance down Slab".',/,'#========================================================'))"),
      parseLayout(
          R"(('#========================================================',/,'#Composition profiles along slab/bloom centerline.',/,'#"DS" means "Distance down Slab".',/,'#========================================================'))"),
      parseLayout(
          R"(('#========================================================',/,'#Composition profiles along slab/bloom surface.',/,'#"DS" means "Distance down Slab".',/,'#========================================================'))"),
  };
  static const Layout kColumns = parseLayout(R"(('#DS (m)',2X,10(4X,A6)))");
  static const Layout kRow = parseLayout(R"((10F10.5))");

  // Descriptions, files and profiles are matched by position alone, so a change of order in one
  // array must be made in all three.
  const Dest files[kFiles] = {Dest::Av1, Dest::Av2, Dest::Cct, Dest::Csf};
  const RunVec<float>* const profiles[kFiles] = {&store.cAVG16, &store.cAVGCS, &store.cCenterline,
                                                 &store.cSurface};
  // Caps the element count so that slot n, the last one a data row fills, stays inside the buffer
  // of kMaxElements + 1.
  const int n = std::min(store.elementCount, kMaxElements);

  RecordValues values = blankValues(std::make_index_sequence<kMaxElements + 1>());
  // Names start at slot 0 because the DS heading is literal text in the layout; in the data rows
  // DS takes slot 0 and element e moves to slot e.
  for (int e = 1; e <= n; ++e)
    values[static_cast<std::size_t>(e - 1)] = Value(store.elements(e).name);
  for (int f = 0; f < kFiles; ++f) {
    writeRecord(rs, {files[f]}, kDescription[f]);
    writeRecord(rs, {files[f]}, kColumns, std::span<const Value>(values.data(), n));
  }

  for (int i = 1; i <= store.grid.slabPoints; ++i) {
    for (int f = 0; f < kFiles; ++f) {
      const float c = (*profiles[f])(i);
      values[0] = Value(store.DS(i));
      for (int e = 1; e <= n; ++e) {
        const ElementSpec& el = store.elements(e);
        // Linear between the grades: c = 0 gives cOld and c = 1 gives cNew. With cOld = 0.20, cNew
        // = 0.60 and c = 0.25 the result is 0.20 + 0.40 x 0.25 = 0.30.
        values[static_cast<std::size_t>(e)] = Value(el.cOld - (el.cOld - el.cNew) * c);
      }
      writeRecord(rs, {files[f]}, kRow, std::span<const Value>(values.data(), n + 1));
    }
  }
}

}  // namespace korva
