// The tundish at steady state: the outlet history of the compartment model
// for a tundish whose content and through-flow do not change.
//
// The same integration as the tundish stage (computeOutletHistory), run on a
// case of its own: one tundish-content point, one volume-fraction row, a
// casting speed that carries the given flow and starts well before ladle
// open, so that every plug-flow delay reaches back over steel that entered at
// that same flow. At constant content no compartment grows, so the order of
// the compartments along the flow plays no part; the curve depends on the
// plug fractions (p1 delays the inlet step, p2 the outlet), the two mixed
// fractions (m1 first, then m2) and, through their share of the content
// alone, the dead fractions.
#pragma once

#include <memory>
#include <vector>

#include "store/case_store.h"

namespace korva {

// One row of volume fractions in the deck's order.
struct VolumeFractions {
  float m1 = 0, m2 = 0, p1 = 0, p2 = 0, d1 = 0, d2 = 0;
};

// The deck's first row of fractions (at ladle open when the deck derives
// the others from the tundish content), from the columns the deck gives
// each compartment.
VolumeFractions firstFractionRow(const CaseStore& s);

struct SteadyTundish {
  float volume = 0;  // tundish content, m3
  float flow = 0;    // flow through it, m3/s
  VolumeFractions fractions;
};

// The 99 N + 1 rows of the outlet history at resolution N (100 for the base
// model): time (s from the inlet step, 0 to endTime by repeated addition of
// endTime / (99 N)) and dimensionless outlet concentration (the F curve).
// Requires volume > 0, flow > 0, endTime > 0.
struct OutletHistory {
  std::vector<float> time;
  std::vector<float> conc;
};

// The case the steady outlet is computed on. A caller that runs the model
// many times (a fit) keeps one and passes it to every call: each call sets
// up every field it uses, so nothing carries over from one call to the next
// but the memory.
struct SteadyCase {
  explicit SteadyCase(int resolution = 1) : store(newCaseStore(resolution)) {}
  std::unique_ptr<CaseStore> store;
};

OutletHistory steadyOutletHistory(SteadyCase& work, const SteadyTundish& tundish, float endTime);

// The same on a case of its own.
OutletHistory steadyOutletHistory(const SteadyTundish& tundish, float endTime);

}  // namespace korva
