// The cut plan: the product of a grade change cut into pieces of allowed
// lengths, each sold as the grade it meets, at the fewest downgraded tonnes.
//
// The product is given as each element's composition along it (in the
// deck's unit), at the run's positions (m from the transition point,
// rising towards the new heat), under one or two deciding profiles; between
// positions the composition is linear, beyond the last one it stays as it
// is there. A piece [a, b] meets a grade when every element the grade
// constrains lies within [min, max] over the whole piece, in every deciding
// profile: the extremes of a piecewise-linear profile on an interval are its
// values at the two ends and at the positions inside.
//
// Cuts stand on a grid: the first cut, then every STEP. Pieces are MIN to
// MAX long, whole multiples of STEP. The plan starts at the first cut and
// ends with a cut after which the product meets the new grade to the end of
// the evaluated length; what follows the last cut is new-grade product. The
// plan is the optimum of a dynamic programme over the grid cuts: fewest
// tonnes that meet no grade, then the fewest in order grades (so the most in
// the old or the new grade over the same product), then the fewest pieces.
// Tonnes are proportional to length, so lengths are compared in whole steps,
// exactly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textio/error.h"

namespace korva {

// One element along the product, under each deciding profile (one or two).
struct PlanElement {
  std::string name;
  std::vector<std::vector<double>> profiles;  // [profile][position]
};

struct PlanProduct {
  std::vector<double> positions;  // m from the transition point, rising
  std::vector<PlanElement> elements;
};

struct GradeLimit {
  int element = 0;  // index into PlanProduct::elements
  double min = 0, max = 0;
};

struct Grade {
  std::string name;  // "old", "new" or an order grade
  std::vector<GradeLimit> limits;
};

// The grades a plan may sell pieces as: the old and the new heat's grades
// first, then the order grades in the order of the orders file.
struct PlanGrades {
  Grade oldGrade, newGrade;
  std::vector<Grade> orders;
};

// Piece lengths and the cut grid, in whole steps of `step` m.
struct PlanLengths {
  double step = 0.01;
  long minSteps = 0, maxSteps = 0;
};

// Why a piece meets no grade: for the old and the new grade, the element
// whose limits it leaves and the position where it leaves them furthest.
struct RuledOut {
  std::string element;
  double position = 0;
};

struct PlanPiece {
  double from = 0, to = 0;      // m from the transition point
  long steps = 0;               // its length in steps
  std::string grade;            // "old", "new", an order grade or "downgraded"
  RuledOut outOfOld, outOfNew;  // set for a downgraded piece
};

// What a step of product is worth in each grade, for a plan that maximises
// value: the old and the new grade, downgraded (scrap), and each order grade
// in the order of PlanGrades::orders.
struct PlanValues {
  double oldValue = 0, newValue = 0, downgradedValue = 0;
  std::vector<double> orders;
};

struct CutPlan {
  std::vector<PlanPiece> pieces;
  long downgradedSteps = 0, orderSteps = 0;
  double value = 0;  // with values: the steps of each piece x its grade's value
  // The last cut lies beyond the evaluated length: the product there is
  // taken as it is at its end.
  bool beyondEvaluated = false;
};

// Where a plan made by hand cuts: the old cut is the last cut a whole number
// of pieces from the first cut at or before dold, the new cut the first a
// whole number of pieces after it at or after dnew; what lies between is
// downgraded.
struct HandPlan {
  double oldCut = 0, newCut = 0;
  long downgradedSteps = 0;
};

// The lengths "MIN:MAX[:STEP]" in m (STEP 0.01 when not given). Refuses
// lengths at or below 0, MIN above MAX and a MIN or MAX that is no whole
// number of steps, each message quoting the value.
Result<PlanLengths> parsePlanLengths(std::string_view text);

// The values of --value "old=V,new=V,downgraded=V" (each once, all three),
// per tonne; the order grades' values are the orders file's.
Result<PlanValues> parsePlanValues(std::string_view text);

// Whether the piece [a, b] meets the grade (a <= b).
bool meetsGrade(const PlanProduct& product, const Grade& grade, double a, double b);

// The optimal plan from the cut at `firstCut`; with `values`, the plan of
// the most value (counting the product after the last cut as new grade),
// then the fewest pieces, each piece sold as the grade of the highest value
// it meets or downgraded when that is worth more. Refuses a first cut from
// which the product meets the new grade already, a product that does not
// meet the new grade at the end of the evaluated length, and lengths that
// reach no such cut.
Result<CutPlan> planCuts(const PlanProduct& product, const PlanGrades& grades,
                         const PlanLengths& lengths, double firstCut,
                         const PlanValues* values = nullptr);

// The hand plan on the same grid.
HandPlan handPlan(const PlanLengths& lengths, double firstCut, double dold, double dnew);

}  // namespace korva
