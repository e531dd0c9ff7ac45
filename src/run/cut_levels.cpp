/*
 * Reduces the dimensionless limits of the single elements to one old-side and one new-side level,
 * then reports both as text lines and as two-point limit files. Levels and critical elements pass
 * through the case store, so the levels must be computed before they are written.
 */
#include "run/cut_levels.h"

#include <ostream>
#include <string>

#include "run/job_setup.h"
#include "textio/layout.h"

namespace korva {

void computeCutLevels(CaseStore& s) {
  // These start values bound the search: an old limit above 1 or a new limit of 0 or less moves
  // nothing. Old limits 0.7, 0.4 and 0.4 give level 0.4 with element 3.
  s.oldCutLevel = 1.0f;
  s.newCutLevel = 0.0f;
  s.oldCritIndex = 1;
  s.newCritIndex = 1;
  s.oldCritName = s.elements(1).name;
  s.newCritName = s.elements(1).name;
  for (int i = 1; i <= s.elementCount; ++i) {
    const ElementSpec& e = s.elements(i);
    const DimlessLimits lim = elementDimlessLimits(e);
    // Ties on the old side go to the later element, on the new side to the
    // earlier one.
    if (s.oldCutLevel >= lim.oldLimit) {
      s.oldCutLevel = lim.oldLimit;
      s.oldCritIndex = i;
      s.oldCritName = e.name;
    }
    if (s.newCutLevel < lim.newLimit) {
      s.newCutLevel = lim.newLimit;
      s.newCritIndex = i;
      s.newCritName = e.name;
    }
  }
}

void writeCutLevels(CaseStore& s, RunStreams& rs) {
  for (Dest d : {Dest::Dst, Dest::Console}) {
    writeLine(rs, {d}, {"Lower concentration limit for all", " elements is: ", s.oldCutLevel});
    writeLine(rs, {d}, {"Upper concentration limit for all", " elements is: ", s.newCutLevel});
  }

  static const Layout kMinHead = parseLayout(R"(('# Lower concentration limit for elements'))");
  static const Layout kMaxHead = parseLayout(R"(('# Upper concentration limit for elements'))");

  createJobFile(s, rs, Dest::Min);
  writeRecord(rs, {Dest::Min}, kMinHead);
  // Two points at one level make a flat line from DS(1) to 0; the .max file continues from 0 to
  // DS(60).
  writeLine(rs, {Dest::Min}, {s.DS(1), s.oldCutLevel});
  writeLine(rs, {Dest::Min}, {"     0.0       ", s.oldCutLevel});

  createJobFile(s, rs, Dest::Max);
  writeRecord(rs, {Dest::Max}, kMaxHead);
  writeLine(rs, {Dest::Max}, {"     0.0       ", s.newCutLevel});
  writeLine(rs, {Dest::Max}, {s.DS(60), s.newCutLevel});
}

}  // namespace korva
