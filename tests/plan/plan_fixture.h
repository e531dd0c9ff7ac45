// A small cut plan for the tests of its page: one element along 28 m of
// product, three pieces of 4 m (old, downgraded, new) from the cut at -8 m,
// two strands of 2 t/m, the meniscus at ladle open 2 m past the transition
// point, and the hand plan downgrading 8 m.
#pragma once

#include "plan/plan_page.h"

namespace korva::testing {

struct PagePlan {
  PlanReport report;
  PlanProduct product{{-8, 0, 20}, {{"C", {{0.05, 0.4, 0.75}}}}};
  PlanGrades grades;
};

inline PagePlan pagePlan() {
  PagePlan p;
  PlanReport& r = p.report;
  r.jobId = "tst1";
  r.criterion = 5;
  r.criterionLabel = "Cct";
  r.lengths = {0.01, 100, 400};
  r.firstCut = -8;
  r.heatBoundary = 2;
  r.strands = 2;
  r.strandWeight = 2;
  r.evaluatedEnd = 20;
  r.plan.pieces = {{-8, -4, 400, "old", {}, {}},
                   {-4, 0, 400, "downgraded", {"C", -1}, {"C", -4}},
                   {0, 4, 400, "new", {}, {}}};
  r.plan.downgradedSteps = 400;
  r.hand = {-4, 4, 800};
  p.grades.oldGrade = {"old", {{0, 0.0, 0.1}}};
  p.grades.newGrade = {"new", {{0, 0.7, 0.8}}};
  return p;
}

}  // namespace korva::testing
