/*
 * Gathers the reasons that speak against a run's answer and derives the yes or no from them.
 * decideVerdict leaves the tests to clippedEnds, the two grade checks and massBalanceNotReliable,
 * while the local helpers turn their outcomes into reasons with finished sentences. The store is
 * only read, so the cuts, both cut levels and the mass balance error must already be in it. Codes
 * are kept apart from the sentences, so rewording a sentence leaves what programs match on
 * unchanged.
 */
#include "result/verdict.h"

#include <algorithm>
#include <cmath>

#include "slab/cut_positions.h"
#include "textio/number_text.h"

namespace korva {

namespace {

std::string pastEnd(const char* side, float end) {
  std::string text = "the mixing runs past the ";
  text.append(side).append(" end of the evaluated length (");
  text.append(fixedText(end, 2)).append(" m)");
  return text;
}

std::string outsideGrade(const char* heat, const std::string& element, float c, float lo,
                         float hi) {
  std::string text = "the ";
  text.append(heat).append(" heat is outside its grade: ").append(element).append(" ");
  text.append(significantText(c)).append(" with the grade ").append(significantText(lo));
  text.append(" to ").append(significantText(hi));
  return text;
}

// The clipped ends of criterion k's cuts.
void addClipped(const CaseStore& s, const Cuts& cuts, int k, bool ofAnswer,
                std::vector<VerdictReason>& out) {
  // The two ends are tested independently, so one criterion can add two reasons, the old end
  // first.
  const ClippedEnds ends = clippedEnds(s, cuts);
  if (ends.oldEnd) {
    out.push_back({VerdictCode::MixingPastOldEnd, pastEnd("old", s.DS(1)), k, {}, ofAnswer});
  }
  if (ends.newEnd) {
    out.push_back(
        {VerdictCode::MixingPastNewEnd, pastEnd("new", s.DS(s.grid.slabPoints)), k, {}, ofAnswer});
  }
}

}  // namespace

std::string_view verdictCodeName(VerdictCode code) {
  switch (code) {
    case VerdictCode::MixingPastOldEnd:
      return "mixing_past_old_end";
    case VerdictCode::MixingPastNewEnd:
      return "mixing_past_new_end";
    case VerdictCode::OldHeatOutsideGrade:
      return "old_heat_outside_grade";
    case VerdictCode::NewHeatOutsideGrade:
      return "new_heat_outside_grade";
    case VerdictCode::MassBalanceNotReliable:
      return "mass_balance_not_reliable";
  }
  // Without a default case a compiler can warn when a new enumerator has no name here; only a
  // value outside the enumeration reaches this line.
  return "";
}

Verdict decideVerdict(const CaseStore& s) {
  Verdict v;
  // The answer's cuts, as the intermix report left them.
  addClipped(s, Cuts{s.dnew, s.dold, 0}, s.criterionChoice, true, v.reasons);
  for (int e = 1; e <= s.elementCount; ++e) {
    const ElementSpec& el = s.elements(e);
    // Named as JSON names it: without blanks at either end.
    std::string_view padded = el.name.trimmed();
    // For a name of blanks only the search gives npos; the minimum turns that into the size, so
    // substr returns an empty name instead of throwing.
    const std::string name(padded.substr(std::min(padded.find_first_not_of(' '), padded.size())));
    if (oldHeatOutsideGrade(el)) {
      v.reasons.push_back({VerdictCode::OldHeatOutsideGrade,
                           outsideGrade("old", name, el.cOld, el.oldMin, el.oldMax), 0, name,
                           true});
    }
    if (newHeatOutsideGrade(el)) {
      v.reasons.push_back({VerdictCode::NewHeatOutsideGrade,
                           outsideGrade("new", name, el.cNew, el.newMin, el.newMax), 0, name,
                           true});
    }
  }
  if (massBalanceNotReliable(s)) {
    std::string text = "the tundish's mass balance of the old grade is off by ";
    // The sign is dropped and the fraction becomes whole percent: -0.12 reads as "12 %".
    text.append(fixedText(std::fabs(static_cast<double>(s.massBalanceError)) * 100.0, 0));
    text.append(" %, so its outlet history is not reliable");
    v.reasons.push_back({VerdictCode::MassBalanceNotReliable, text, 0, {}, true});
  }
  // Must stay ahead of the loop below: so far the list has only reasons of the answer, and a
  // clipped cut of another criterion must not turn holds to false.
  v.holds = v.reasons.empty();
  for (int k = 1; k <= kCriteria; ++k) {
    // The selected criterion was handled first; taking it again would list its clipped ends twice.
    if (k != s.criterionChoice) {
      addClipped(s, criterionCuts(s, k, s.newCutLevel, s.oldCutLevel), k, false, v.reasons);
    }
  }
  return v;
}

}  // namespace korva
