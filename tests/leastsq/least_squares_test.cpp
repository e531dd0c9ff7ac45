// The least-squares kit on straight lines and parabolas through scattered
// points, whose least-squares values and standard errors are known in
// closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "leastsq/bounded_minimum.h"
#include "leastsq/standard_errors.h"

namespace korva::leastsq {
namespace {

// Twelve points about y = 2 + 0.5 t with a scatter that is not a line.
struct Line {
  std::vector<double> t, y;
  Line() {
    for (int i = 0; i < 12; ++i) {
      t.push_back(i);
      y.push_back(2 + 0.5 * i + 0.3 * std::sin(1.7 * i));
    }
    closedForm();
  }
  // Residuals of a + b t (+ c t^2 when three values are given).
  std::vector<double> residuals(const std::vector<double>& v) const {
    std::vector<double> r;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const double c = v.size() > 2 ? v[2] : 0.0;
      r.push_back(v[0] + v[1] * t[i] + c * t[i] * t[i] - y[i]);
    }
    return r;
  }
  double sumOfSquares(const std::vector<double>& v) const {
    double s = 0;
    for (double r : residuals(v)) s += r * r;
    return s;
  }
  // The closed form of the straight line: values a, b and their standard errors.
  double a = 0, b = 0, seA = 0, seB = 0;
  void closedForm() {
    const double n = static_cast<double>(t.size());
    double tm = 0, ym = 0;
    for (std::size_t i = 0; i < t.size(); ++i) tm += t[i] / n, ym += y[i] / n;
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
      sxx += (t[i] - tm) * (t[i] - tm), sxy += (t[i] - tm) * (y[i] - ym);
    b = sxy / sxx;
    a = ym - b * tm;
    const double s2 = sumOfSquares({a, b}) / (n - 2);
    seB = std::sqrt(s2 / sxx);
    seA = std::sqrt(s2 * (1 / n + tm * tm / sxx));
  }
};

TEST(LeastSquares, StandardErrorsOfAStraightLineAreTheClosedForm) {
  const Line line;
  const double a = line.a, b = line.b, seA = line.seA, seB = line.seB;
  const VectorFunction f = [&](const std::vector<double>& v) { return line.residuals(v); };
  for (Differences kind : {Differences::Central, Differences::Line}) {
    DifferenceRule rule{kind, {0.01, 0.01}, {-10, -10}, {10, 10}, {}};
    const auto jac = jacobianOf(f, {a, b}, line.residuals({a, b}), rule);
    ASSERT_TRUE(jac);
    const auto inv = inverseNormalMatrix(jac->d, Inversion::Elimination);
    ASSERT_TRUE(inv);
    const double s2 = residualVariance(line.sumOfSquares({a, b}), line.t.size(), 2);
    EXPECT_NEAR(standardError(s2, (*inv)(0, 0)), seA, 1e-9 * seA);
    EXPECT_NEAR(standardError(s2, (*inv)(1, 1)), seB, 1e-9 * seB);
    // A linear model lies on its lines: nothing is left off them.
    for (const auto& e : jac->offLine)
      for (double v : e) EXPECT_NEAR(v, 0, 1e-12);
  }
}

TEST(LeastSquares, TheTwoInversionsAgreeAndRefuseASingularMatrix) {
  const Line line;
  const VectorFunction f = [&](const std::vector<double>& v) { return line.residuals(v); };
  const std::vector<double> x{2, 0.5, 0.01};
  const auto jac =
      jacobianOf(f, x, line.residuals(x),
                 {Differences::Central, {0.01, 0.01, 0.01}, {-9, -9, -9}, {9, 9, 9}, {}});
  ASSERT_TRUE(jac);
  const auto byElimination = inverseNormalMatrix(jac->d, Inversion::Elimination);
  const auto byCofactors = inverseNormalMatrix(jac->d, Inversion::Cofactors);
  ASSERT_TRUE(byElimination && byCofactors);
  for (std::size_t i = 0; i < 9; ++i)
    EXPECT_NEAR(byElimination->at[i], byCofactors->at[i],
                1e-9 * std::fabs(byElimination->at[i]) + 1e-15)
        << i;

  // Two columns alike: J'J is singular; cofactors are for three variables only.
  Matrix twin{3, 3, {1, 1, 0, 2, 2, 1, 3, 3, 5}};
  EXPECT_FALSE(inverseNormalMatrix(twin, Inversion::Elimination));
  EXPECT_FALSE(inverseNormalMatrix(twin, Inversion::Cofactors));
  EXPECT_FALSE(inverseNormalMatrix(Matrix{2, 2, {1, 0, 0, 1}}, Inversion::Cofactors));
  // Two columns nearly alike: elimination still inverts J'J, cofactors call
  // it flat (its determinant below 1e-12 of its diagonal's product).
  Matrix near{3, 3, {1, 1, 0, 1, 1 + 1e-7, 0, 0, 0, 1}};
  EXPECT_TRUE(inverseNormalMatrix(near, Inversion::Elimination));
  EXPECT_FALSE(inverseNormalMatrix(near, Inversion::Cofactors));
}

TEST(LeastSquares, DifferencesStayWithinTheBounds) {
  // f(x) = x^2 at the lower bound 0: the central difference is one-sided,
  // (h^2 - 0) / h.
  const VectorFunction square = [](const std::vector<double>& v) {
    return std::vector<double>{v[0] * v[0]};
  };
  const auto central =
      jacobianOf(square, {0.0}, {0.0}, {Differences::Central, {0.1}, {0.0}, {1.0}, {}});
  ASSERT_TRUE(central);
  EXPECT_DOUBLE_EQ(central->d(0, 0), 0.1);
  // At the upper bound the line takes x, x - h and x - 2h, and the slope is
  // per unit of the parameter (scale 4 units per unit of x).
  const VectorFunction linear = [](const std::vector<double>& v) {
    return std::vector<double>{3 * v[0]};
  };
  const auto line =
      jacobianOf(linear, {1.0}, {3.0}, {Differences::Line, {0.1}, {0.0}, {1.0}, {4.0}});
  ASSERT_TRUE(line);
  EXPECT_NEAR(line->d(0, 0), 0.75, 1e-12);
  EXPECT_EQ(line->offLine.size(), 3u);
  // Fewer than three points that evaluate: no Jacobian.
  const VectorFunction onlyAbove = [](const std::vector<double>& v) {
    return v[0] > 0.85 ? std::vector<double>{v[0]} : std::vector<double>{};
  };
  EXPECT_FALSE(jacobianOf(onlyAbove, {1.0}, {1.0}, {Differences::Line, {0.1}, {0.0}, {1.0}, {}}));
}

TEST(LeastSquares, VarianceAndShift) {
  // One degree of freedom at least.
  EXPECT_DOUBLE_EQ(residualVariance(6, 8, 2), 1.0);
  EXPECT_DOUBLE_EQ(residualVariance(6, 2, 2), 6.0);
  EXPECT_DOUBLE_EQ(standardError(4, -1e-18), 0.0);
  EXPECT_DOUBLE_EQ(standardError(4, 4, 9), 5.0);
  // A variance below zero counts as zero; the part of the jumps stays whole.
  EXPECT_DOUBLE_EQ(standardError(4, -0.25, 9), 3.0);
  // Residuals that change by J d move the values by d.
  const Line line;
  const VectorFunction f = [&](const std::vector<double>& v) { return line.residuals(v); };
  const auto jac = jacobianOf(f, {2, 0.5}, line.residuals({2, 0.5}),
                              {Differences::Central, {0.01, 0.01}, {-9, -9}, {9, 9}, {}});
  ASSERT_TRUE(jac);
  const auto inv = inverseNormalMatrix(jac->d, Inversion::Elimination);
  ASSERT_TRUE(inv);
  std::vector<double> e;
  for (double t : line.t) e.push_back(0.2 - 0.03 * t);
  const std::vector<double> move = shiftOf(jac->d, *inv, e);
  EXPECT_NEAR(move[0], 0.2, 1e-9);
  EXPECT_NEAR(move[1], -0.03, 1e-9);
}

TEST(BoundedMinimum, FindsTheLeastSquaresLineAndStopsAtABoundOrTheLimit) {
  const Line line;
  const double a = line.a, b = line.b;
  const Objective ssq = [&](const std::vector<double>& v) { return line.sumOfSquares(v); };
  for (Method method : {Method::Bobyqa, Method::Subplex}) {
    BoundedSearch s{method, {-10, -10}, {10, 10}, {0.5, 0.5}, 1e-10, 0, 1e-14, 5000};
    const Minimum m = minimise(s, ssq, {0, 0});
    EXPECT_EQ(m.stop, Stop::Converged);
    EXPECT_NEAR(m.x[0], a, 1e-5);
    EXPECT_NEAR(m.x[1], b, 1e-5);
    EXPECT_NEAR(m.value, line.sumOfSquares({a, b}), 1e-9);
    EXPECT_GT(m.evaluations, 0);

    // The slope held below its optimum ends on that bound.
    s.upper = {10, b - 0.1};
    const Minimum held = minimise(s, ssq, {0, 0});
    EXPECT_DOUBLE_EQ(held.x[1], b - 0.1);

    // Out of evaluations before the tolerances are met.
    s.upper = {10, 10};
    s.maxEvaluations = 5;
    const Minimum cut = minimise(s, ssq, {0, 0});
    EXPECT_EQ(cut.stop, Stop::EvaluationLimit);
    EXPECT_EQ(cut.evaluations, 5);
  }
}

TEST(BoundedMinimum, FailuresAreAStopWithTheirReason) {
  BoundedSearch s{Method::Bobyqa, {0, 0}, {1, 1}, {0.1, 0.1}, 1e-8, 0, 0, 100};
  const Minimum thrown = minimise(
      s, [](const std::vector<double>&) -> double { throw std::runtime_error("no model"); },
      {0.5, 0.5});
  EXPECT_EQ(thrown.stop, Stop::Failed);
  EXPECT_FALSE(thrown.reason.empty());
  s.lower = {0};  // bounds of the wrong size
  const Minimum bad = minimise(s, [](const std::vector<double>&) { return 0.0; }, {0.5, 0.5});
  EXPECT_EQ(bad.stop, Stop::Failed);
  EXPECT_EQ(bad.x, (std::vector<double>{0.5, 0.5}));
}

}  // namespace
}  // namespace korva::leastsq
