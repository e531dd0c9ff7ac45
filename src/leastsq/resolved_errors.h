// The standard errors of a least-squares optimum whose curvature may not
// resolve every direction of its values.
//
// The values are taken in units of their spans (each value's range of
// bounds), so that one measure holds for all: along a direction of the
// eigenvectors of the scaled normal matrix, with eigenvalue lambda, the
// residuals place the values to sqrt(variance / lambda) of their spans. A
// direction placed no better than `resolvedFraction` of the spans (or whose
// curvature is nil) is not resolved: moving the values along it across
// their bounds changes the misfit by no more than the residuals' own scatter
// allows. A value that leans on such a direction (the squares of its entries
// in them at least a quarter) is not determined; the others get their
// standard errors from the pseudo-inverse over the resolved directions
// alone, so that one direction the samples cannot see leaves their own
// errors as they are.
#pragma once

#include <cstddef>
#include <vector>

#include "leastsq/standard_errors.h"

namespace korva::leastsq {

// The eigenvalues of a symmetric matrix (ascending) and their unit
// eigenvectors (the columns of `vectors`), by cyclic Jacobi rotations.
struct Eigen {
  std::vector<double> values;
  Matrix vectors;
};
Eigen symmetricEigen(const Matrix& a);

struct ResolvedErrors {
  std::vector<bool> determined;        // one per value
  std::vector<double> standardErrors;  // NaN for a value not determined
  // The covariance of the values from the same pseudo-inverse (its diagonal
  // the squares of the standard errors); NaN in the row and the column of a
  // value not determined.
  Matrix covariance;
  // For a value not determined, the other values that share its unresolved
  // direction (none: the samples do not see it at all).
  std::vector<std::vector<std::size_t>> sharedWith;
  bool allResolved = true;
};

// `jacobian` in units of the values, `variance` the scatter of each
// residual (s^2, and what else the fit counts as such), `spans` the range of
// each value's bounds.
ResolvedErrors resolvedErrors(const Matrix& jacobian, double variance,
                              const std::vector<double>& spans, double resolvedFraction);

}  // namespace korva::leastsq
