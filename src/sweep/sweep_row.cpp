/*
 * Turns the outcome of one run into a sweep row: a stopped run keeps its warnings and an error
 * text, a finished one also its numbers and its verdict.
 */
#include "sweep/sweep_row.h"

#include <algorithm>

#include "result/verdict.h"
#include "run/run_sequence.h"

namespace korva {

const std::array<const char*, kCriteria> kCriterionLabels = {"A16", "Acs", "Ccs", "Csf", "Cct"};

const std::string& rowStatus(const SweepRow& row) {
  static const std::string ok = "ok", doesNotHold = kDoesNotHold;
  // Tested before holds, which stays true in the row of a stopped run. The result may refer into
  // the row, so it must not outlive it.
  if (!row.ok) return row.error;
  return row.holds ? ok : doesNotHold;
}

SweepRow rowOfRun(std::int64_t variant, std::vector<double> values, const CaseOutcome& run) {
  SweepRow row;
  row.variant = variant;
  row.values = std::move(values);
  for (const RunWarning& w : run.warnings) {
    // Text and kind are added in pairs, because isNote looks up the kind by the warning's index.
    row.warnings.push_back(stopDiagnostic(w.text, w.where));
    row.kinds.push_back(w.kind());
  }
  if (run.status != 0 || !run.result) {
    row.error = run.stopMessage.empty() ? std::string("stopped")
                                        : stopDiagnostic(run.stopMessage, run.stopWhere);
    return row;
  }
  const RunResult& r = *run.result;
  row.ok = true;
  for (int k = 0; k < kCriteria; ++k) {
    const CriterionResult& c = r.criteria[static_cast<std::size_t>(k)];
    row.criteria[static_cast<std::size_t>(k)] = {c.dold, c.dnew, c.dist, c.tonnes};
  }
  row.selected = r.selected;
  row.heatb = r.heatb;
  row.holds = r.verdict.holds;
  for (const VerdictReason& reason : r.verdict.reasons) {
    // Only reasons about the answer are kept, and the search below drops a code already listed.
    if (!reason.ofAnswer) continue;
    const std::string code(verdictCodeName(reason.code));
    if (std::find(row.reasons.begin(), row.reasons.end(), code) == row.reasons.end())
      row.reasons.push_back(code);
  }
  return row;
}

}  // namespace korva
