/*
 * Turns the finished profiles into the intermix report and leaves the selected cuts in the store.
 * The cuts of every criterion are first found with the case's two levels; the selected pair then
 * feeds the warning and the result boxes, and the full set returns as the closing rows of the
 * criterion tables. Between boxes and tables, each element gets its own pair of levels, which the
 * table rows read back. DS and the profiles must be complete and finite on entry, since every cut
 * is a position looked up in them.
 */
#include "slab/intermix.h"

#include <ostream>
#include <string>

#include "slab/cut_positions.h"
#include "slab/profiles.h"
#include "store/element_spec.h"
#include "textio/layout.h"

namespace korva {

namespace {

// What the table of one criterion needs besides its numbers: the name printed in front of its
// summary row, which has to fit the A6 field, and the parsed title with the column heads.
struct Criterion {
  const char* label;
  Layout header;
};

// Takes k from 1 to 5 and does not check it. The entries must stay in the order in which
// criterionCuts numbers the criteria, because the same k selects the title here and the cuts
// there; a swapped pair would print right numbers under the wrong title. The table is a
// function-local static, so the layouts are parsed on the first call only.
const Criterion& criterion(int k) {
  static const Criterion kTable[kCriteria] = {
      {"A16",
       parseLayout(
           R"((/,'Criterion 1 (16 point average across slab/bloom):',/,11X,'    dold(m)       dnew(m)       dist(m)    Problem?'))")},
      {"Acs",
       parseLayout(
           R"((/,'Criterion 2 (average of surface and centerline):',/,11X,'    dold(m)       dnew(m)       dist(m)    Problem?'))")},
      {"Ccs",
       parseLayout(
           R"((/,'Criterion 3 (satisfy criterion for both surface and',' centerline):',/,11X,'    dold(m)       dnew(m)       dist(m)    Problem?'))")},
      {"Csf",
       parseLayout(
           R"((/,'Criterion 4 (surface only):',/,11X,'    dold(m)       dnew(m)       dist(m)    Problem?'))")},
      // The centreline-only criterion has its own label.
      {"Cct",
       parseLayout(
           R"((/,'Criterion 5 (centerline only):',/,11X,'    dold(m)       dnew(m)       dist(m)    Problem?'))")},
  };
  return kTable[k - 1];
}

}  // namespace

void intermixReport(CaseStore& store, RunStreams& rs) {
  // The four numbers are taken in the order first DS, last DS, dold, dnew, so the simulated range
  // stands above the mixing range.
  static const Layout kDomainWarning = parseLayout(
      R"((/,' ==========================================================',/,' |WARNING: Mixing range exceeds simulation domain!,       |',/,' |         Please check the input data carefully!         |',/,' |         (especially the simulated domain length)       |',/,' |                                                        |',/,' |The simulated length is from ',F8.3,' m to ',F8.3,' m   |',/,' |The mixing range is from     ',F8.3,' m to ',F8.3,' m   |',/,' =========================================================='))");
  static const Layout kDstBox = parseLayout(
      R"((/,'===========================================================',/,'| Mixing length is        From old cut= ',F7.2,' m',8X,' |',/,'| ',F7.3,' m (total)         To new cut= ',F7.2,' m',8X,' |',/,'|                                                         |',/,'| Relative to transition point',1X,A24,'   |',/,'|                                                         |',/,'| ',A6,' is critical at old cut (dold)                    |',/,'| ',A6,' is critical at new cut (dnew)                    |',/,'==========================================================='))");
  // Differs from the .dst box only in the total, which has two decimals here and three there:
  // 3.456 m shows as 3.456 in .dst and as 3.46 in .out.
  static const Layout kOutBox = parseLayout(
      R"((/,'===========================================================',/,'| Mixing length is        From old cut= ',F7.2,' m',8X,' |',/,'| ',F7.2,' m (total)         To new cut= ',F7.2,' m',8X,' |',/,'|                                                         |',/,'| Relative to transition point',1X,A24,'   |',/,'|                                                         |',/,'| ',A6,' is critical at old cut (dold)                    |',/,'| ',A6,' is critical at new cut (dnew)                    |',/,'==========================================================='))");
  static const Layout kDiagram = parseLayout(
      R"((/,'           Old cut      New cut',/,'   -----------|------------|------------',/,'              |            |                 casting ',/,'    old grade | intermixed | new grade      <-------',/,'              |            |                direction',/,'   -------------------------------------',/,'      z<0          z=0          z>0',/,'               (transition',/,'                  point)',/,' See .dst file for more info     '))");
  static const Layout kMeniscusBox = parseLayout(
      R"((/,'==========================================================',/,'| Mixing length is        From old cut= ',F7.2,' m',8X,' |',/,'|                           To new cut= ',F7.2,' m',8X,' |',/,'|                                                         |',/,'| Relative to meniscus at ladle open                      |',/,'|                                                         |',/,'|    Strand weight, tperm,                                |',/,'|          (per unit cast length): ',F7.2,' tonnes/m       |',/,'|    Heat boundary offset distance, heatb                 |',/,'|          (above meniscus at ladle open): ',F7.2,' m      |',/,'=========================================================='))");
  static const Layout kLegend1 = parseLayout(
      R"((/,'dold:  end of old grade (start of intermixed slab/bloom)',/,'       (distance measured from transition point) (m)',/,'dnew:  start of new grade (end of intermixed slab/bloom)',/,'       (distance measured from transition point) (m)',/,'dist:  total length of intermixed slab/bloom (m)',/,'A16:   mixing criterion: 16 point avg. across slab/bloom (m)',/,'Acs:   mixing criterion: average centerline and surface (m)',/,'Ccs:   mixing criterion: satisfy both centerline and',/,'       surface (m)',/,'none:  no problem caused by this element'))");
  static const Layout kLegend2 = parseLayout(
      R"(('start: this element causes start of intermixed slab/bloom',/,'end:   this element causes end of intermixed slab/bloom',/,'s&e:   this element causes both start and end of',' intermixed slab/bloom',/,/,'NOTE: If dnew < dold (e.g. dnew=-5m & dold=1.2m), no part',/,'      of slab/bloom needs downgrading, & the dividing line',/,'      between the two grades can be anywhere between',/,'      dnew & dold.',/,'========================================================='))");
  // Serves both kinds of table row: name, old cut, new cut, dist and tag. The summary row of a
  // criterion passes no tag, so the last A6 has no value there.
  static const Layout kRow = parseLayout(R"((A6,3X,3(3X,F8.3,3X),3X,A6))");

  // Overall cuts of every criterion with the case's two levels.
  Cuts overall[kCriteria];
  // Done once, before anything is printed, so that the boxes and the summary rows further down
  // show the same cuts.
  for (int k = 1; k <= kCriteria; ++k) {
    overall[k - 1] = criterionCuts(store, k, store.newCutLevel, store.oldCutLevel);
  }

  // The deck reader admits 1..5 only; anything else reads as the last one.
  const int chosen = store.criterionChoice >= 1 && store.criterionChoice <= kCriteria
                         ? store.criterionChoice
                         : kCriteria;
  // The total below is the plain difference, unlike the dist of Cuts, which stops at 0. With dnew
  // = -5 and dold = 1.2 the boxes show -6.2 while the table row shows 0.
  const float dnew = overall[chosen - 1].pNew;
  const float dold = overall[chosen - 1].pOld;
  // Negative when the new cut lies before the old one; the legend explains.
  const float total = dnew - dold;

  // Only warns; the report goes on with the clipped cuts. With DS running from -10 to 15, a new
  // level that is never reached gives dnew = 15, the last point, and so sets newEnd.
  if (clippedEnds(store, overall[chosen - 1]).any()) {
    warnRecord(rs, MessageCode::MixingPastDomain, {Dest::Out, Dest::Console, Dest::Dst},
               kDomainWarning, {store.DS(1), store.DS(store.grid.slabPoints), dold, dnew});
  }

  // The longer of the two texts has exactly 24 characters, the width of both FixedText<24> and the
  // A24 field, so a longer wording needs both widened, and the box frame with them.
  const FixedText<24> label(store.heatb == 0 ? "(meniscus at ladle open)" : "(heat boundary)");
  writeRecord(rs, {Dest::Dst}, kDstBox,
              {dold, total, dnew, label, store.oldCritName, store.newCritName});
  writeRecord(rs, {Dest::Out}, kOutBox,
              {dold, total, dnew, label, store.oldCritName, store.newCritName});
  writeRecord(rs, {Dest::Dst}, kDiagram);
  writeRecord(rs, {Dest::Out}, kDiagram);
  // Adding heatb moves the origin from the transition point to the meniscus: dold = -1.5 with
  // heatb = 0.8 prints as -0.7. With heatb at 0 both origins coincide and the box would only
  // repeat the cuts above.
  if (store.heatb != 0) {
    writeRecord(rs, {Dest::Dst}, kMeniscusBox,
                {dold + store.heatb, dnew + store.heatb, store.tperm, store.heatb});
  }
  writeRecord(rs, {Dest::Dst}, kLegend1);
  writeRecord(rs, {Dest::Dst}, kLegend2);

  // Every element's own levels, by the same mapping the cut levels use.
  for (int e = 1; e <= store.elementCount; ++e) {
    // A reference, not a copy: the limits have to land in the store, where the table loop and
    // later readers find them. This loop must therefore finish before the first table row is
    // computed.
    ElementSpec& el = store.elements(e);
    const DimlessLimits limits = elementDimlessLimits(el);
    el.newLimitDimless = limits.newLimit;
    el.oldLimitDimless = limits.oldLimit;
  }

  // One table per criterion, with a row for each element and then the summary row from the case's
  // levels. With no elements, a table still has its title and summary row.
  for (int k = 1; k <= kCriteria; ++k) {
    const Criterion& c = criterion(k);
    writeRecord(rs, {Dest::Dst}, c.header);
    for (int e = 1; e <= store.elementCount; ++e) {
      const ElementSpec& el = store.elements(e);
      // Cuts holds the new cut first, but the row prints the old one first, as the column heads
      // do. The tag does not depend on k, so an element carries the same tag in all five tables,
      // even where its cuts under another criterion differ.
      const Cuts cuts = criterionCuts(store, k, el.newLimitDimless, el.oldLimitDimless);
      writeRecord(rs, {Dest::Dst}, kRow,
                  {el.name, cuts.pOld, cuts.pNew, cuts.dist, problemTag(store, e)});
    }
    const Cuts& all = overall[k - 1];
    writeRecord(rs, {Dest::Dst}, kRow, {c.label, all.pOld, all.pNew, all.dist});
  }

  writeProfileFiles(store, rs);

  // The same values as in the boxes, without the heatb shift. The cuts of the other criteria are
  // not kept.
  store.dnew = dnew;
  store.dold = dold;
}

}  // namespace korva
