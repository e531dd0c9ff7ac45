/*
 * Finds standard errors when the data barely fix some combinations of the values. resolvedErrors
 * scales the normal matrix by the spans, has symmetricEigen split it into independent directions
 * and marks each one resolved or not. That marking then decides which values are determined, which
 * undetermined ones share a direction, and which terms enter the errors and covariance. The spans
 * are multiplied back in at the end.
 */
#include "leastsq/resolved_errors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace korva::leastsq {

Eigen symmetricEigen(const Matrix& m) {
  const std::size_t n = m.rows;
  Matrix a = m;
  Matrix v{n, n, std::vector<double>(n * n, 0.0)};
  for (std::size_t i = 0; i < n; ++i) v(i, i) = 1;
  double norm = 0;
  for (double x : a.at) norm += x * x;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = p + 1; q < n; ++q) off += a(p, q) * a(p, q);
    // Rotations leave the sum of all squares unchanged, so the input's norm serves every sweep. A
    // zero matrix stops at once, since 0 <= 0.
    if (off <= 1e-30 * norm) break;
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t q = p + 1; q < n; ++q) {
        if (a(p, q) == 0) continue;
        // The rotation that zeroes a(p, q).
        const double theta = (a(q, q) - a(p, p)) / (2 * a(p, q));
        // The smaller root of t^2 + 2 theta t - 1 = 0, which keeps the rotation within 45 degrees.
        // With 2 on the diagonal and 1 off it, theta is 0, t is 1, and the diagonal becomes 1 and
        // 3.
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (std::size_t k = 0; k < n; ++k) {
          const double akp = a(k, p), akq = a(k, q);
          a(k, p) = c * akp - s * akq;
          a(k, q) = s * akp + c * akq;
        }
        for (std::size_t k = 0; k < n; ++k) {
          const double apk = a(p, k), aqk = a(q, k);
          a(p, k) = c * apk - s * aqk;
          a(q, k) = s * apk + c * aqk;
        }
        for (std::size_t k = 0; k < n; ++k) {
          const double vkp = v(k, p), vkq = v(k, q);
          v(k, p) = c * vkp - s * vkq;
          v(k, q) = s * vkp + c * vkq;
        }
      }
    }
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t i, std::size_t j) { return a(i, i) < a(j, j); });
  Eigen e{std::vector<double>(n), Matrix{n, n, std::vector<double>(n * n)}};
  // Values and columns take the same order, so column k belongs to values[k]; resolvedErrors
  // relies on the largest being last.
  for (std::size_t k = 0; k < n; ++k) {
    e.values[k] = a(order[k], order[k]);
    for (std::size_t i = 0; i < n; ++i) e.vectors(i, k) = v(i, order[k]);
  }
  return e;
}

ResolvedErrors resolvedErrors(const Matrix& jacobian, double variance,
                              const std::vector<double>& spans, double resolvedFraction) {
  const std::size_t n = jacobian.cols, m = jacobian.rows;
  // The normal matrix of the Jacobian per span of each value.
  Matrix a{n, n, std::vector<double>(n * n, 0.0)};
  for (std::size_t p = 0; p < n; ++p)
    for (std::size_t q = 0; q < n; ++q)
      for (std::size_t i = 0; i < m; ++i)
        a(p, q) += jacobian(i, p) * spans[p] * jacobian(i, q) * spans[q];
  const Eigen eig = symmetricEigen(a);
  const double largest = eig.values.empty() ? 0 : std::max(0.0, eig.values.back());
  std::vector<bool> resolved(n, false);
  for (std::size_t k = 0; k < n; ++k) {
    const double lambda = eig.values[k];
    // Rounding can leave a nil eigenvalue slightly positive or negative, hence a floor relative to
    // the largest as well as the test against 0.
    if (!(lambda > 1e-12 * largest) || !(lambda > 0)) continue;
    // With variance 0.04 and lambda 1 the direction is placed to 0.2 of the spans: resolved for a
    // fraction of 0.25, not for 0.1.
    resolved[k] = std::sqrt(variance / lambda) <= resolvedFraction;
  }
  ResolvedErrors out;
  out.determined.assign(n, true);
  out.standardErrors.assign(n, std::numeric_limits<double>::quiet_NaN());
  out.sharedWith.assign(n, {});
  std::vector<double> lean(n, 0.0);  // each value's weight on the unresolved directions
  for (std::size_t k = 0; k < n; ++k) {
    if (resolved[k]) continue;
    out.allResolved = false;
    for (std::size_t p = 0; p < n; ++p) lean[p] += eig.vectors(p, k) * eig.vectors(p, k);
  }
  // Two values lying equally on one unresolved direction have entries of about 0.71, so each leans
  // 0.5 and neither is determined; their product, 0.5, also passes the 0.05 test below, so each
  // lists the other. An entry of 0.4 leans only 0.16.
  for (std::size_t p = 0; p < n; ++p) out.determined[p] = lean[p] < 0.25;
  for (std::size_t p = 0; p < n; ++p) {
    if (out.determined[p]) continue;
    for (std::size_t q = 0; q < n; ++q) {
      if (q == p || out.determined[q]) continue;
      bool shared = false;
      for (std::size_t k = 0; k < n; ++k)
        shared =
            shared || (!resolved[k] && std::fabs(eig.vectors(p, k) * eig.vectors(q, k)) >= 0.05);
      if (shared) out.sharedWith[p].push_back(q);
    }
  }
  // The pseudo-inverse over the resolved directions.
  for (std::size_t p = 0; p < n; ++p) {
    if (!out.determined[p]) continue;
    double v = 0;
    for (std::size_t k = 0; k < n; ++k)
      if (resolved[k]) v += eig.vectors(p, k) * eig.vectors(p, k) / eig.values[k];
    out.standardErrors[p] = spans[p] * standardError(variance, v);
  }
  out.covariance = {n, n, std::vector<double>(n * n, std::numeric_limits<double>::quiet_NaN())};
  for (std::size_t p = 0; p < n; ++p)
    for (std::size_t q = 0; q < n; ++q) {
      if (!out.determined[p] || !out.determined[q]) continue;
      double v = 0;
      for (std::size_t k = 0; k < n; ++k)
        if (resolved[k]) v += eig.vectors(p, k) * eig.vectors(q, k) / eig.values[k];
      out.covariance(p, q) = spans[p] * spans[q] * variance * v;
    }
  return out;
}

}  // namespace korva::leastsq
