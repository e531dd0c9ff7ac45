// The bounded minimiser every least-squares fit outside a run uses: NLopt's
// derivative-free local methods on a box, with its stop codes and exceptions
// turned into one outcome, so that each fit decides what a stop means for it
// instead of catching the library's exceptions itself.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace korva::leastsq {

// The derivative-free methods the fits use.
enum class Method {
  Bobyqa,   // quadratic models of the objective within the box
  Subplex,  // simplex searches on subspaces; copes with an objective that steps
};

struct BoundedSearch {
  Method method = Method::Bobyqa;
  std::vector<double> lower, upper;  // the box, one bound per variable
  std::vector<double> initialStep;   // the first step of each variable
  double xtolAbs = 0;                // 0: not a stop
  double ftolAbs = 0;
  double ftolRel = 0;
  int maxEvaluations = 0;  // evaluations of the objective allowed; 0: no limit
};

// How a search ended.
enum class Stop {
  Converged,        // a tolerance was met
  EvaluationLimit,  // maxEvaluations used up before a tolerance was met
  Roundoff,         // the objective's rounding kept it from going further
  Failed,           // the method could not run (bad arguments, no memory, ...)
};

struct Minimum {
  std::vector<double> x;    // the best point found (the start when it failed at once)
  double value = HUGE_VAL;  // the objective there, as the method reports it
  Stop stop = Stop::Failed;
  std::string reason;   // the method's words when it stopped by Roundoff or Failed
  int evaluations = 0;  // evaluations of the objective the search made
};

// The objective at a point of the box.
using Objective = std::function<double(const std::vector<double>&)>;

// Minimises `f` from `start` within the box. Never throws: an exception of
// the method, or one thrown by `f`, is a Failed stop with its reason.
Minimum minimise(const BoundedSearch& search, const Objective& f, std::vector<double> start);

}  // namespace korva::leastsq
