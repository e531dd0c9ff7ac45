// The eigenvectors of a normal matrix and the errors of the directions they
// resolve.
#include "leastsq/resolved_errors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korva::leastsq {
namespace {

// A symmetric matrix of known eigenvalues: A v = lambda v for each pair,
// the values ascending, the vectors of unit length and at right angles.
TEST(ResolvedErrors, EigenvectorsOfASymmetricMatrix) {
  // [2 1 0; 1 2 1; 0 1 2]: 2 - sqrt 2, 2, 2 + sqrt 2.
  const Matrix a{3, 3, {2, 1, 0, 1, 2, 1, 0, 1, 2}};
  const Eigen e = symmetricEigen(a);
  const double expected[] = {2 - std::sqrt(2.0), 2, 2 + std::sqrt(2.0)};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(e.values[k], expected[k], 1e-12);
    for (std::size_t i = 0; i < 3; ++i) {
      double av = 0;
      for (std::size_t j = 0; j < 3; ++j) av += a(i, j) * e.vectors(j, k);
      EXPECT_NEAR(av, e.values[k] * e.vectors(i, k), 1e-12);
    }
    for (std::size_t l = 0; l < 3; ++l) {
      double dot = 0;
      for (std::size_t i = 0; i < 3; ++i) dot += e.vectors(i, k) * e.vectors(i, l);
      EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-12);
    }
  }
}

// Spans scale the measure: a column that moves the residuals by 1 per unit
// over a span of 0.1 is placed to sqrt(variance) / 0.1 of it per unit, so
// with a variance of 0.01 it is resolved only up to a fraction of 1 (its
// error sqrt(0.01) = 0.1 in the value's own unit either way).
TEST(ResolvedErrors, ADirectionIsResolvedWithinAPartOfTheSpans) {
  const Matrix j{2, 1, {1, 0}};
  for (double span : {0.1, 1.0}) {
    SCOPED_TRACE(span);
    const ResolvedErrors wide = resolvedErrors(j, 0.01, {span}, 2);
    ASSERT_TRUE(wide.allResolved);
    EXPECT_NEAR(wide.standardErrors[0], 0.1, 1e-12);
    const ResolvedErrors narrow = resolvedErrors(j, 0.01, {span}, 0.5);
    EXPECT_EQ(narrow.determined[0], span == 1.0);
  }
}

// A value the residuals do not see at all leaves the others' covariance
// that of the fit without it: s^2 (J'J)^-1 of their own two columns, here
// [[3, 2], [2, 6]]^-1 = [[6, -2], [-2, 3]] / 14; its own row and column are
// not numbers.
TEST(ResolvedErrors, CovarianceOfTheDeterminedValuesLeavesOutTheUnseenOne) {
  const Matrix j{3, 3, {1, 1, 0, 1, -1, 0, 1, 2, 0}};
  const ResolvedErrors r = resolvedErrors(j, 0.01, {1, 1, 1}, 0.5);
  ASSERT_EQ(r.determined, (std::vector<bool>{true, true, false}));
  const double expected[2][2] = {{6, -2}, {-2, 3}};
  for (std::size_t p = 0; p < 3; ++p)
    for (std::size_t q = 0; q < 3; ++q) {
      if (p == 2 || q == 2) {
        EXPECT_TRUE(std::isnan(r.covariance(p, q))) << p << "," << q;
        continue;
      }
      EXPECT_NEAR(r.covariance(p, q), 0.01 * expected[p][q] / 14, 1e-15) << p << "," << q;
    }
  EXPECT_NEAR(r.covariance(0, 0), r.standardErrors[0] * r.standardErrors[0], 1e-15);
}

}  // namespace
}  // namespace korva::leastsq
