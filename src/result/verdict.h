// Whether the answer of a complete run holds: decided once from the store
// after the intermix report. The answer (the selected criterion's cuts and
// the downgraded tonnes) holds unless one of the reasons below applies to
// it; the clipped cuts of the other criteria are listed as reasons of those
// criteria only and leave the answer as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/case_store.h"

namespace korva {

enum class VerdictCode {
  MixingPastOldEnd,        // the old cut at or before DS(1): a bound, not a cut
  MixingPastNewEnd,        // the new cut at or beyond the last point of DS
  OldHeatOutsideGrade,     // an element of the old heat outside the old grade
  NewHeatOutsideGrade,     // an element of the new heat outside the new grade
  MassBalanceNotReliable,  // the tundish's mass balance of the old grade is off
};

// "mixing_past_old_end", ...: the code a program reads in JOB.json.
std::string_view verdictCodeName(VerdictCode code);

struct VerdictReason {
  VerdictCode code{};
  // "the mixing runs past the new end of the evaluated length (7.06 m)"
  std::string text;
  // 1..5: the criterion whose cut is clipped; 0 for a reason of the case.
  int criterion = 0;
  // The element a heat outside its grade is outside in ("C"); else empty.
  std::string element;
  // Whether it is a reason of the answer (false: of another criterion only).
  bool ofAnswer = true;
};

struct Verdict {
  bool holds = true;  // no reason of the answer applies
  // The reasons of the answer first (the selected criterion's clipped ends,
  // the heats outside their grade, element by element, the mass balance),
  // then the clipped ends of the other criteria, criterion by criterion.
  std::vector<VerdictReason> reasons;
};

// The verdict of the run the store holds (it requires the intermix report).
Verdict decideVerdict(const CaseStore& store);

}  // namespace korva
