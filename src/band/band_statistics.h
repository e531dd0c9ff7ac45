// The statistics of a band's samples: the spread of each answer, the cuts at
// a stated risk with their sampling error, and the risk a fixed margin on
// the deck's own cuts carries.
#pragma once

#include <cstddef>
#include <vector>

namespace korva {

// The p point of sorted values (0 <= p <= 1), interpolated linearly between
// the order statistics at (n - 1) p.
double percentPoint(const std::vector<double>& sorted, double p);

// The sampling error of the p point: half the span between the points at
// p - s and p + s, s = sqrt(p (1 - p) / n) the standard error of the share
// of samples below a fixed value; it falls as 1/sqrt(n).
double percentPointError(const std::vector<double>& sorted, double p);

struct Spread {
  double mean = 0, sd = 0, p5 = 0, p50 = 0, p95 = 0;
  double p5Error = 0, p95Error = 0;  // sampling errors of the 5 and 95 % points
};

// The spread of the values (sd with n - 1; 0 for one value). No values: all 0.
Spread spreadOf(std::vector<double> values);

struct SampleCuts {
  double dold = 0, dnew = 0;
};

struct RiskCuts {
  double alpha = 0;
  double dold = 0, dnew = 0, total = 0;
  double doldError = 0, dnewError = 0;  // sampling errors of the two cuts
};

// The cuts at risk alpha: the old cut such that the product before it is
// outside the old grade (the cut lies past the sample's dold) in at most a
// fraction alpha of the samples, its alpha point of dold; the new cut, the
// product after it outside the new grade in at most alpha, the 1 - alpha
// point of dnew.
RiskCuts riskCuts(const std::vector<SampleCuts>& samples, double alpha);

struct MarginRisk {
  double margin = 0;
  double dold = 0, dnew = 0, total = 0;
  // The share of samples whose dold lies before the margin's old cut, and
  // whose dnew lies past its new cut.
  double riskOld = 0, riskNew = 0;
};

// The deck's cuts moved out by `margin` on each side and the risk they carry.
MarginRisk marginRisk(const std::vector<SampleCuts>& samples, SampleCuts deterministic,
                      double margin);

// The rank correlation (Spearman's) of two series of one length: the
// correlation of their ranks, ties given their mean rank; 0 when either
// series is constant or fewer than 3 values.
double rankCorrelation(const std::vector<double>& x, const std::vector<double>& y);

// Its sampling error: 1.06 / sqrt(n - 3) on Fisher's z, carried back to r
// as (1 - r^2) times it; 0 for fewer than 4 values.
double rankCorrelationError(double r, std::size_t n);

}  // namespace korva
