// The statistics of a least-squares optimum: the Jacobian of the model by
// finite differences, the inverse of the normal matrix J'J, the residual
// variance per degree of freedom and the standard errors of the fitted
// values from them (Gauss-Newton: the residual variance times the diagonal
// of (J'J)^-1).
//
// Each fit keeps the difference rule and the inversion its numbers were
// always made with; both are parameters here, so that one fit's statistics
// can change without moving the other's.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace korva::leastsq {

// A dense matrix, row by row.
struct Matrix {
  std::size_t rows = 0, cols = 0;
  std::vector<double> at;  // row i, column j at i * cols + j
  double operator()(std::size_t i, std::size_t j) const { return at[i * cols + j]; }
  double& operator()(std::size_t i, std::size_t j) { return at[i * cols + j]; }
};

// The model's values (or its residuals: they differ by a constant) at a
// point; empty when the model cannot be evaluated there.
using VectorFunction = std::function<std::vector<double>(const std::vector<double>&)>;

enum class Differences {
  // (f(x + h) - f(x - h)) / 2h, the lower point held at the lower bound
  // (the upper one at the upper bound) when x is within h of it.
  Central,
  // The slope of the straight line fitted through f at x and at x - 2h,
  // x - h, x + h and x + 2h (each held within the bounds; a point the bound
  // puts on x, or where f cannot be evaluated, is left out; at least three
  // points). The model's small steps of its own scatter its values about
  // that line; what is left off it is kept (Jacobian::offLine).
  Line,
};

struct DifferenceRule {
  Differences kind = Differences::Central;
  std::vector<double> step;          // h of each variable
  std::vector<double> lower, upper;  // the points stay within these
  // Units of each parameter per unit of its variable: the derivative is per
  // unit of the parameter (empty: the variables are the parameters).
  std::vector<double> scale;
};

struct Jacobian {
  Matrix d;  // one row per value of f, one column per variable
  // Line only: for each point of each column, the values of f off the line
  // drawn through them (as many as f has).
  std::vector<std::vector<double>> offLine;
};

// The Jacobian of f at x, where f gives `atX`; absent when a column has too
// few points that evaluate (Line), or when f cannot be evaluated (Central).
std::optional<Jacobian> jacobianOf(const VectorFunction& f, const std::vector<double>& x,
                                   const std::vector<double>& atX, const DifferenceRule& rule);

enum class Inversion {
  // Gauss-Jordan elimination with partial pivoting, any size; singular only
  // on a pivot of exactly 0.
  Elimination,
  // The adjugate over the determinant, three variables only; singular when
  // the determinant is below 1e-12 of the product of the diagonal.
  Cofactors,
};

// (J'J)^-1; absent when J'J is singular (or Cofactors is asked of other than
// three variables).
std::optional<Matrix> inverseNormalMatrix(const Matrix& j, Inversion how);

// The sum of the squares of the residuals.
double sumOfSquares(const std::vector<double>& residuals);

// The residual variance per degree of freedom: the sum of squares over the
// observations left after the parameters, or over 1 when none are left.
double residualVariance(double sumOfSquares, std::size_t observations, std::size_t parameters);

// sqrt(s2 v + extra), with s2 v taken as at least 0: the standard error of a
// value whose entry of (J'J)^-1 (or combination of entries) is v, plus a
// variance of its own.
double standardError(double s2, double v, double extra = 0);

// (J'J)^-1 J' e: how far the least-squares values move when the residuals
// change by e.
std::vector<double> shiftOf(const Matrix& j, const Matrix& inverse, const std::vector<double>& e);

}  // namespace korva::leastsq
