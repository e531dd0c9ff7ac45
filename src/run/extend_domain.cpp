#include "run/extend_domain.h"

#include <algorithm>
#include <cmath>

#include "result/run_result.h"
#include "result/verdict.h"
#include "store/case_store.h"
#include "textio/number_text.h"

namespace korva {

namespace {

struct Ends {
  bool oldShort = false;  // the old cut lies within the margin of DS(1)
  bool newShort = false;  // the new cut lies within the margin of the last point of DS
};

// Which side of the evaluated length the answer's cuts need more of.
Ends shortEnds(const CaseStore& s, const Verdict& verdict) {
  Ends ends;
  const double length = static_cast<double>(s.domainLength);
  const double margin = std::max(2.0, 0.1 * length);
  for (const VerdictReason& why : verdict.reasons) {
    if (!why.ofAnswer) continue;
    ends.oldShort = ends.oldShort || why.code == VerdictCode::MixingPastOldEnd;
    ends.newShort = ends.newShort || why.code == VerdictCode::MixingPastNewEnd;
  }
  ends.oldShort =
      ends.oldShort || static_cast<double>(s.dold) - static_cast<double>(s.DS(1)) < margin;
  ends.newShort =
      ends.newShort ||
      static_cast<double>(s.DS(s.grid.slabPoints)) - static_cast<double>(s.dnew) < margin;
  return ends;
}

bool outsideGrade(const Verdict& verdict) {
  return std::any_of(verdict.reasons.begin(), verdict.reasons.end(), [](const VerdictReason& r) {
    return r.code == VerdictCode::OldHeatOutsideGrade || r.code == VerdictCode::NewHeatOutsideGrade;
  });
}

bool clipped(const Verdict& verdict) {
  return std::any_of(verdict.reasons.begin(), verdict.reasons.end(), [](const VerdictReason& r) {
    return r.ofAnswer &&
           (r.code == VerdictCode::MixingPastOldEnd || r.code == VerdictCode::MixingPastNewEnd);
  });
}

}  // namespace

DomainExtension extendDomain(const CaseInput& input) {
  DomainExtension out;
  CaseInput trial = input;
  trial.keepOutput = false;
  trial.keepStore = true;
  DeckEdit edit = input.edit ? *input.edit : DeckEdit{};
  trial.edit = &edit;
  CaseOutcome run = runCaseInMemory(trial);
  if (run.status != 0) return out;
  Verdict verdict = run.result->verdict;
  if (!clipped(verdict) || outsideGrade(verdict)) return out;
  double lead = static_cast<double>(run.store->domainLeadLength);
  double length = static_cast<double>(run.store->domainLength);
  Ends ends = shortEnds(*run.store, verdict);
  out.extended = true;
  while (ends.oldShort || ends.newShort) {
    if (length >= kMaxDomainLength) {
      out.inside = false;
      break;
    }
    // Whole metres, even, so that the lengths tried keep the deck's decimals
    // and half a step is whole too.
    const double step =
        std::min(2.0 * std::ceil(std::max(0.25 * length, 5.0)), kMaxDomainLength - length);
    // The old side grows with the lead length (the evaluated length with it,
    // so the new side keeps what it had); the new side with the length alone.
    if (ends.oldShort) lead += ends.newShort ? 0.5 * step : step;
    length += step;
    edit.domainLeadLength = lead;
    edit.domainLength = length;
    run = runCaseInMemory(trial);
    if (run.status != 0) {
      out.inside = false;
      break;
    }
    ends = shortEnds(*run.store, run.result->verdict);
  }
  out.edit = edit;
  out.edit.domainLeadLength = lead;
  out.edit.domainLength = length;
  out.leadLength = lead;
  out.length = length;
  return out;
}

std::string extensionText(const DomainExtension& extension) {
  std::string text = extendedDomainText(extension.length, extension.leadLength);
  if (!extension.inside) {
    text += " (the cuts still reach its ends at the maximum of " + fixedText(kMaxDomainLength, 0) +
            " m)";
  }
  return text;
}

}  // namespace korva
