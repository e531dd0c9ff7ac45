#include "sweep/sweep_row.h"

namespace korva {

const std::array<const char*, kCriteria> kCriterionLabels = {"A16", "Acs", "Ccs", "Csf", "Cct"};

SweepRow rowOfRun(std::int64_t variant, std::vector<double> values, const MemoryRun& run) {
  SweepRow row;
  row.variant = variant;
  row.values = std::move(values);
  for (const RunWarning& w : run.warnings) {
    row.warnings.push_back(w.where.empty() ? w.text : w.where + ": " + w.text);
  }
  if (run.status != 0) {
    row.error = run.stopMessage.empty() ? "stopped" : run.stopMessage;
    return row;
  }
  const CaseStore& s = *run.store;
  row.ok = true;
  for (int k = 1; k <= kCriteria; ++k) {
    const Cuts c = criterionCuts(s, k, s.newCutLevel, s.oldCutLevel);
    row.criteria[k - 1] = {c.pOld, c.pNew, c.dist, c.dist * s.strandWeight * s.rnstrand};
  }
  row.selected = s.criterionChoice;
  row.heatb = s.heatb;
  return row;
}

}  // namespace korva
