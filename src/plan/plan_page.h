// The page of a cut plan, JOB-plan.html, in the shared page shell: the
// downgraded tonnes of the plan and of the hand plan in the answer box, the
// table of pieces, and for each element the product drawn as a row of
// pieces coloured by grade over its deciding profile(s) and its grade bands.
#pragma once

#include <string>

#include "plan/cut_plan.h"
#include "plan/plan_report.h"

namespace korva {

std::string planPage(const PlanReport& r, const PlanProduct& product, const PlanGrades& grades);

}  // namespace korva
