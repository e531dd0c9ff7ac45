/*
 * Turns a model function and a fitted point into the numbers behind its error bars. jacobianOf
 * differentiates the function column by column, inverseNormalMatrix forms J'J and inverts it, and
 * standardError combines an entry of that inverse with the variance from residualVariance. shiftOf
 * reuses the same Jacobian and inverse to turn a change in the residuals into a change in the
 * values. Nothing is kept between calls, and a failure to differentiate or invert comes back as an
 * empty optional.
 */
#include "leastsq/standard_errors.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korva::leastsq {

namespace {

// A column by central differences, one-sided where a bound is within h.
bool centralColumn(const VectorFunction& f, const std::vector<double>& x, std::size_t k, double h,
                   const DifferenceRule& rule, Matrix& j) {
  std::vector<double> up = x, dn = x;
  up[k] = std::min(rule.upper[k], x[k] + h);
  dn[k] = std::max(rule.lower[k], x[k] - h);
  // The distance really spanned, not 2h: with x = 0.05, h = 0.1 and a lower bound of 0, the points
  // are 0.15 and 0 and the divisor is 0.15.
  const double span = up[k] - dn[k];
  const std::vector<double> fu = f(up);
  const std::vector<double> fd = f(dn);
  if (fu.size() != j.rows || fd.size() != j.rows) return false;
  for (std::size_t i = 0; i < j.rows; ++i) j(i, k) = (fu[i] - fd[i]) / span;
  return true;
}

// A column as the slope of the line through f at x and up to four points
// around it; the values off that line go to `offLine`.
bool lineColumn(const VectorFunction& f, const std::vector<double>& x,
                const std::vector<double>& atX, std::size_t k, double h, const DifferenceRule& rule,
                Matrix& j, std::vector<std::vector<double>>& offLine) {
  const std::size_t m = j.rows;
  const double scale = rule.scale.empty() ? 1.0 : rule.scale[k];
  // The point x itself reuses atX, so a column costs at most four evaluations.
  std::vector<double> ts{0};
  std::vector<std::vector<double>> rs{atX};
  for (double step : {-2.0, -1.0, 1.0, 2.0}) {
    std::vector<double> at = x;
    at[k] = std::clamp(x[k] + step * h, rule.lower[k], rule.upper[k]);
    // With x on a bound, the two points beyond it are dropped and x plus the two inner ones
    // remain, just the three needed.
    if (at[k] == x[k]) continue;
    std::vector<double> r = f(at);
    if (r.size() != m) continue;
    // Offsets are in parameter units, which makes the slope a derivative per unit of the
    // parameter: a step of 0.01 at scale 100 counts as 1.
    ts.push_back((at[k] - x[k]) * scale);
    rs.push_back(std::move(r));
  }
  if (ts.size() < 3) return false;
  double tMean = 0;
  for (double t : ts) tMean += t;
  tMean /= static_cast<double>(ts.size());
  double tt = 0;
  for (double t : ts) tt += (t - tMean) * (t - tMean);
  std::vector<std::vector<double>> off(ts.size(), std::vector<double>(m, 0.0));
  for (std::size_t i = 0; i < m; ++i) {
    double rMean = 0, tr = 0;
    for (std::size_t p = 0; p < ts.size(); ++p) rMean += rs[p][i];
    rMean /= static_cast<double>(ts.size());
    for (std::size_t p = 0; p < ts.size(); ++p) tr += (ts[p] - tMean) * (rs[p][i] - rMean);
    // Least-squares slope about the means. For t = -1, 0, 1 and values 1, 2, 4, tr is 3 and tt is
    // 2, so the slope is 1.5 and the middle value lies 1/3 below the line.
    const double slope = tr / tt;
    j(i, k) = slope;
    for (std::size_t p = 0; p < ts.size(); ++p)
      off[p][i] = rs[p][i] - (rMean + slope * (ts[p] - tMean));
  }
  // Appended only once the column has succeeded, in column order with x's own point first; the
  // number per column varies with the points left out.
  for (std::vector<double>& e : off) offLine.push_back(std::move(e));
  return true;
}

// J'J of a Jacobian.
Matrix normalMatrix(const Matrix& j) {
  const std::size_t n = j.cols;
  Matrix a{n, n, std::vector<double>(n * n, 0.0)};
  for (std::size_t p = 0; p < n; ++p)
    for (std::size_t q = 0; q < n; ++q)
      for (std::size_t i = 0; i < j.rows; ++i) a(p, q) += j(i, p) * j(i, q);
  return a;
}

// [A | I] reduced by Gauss-Jordan elimination to [I | A^-1].
std::optional<Matrix> byElimination(const Matrix& m) {
  const std::size_t n = m.rows, w = 2 * n;
  Matrix a{n, w, std::vector<double>(n * w, 0.0)};
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = 0; q < n; ++q) a(p, q) = m(p, q);
    a(p, n + p) = 1;
  }
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    // Taking the largest entry left in the column keeps the multipliers at 1 or below for the rows
    // not yet reduced, which limits rounding growth.
    for (std::size_t r = col + 1; r < n; ++r)
      if (std::fabs(a(r, col)) > std::fabs(a(pivot, col))) pivot = r;
    if (a(pivot, col) == 0) return std::nullopt;
    for (std::size_t k = 0; k < w; ++k) std::swap(a(col, k), a(pivot, k));
    // Copied first because the loop overwrites a(col, col) with 1 on its way; f below is copied
    // for the same reason.
    const double d = a(col, col);
    for (std::size_t k = 0; k < w; ++k) a(col, k) /= d;
    for (std::size_t r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = a(r, col);
      for (std::size_t k = 0; k < w; ++k) a(r, k) -= f * a(col, k);
    }
  }
  Matrix inv{n, n, std::vector<double>(n * n)};
  for (std::size_t p = 0; p < n; ++p)
    for (std::size_t q = 0; q < n; ++q) inv(p, q) = a(p, n + q);
  return inv;
}

