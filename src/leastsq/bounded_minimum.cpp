/*
 * Runs one NLopt search per call. The objective's address travels in a Call through the library's
 * data pointer to evaluate, which counts each evaluation before making it. The point and the count
 * are copied out after the try block, so a search that threw still reports how far it got.
 */
#include "leastsq/bounded_minimum.h"

#include <exception>
#include <nlopt.hpp>

namespace korva::leastsq {

namespace {

struct Call {
  const Objective* f;
  int evaluations = 0;
};

// The gradient goes unused because both algorithms that algorithmOf can return are
// derivative-free.
double evaluate(const std::vector<double>& x, std::vector<double>& /*grad*/, void* data) {
  auto* call = static_cast<Call*>(data);
  ++call->evaluations;
  return (*call->f)(x);
}

nlopt::algorithm algorithmOf(Method m) {
  switch (m) {
    case Method::Bobyqa:
      return nlopt::LN_BOBYQA;
    case Method::Subplex:
      return nlopt::LN_SBPLX;
  }
  return nlopt::LN_BOBYQA;
}

}  // namespace

Minimum minimise(const BoundedSearch& s, const Objective& f, std::vector<double> start) {
  Minimum m;
  Call call{&f};
  try {
    nlopt::opt opt(algorithmOf(s.method), static_cast<unsigned>(start.size()));
    opt.set_lower_bounds(s.lower);
    opt.set_upper_bounds(s.upper);
    opt.set_min_objective(evaluate, &call);
    if (s.xtolAbs > 0) opt.set_xtol_abs(s.xtolAbs);
    if (s.ftolAbs > 0) opt.set_ftol_abs(s.ftolAbs);
    if (s.ftolRel > 0) opt.set_ftol_rel(s.ftolRel);
    if (s.maxEvaluations > 0) opt.set_maxeval(s.maxEvaluations);
    opt.set_initial_step(s.initialStep);
    // start is both input and output: the search writes its best point over it, so it can be moved
    // into m.x afterwards.
    const nlopt::result r = opt.optimize(start, m.value);
    m.stop = r == nlopt::MAXEVAL_REACHED ? Stop::EvaluationLimit : Stop::Converged;
  } catch (const nlopt::roundoff_limited& e) {
    // The best point found is in start, its value in m.value.
    m.stop = Stop::Roundoff;
    m.reason = e.what();
  } catch (const std::exception& e) {
    m.stop = Stop::Failed;
    m.reason = e.what();
  }
  m.x = std::move(start);
  m.evaluations = call.evaluations;
  return m;
}

}  // namespace korva::leastsq
