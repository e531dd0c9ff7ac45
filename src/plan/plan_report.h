// The report of a cut plan: the table of pieces with their tonnes, the
// totals per grade and the plan a plant makes by hand beside it, as text
// for a reader, as JSON (docs/plan.md) and as the table JOB-plan.csv.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plan/cut_plan.h"
#include "report/page_shell.h"

namespace korva {

// The band a plan stands on (korva plan --band): its file, the risk of its
// profiles and cuts, and its samples.
struct PlanBand {
  std::string file;
  double alpha = 0;
  long long samples = 0;
};

struct PlanReport {
  std::string jobId;
  int criterion = 0;           // 1..5
  std::string criterionLabel;  // "Ccs"
  PlanLengths lengths;
  double firstCut = 0;      // m from the transition point
  double heatBoundary = 0;  // m from the transition point to the meniscus at ladle open
  int strands = 0;
  double strandWeight = 0;          // t per m of one strand
  double evaluatedEnd = 0;          // m from the transition point
  double dold = 0, dnew = 0;        // the criterion's cuts
  int resolution = 1;               // the grids' level of the run planned on
  std::vector<std::string> orders;  // the order grades' names
  CutPlan plan;
  HandPlan hand;
  std::optional<PlanValues> values;  // the plan was chosen for the most value
  std::optional<PlanBand> band;      // planned on a band's risk profiles and cuts
  // The strand's cast-length counter (m) at the meniscus at ladle open, from
  // the deck's counterAtOpen line or --counter-at-open: the cuts are then also
  // given as counter readings.
  std::optional<float> counterAtOpen;
  // Why the run's answer does not hold (empty when it holds), the model's
  // parameters and the day of the run, for the page.
  std::vector<std::string> doesNotHold;
  report::ModelParameters model;
  std::string runDate;  // YYYY-MM-DD
};

// Tonnes of `steps` steps of product for one strand and for the caster.
double tonnesPerStrand(const PlanReport& r, long steps);
double casterTonnes(const PlanReport& r, long steps);

// A position (m from the transition point) as a reading of the strand's
// counter (counterReading); requires r.counterAtOpen.
float counterAt(const PlanReport& r, double position);

std::string planText(const PlanReport& r);
std::string planJson(const PlanReport& r);
std::string planCsv(const PlanReport& r);

}  // namespace korva
