// One row of a sweep: a variant's number, its values, and what its run gave
// (the cuts and tonnes of every criterion, the selected criterion, the heat
// boundary, the warnings, whether its answer holds and why not), or the input
// error that stopped it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "run/case_in_memory.h"
#include "slab/cut_positions.h"
#include "store/message_codes.h"

namespace korva {

struct SweepCriterion {
  float dold = 0, dnew = 0, dist = 0;
  float tonnes = 0;  // downgraded tonnes for the caster
};

struct SweepRow {
  std::int64_t variant = 0;
  std::vector<double> values;  // one per varied quantity
  bool ok = false;             // the run went to its end (its numbers are written)
  // Whether the answer of a run that went to its end holds; the codes of the
  // reasons of its answer when not ("mixing_past_new_end"), each once.
  bool holds = true;
  std::vector<std::string> reasons;
  std::string error;  // the message that stopped the run (when not ok)
  std::array<SweepCriterion, kCriteria> criteria{};
  int selected = 0;  // criterionChoice
  float heatb = 0;   // heat boundary offset (m)
  // Every warning and note of the run, in its order, and the kind of each
  // (a row read from a file that kept no kinds holds warnings only).
  std::vector<std::string> warnings;
  std::vector<MessageKind> kinds;
  bool isNote(std::size_t i) const { return i < kinds.size() && kinds[i] == MessageKind::Note; }
  // Under --extend-domain: whether the row is the run on an extended
  // evaluated length, and that length's lead and whole length (m).
  bool extended = false;
  double domainLead = 0, domainLength = 0;
  // What SweepCase::profilesOf kept of the run (a band's); empty in a sweep.
  std::vector<float> profiles;
};

// The labels of the five criteria, in order: "A16", "Acs", "Ccs", "Csf", "Cct".
extern const std::array<const char*, kCriteria> kCriterionLabels;

// The status of a row as the sweep's files and page give it: "ok", "does not
// hold" or the message that stopped the run.
const std::string& rowStatus(const SweepRow& row);
inline constexpr const char* kDoesNotHold = "does not hold";

// The row of a case run in memory: the numbers from its result, each warning
// and the stop message led by the input line it is about.
SweepRow rowOfRun(std::int64_t variant, std::vector<double> values, const CaseOutcome& run);

}  // namespace korva
