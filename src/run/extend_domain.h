// Lengthening the evaluated length of a clipped answer. When the selected
// criterion's old cut lies at or before the old end of the evaluated length,
// or its new cut at or beyond the new end, the cut there is only a bound: the
// mixing runs on past it. The case is then run again in memory with a longer
// evaluated length on the clipped side (a deck edit of domainLeadLength
// and/or domainLength) until both cuts lie inside it with a margin, so that
// the run with that edit is the run of the deck with that domain typed in.
//
// The margin on each side is the larger of 2 m and 10 % of the evaluated
// length; the evaluated length grows by about half of itself (at least 10 m,
// in whole metres) each time, up to kMaxDomainLength. A heat outside its grade has no cut that any
// length mends, so such a case is never extended.
#pragma once

#include <optional>
#include <string>

#include "run/case_in_memory.h"
#include "run/deck_edit.h"

namespace korva {

// The longest evaluated length an extension goes to, in metres.
inline constexpr double kMaxDomainLength = 200.0;

struct DomainExtension {
  // false: the answer was not clipped, or the case is outside what an
  // extension mends; the edit is then empty.
  bool extended = false;
  // The edit to run the case with (domainLeadLength and domainLength set).
  DeckEdit edit;
  double leadLength = 0;  // m, as the edit writes them
  double length = 0;
  // false: the maximum length was reached with a cut still clipped or
  // within the margin; the edit is the longest tried.
  bool inside = true;
};

// The extension the case needs (input.edit, if any, stays applied under
// it). Runs the case in memory once, and again for every length tried.
DomainExtension extendDomain(const CaseInput& input);

// "evaluated length extended to 60.0 m (lead 20.0 m)", with " (the cuts
// still reach its ends at the maximum of 200 m)" when they do.
std::string extensionText(const DomainExtension& extension);

}  // namespace korva
