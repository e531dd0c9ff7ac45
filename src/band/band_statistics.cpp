/*
 * Computes the figures a band reports from its samples, with plain functions that keep no state.
 * percentPoint is the base of the spread, the cuts at risk and the sampling errors; it reads by
 * position, so spreadOf and riskCuts sort their values before calling it. The rank correlation
 * replaces values by ranks first and then correlates those. Too few values give zeros, not an
 * error.
 */
#include "band/band_statistics.h"

#include <algorithm>
#include <cmath>

namespace korva {

double percentPoint(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  // The clamp matters to percentPointError, whose p - s and p + s can leave 0 to 1 when the
  // samples are few.
  const double at = std::clamp(p, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
  const std::size_t k = static_cast<std::size_t>(std::floor(at));
  // At p = 1, or with a single value, there is no right-hand neighbour to interpolate towards.
  if (k + 1 >= sorted.size()) return sorted.back();
  // For 10, 20, 30 and p = 0.25, at is 0.5, so k is 0, w is 0.5 and the result is 15.
  const double w = at - static_cast<double>(k);
  return sorted[k] + w * (sorted[k + 1] - sorted[k]);
}

double percentPointError(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  // With p = 0.05 and 100 samples s is about 0.022, so the points compared are those at about 2.8
  // and 7.2 %.
  const double s = std::sqrt(p * (1 - p) / static_cast<double>(sorted.size()));
  return 0.5 * (percentPoint(sorted, p + s) - percentPoint(sorted, p - s));
}

Spread spreadOf(std::vector<double> values) {
  Spread r;
  if (values.empty()) return r;
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  double sum = 0;
  for (double v : values) sum += v;
  r.mean = sum / n;
  double squares = 0;
  for (double v : values) squares += (v - r.mean) * (v - r.mean);
  // A single value would divide by n - 1 = 0.
  r.sd = values.size() > 1 ? std::sqrt(squares / (n - 1)) : 0;
  r.p5 = percentPoint(values, 0.05);
  r.p50 = percentPoint(values, 0.50);
  r.p95 = percentPoint(values, 0.95);
  r.p5Error = percentPointError(values, 0.05);
  r.p95Error = percentPointError(values, 0.95);
  return r;
}

RiskCuts riskCuts(const std::vector<SampleCuts>& samples, double alpha) {
  std::vector<double> dold, dnew;
  for (const SampleCuts& c : samples) {
    dold.push_back(c.dold);
    dnew.push_back(c.dnew);
  }
  std::sort(dold.begin(), dold.end());
  std::sort(dnew.begin(), dnew.end());
  RiskCuts r;
  r.alpha = alpha;
  r.dold = percentPoint(dold, alpha);
  // The new cut takes the mirrored point: alpha 0.05 uses the 5 % point of dold and the 95 % point
  // of dnew. The total is their plain difference and is negative if the cuts cross.
  r.dnew = percentPoint(dnew, 1 - alpha);
  r.total = r.dnew - r.dold;
  r.doldError = percentPointError(dold, alpha);
  r.dnewError = percentPointError(dnew, 1 - alpha);
  return r;
}

MarginRisk marginRisk(const std::vector<SampleCuts>& samples, SampleCuts deterministic,
                      double margin) {
  MarginRisk r;
  r.margin = margin;
  r.dold = deterministic.dold - margin;
  r.dnew = deterministic.dnew + margin;
  r.total = r.dnew - r.dold;
  if (samples.empty()) return r;
  double before = 0, past = 0;
  for (const SampleCuts& c : samples) {
    // Both comparisons are strict, so a sample lying exactly on the moved cut does not count as a
    // risk.
    before += c.dold < r.dold ? 1 : 0;
    past += c.dnew > r.dnew ? 1 : 0;
  }
  r.riskOld = before / static_cast<double>(samples.size());
  r.riskNew = past / static_cast<double>(samples.size());
  return r;
}

namespace {

std::vector<double> ranks(const std::vector<double>& v) {
  std::vector<std::size_t> order(v.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts positions, not values, so that each rank can be written back to its value's place. The
  // order among equals is open but has no effect, as they share one rank.
  std::sort(order.begin(), order.end(), [&v](std::size_t a, std::size_t b) { return v[a] < v[b]; });
  std::vector<double> r(v.size());
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
    // i and j count from 0 and ranks from 1. In 5, 7, 7, 9 the two sevens have i = 1 and j = 2 and
    // both get rank 2.5.
    const double mean = 0.5 * static_cast<double>(i + j) + 1;
    for (std::size_t k = i; k <= j; ++k) r[order[k]] = mean;
    i = j + 1;
  }
  return r;
}

}  // namespace

double rankCorrelation(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() != y.size() || x.size() < 3) return 0;
  const std::vector<double> rx = ranks(x), ry = ranks(y);
  // Sharing ranks among ties keeps their sum, so the mean rank is (n + 1) / 2 with or without
  // ties.
  const double mean = 0.5 * static_cast<double>(x.size() + 1);
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < rx.size(); ++i) {
    sxy += (rx[i] - mean) * (ry[i] - mean);
    sxx += (rx[i] - mean) * (rx[i] - mean);
    syy += (ry[i] - mean) * (ry[i] - mean);
  }
  // In a constant series every rank equals the mean, which leaves a sum of 0 to divide by.
  return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
}

double rankCorrelationError(double r, std::size_t n) {
  if (n < 4) return 0;
  return (1 - r * r) * 1.06 / std::sqrt(static_cast<double>(n - 3));
}

}  // namespace korva