// The adjugate of a 3 x 3 matrix over its determinant.
std::optional<Matrix> byCofactors(const Matrix& a) {
  if (a.rows != 3 || a.cols != 3) return std::nullopt;
  const double det = a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
                     a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
                     a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
  const double scale = std::fabs(a(0, 0) * a(1, 1) * a(2, 2)) + 1e-300;
  // Rescaling a variable multiplies the determinant and the diagonal product alike, so the test
  // hardly depends on units. A diagonal of 2, 3, 4 needs a determinant beyond 2.4e-11. The negated
  // form also rejects NaN.
  if (!(std::fabs(det) > 1e-12 * scale)) return std::nullopt;
  Matrix inv{3, 3, std::vector<double>(9)};
  inv(0, 0) = (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) / det;
  inv(0, 1) = (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) / det;
  inv(0, 2) = (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) / det;
  inv(1, 0) = (a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2)) / det;
  inv(1, 1) = (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) / det;
  inv(1, 2) = (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) / det;
  inv(2, 0) = (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0)) / det;
  inv(2, 1) = (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) / det;
  inv(2, 2) = (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) / det;
  return inv;
}

}  // namespace

std::optional<Jacobian> jacobianOf(const VectorFunction& f, const std::vector<double>& x,
                                   const std::vector<double>& atX, const DifferenceRule& rule) {
  Jacobian jac;
  jac.d = Matrix{atX.size(), x.size(), std::vector<double>(atX.size() * x.size(), 0.0)};
  // rule.step, rule.lower and rule.upper need an entry for each variable. One failed column
  // discards the whole Jacobian.
  for (std::size_t k = 0; k < x.size(); ++k) {
    const bool ok = rule.kind == Differences::Central
                        ? centralColumn(f, x, k, rule.step[k], rule, jac.d)
                        : lineColumn(f, x, atX, k, rule.step[k], rule, jac.d, jac.offLine);
    if (!ok) return std::nullopt;
  }
  return jac;
}

std::optional<Matrix> inverseNormalMatrix(const Matrix& j, Inversion how) {
  const Matrix a = normalMatrix(j);
  return how == Inversion::Elimination ? byElimination(a) : byCofactors(a);
}

double sumOfSquares(const std::vector<double>& residuals) {
  double s = 0;
  for (double r : residuals) s += r * r;
  return s;
}

// The counts are compared before subtracting because an unsigned difference would wrap round. Ten
// observations and three parameters divide by 7; three and three divide by 1.
double residualVariance(double sumOfSquares, std::size_t observations, std::size_t parameters) {
  const double dof =
      observations > parameters ? static_cast<double>(observations - parameters) : 1.0;
  return sumOfSquares / dof;
}

double standardError(double s2, double v, double extra) {
  // Rounding can push a tiny v below 0, so that product is clamped before the root; extra is added
  // outside the clamp. With s2 = 4, v = 2 and extra = 1 the result is 3.
  return std::sqrt(std::max(0.0, s2 * v) + extra);
}

// e needs one entry per row of j. For a single variable with J = (1, 2) and e = (1, 1), J'e is 3,
// the inverse is 1/5 and the move is 0.6.
std::vector<double> shiftOf(const Matrix& j, const Matrix& inverse, const std::vector<double>& e) {
  const std::size_t n = j.cols;
  std::vector<double> g(n, 0.0);  // J' e
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t i = 0; i < j.rows; ++i) g[k] += j(i, k) * e[i];
  std::vector<double> move(n, 0.0);
  for (std::size_t p = 0; p < n; ++p)
    for (std::size_t k = 0; k < n; ++k) move[p] += inverse(p, k) * g[k];
  return move;
}

}  // namespace korva::leastsq
