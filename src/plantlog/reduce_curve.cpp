#include "plantlog/reduce_curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tundish/compartments.h"

namespace korva {

namespace {

// The deviation of point i from the line between kept points a and b.
double deviationAt(std::span<const double> t, std::span<const double> v, std::size_t a,
                   std::size_t b, std::size_t i) {
  const double va = static_cast<float>(v[a]), vb = static_cast<float>(v[b]);
  const double line = va + (vb - va) * ((t[i] - t[a]) / (t[b] - t[a]));
  return std::abs(v[i] - line);
}

// The point farthest from the line between a and b, and its deviation.
std::pair<std::size_t, double> farthest(std::span<const double> t, std::span<const double> v,
                                        std::size_t a, std::size_t b) {
  std::pair<std::size_t, double> far{a, 0.0};
  for (std::size_t i = a + 1; i < b; ++i) {
    const double d = deviationAt(t, v, a, b, i);
    if (d > far.second) far = {i, d};
  }
  return far;
}

// The point farthest from the joined pieces through the kept points, and its
// deviation; the times from the first point's, as the model counts them
// from the ladle opening.
std::pair<std::size_t, double> farthestFromPieces(std::span<const double> t,
                                                  std::span<const double> v,
                                                  std::span<const std::size_t> kept) {
  std::vector<float> x, y, at;
  for (std::size_t k : kept) {
    x.push_back(static_cast<float>(t[k] - t[0]));
    y.push_back(static_cast<float>(v[k]));
  }
  for (double ti : t) at.push_back(static_cast<float>(ti - t[0]));
  const std::vector<float> curve = joinedCurveAt(x, y, at);
  std::pair<std::size_t, double> far{0, 0.0};
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double d = std::abs(v[i] - static_cast<double>(curve[i]));
    if (d > far.second) far = {i, d};
  }
  return far;
}

// The tundish content's pieces, chosen from the last point backwards as the
// model fits them (tundish/compartments.h): the piece from point i to a kept
// point j follows from their contents and the starting slope bj of j's own
// piece, and hands its starting slope on to the piece before it, so a point
// chosen past a change of the curve spoils every piece before it. From each
// kept point the candidates are the points whose piece lies within the
// tolerance; of these the one is kept from which the next piece reaches
// furthest back (the furthest itself on a tie, a point that must stay
// whenever it is a candidate).
class PieceChooser {
 public:
  PieceChooser(std::span<const double> t, std::span<const double> v, double tolerance)
      : t_(t), v_(v), tolerance_(tolerance) {
    for (double x : v) ymax_ = std::max(ymax_, static_cast<double>(static_cast<float>(x)));
  }

  // Whether the piece from i to j fits; its starting slope in *bi.
  bool fits(std::size_t i, std::size_t j, double bj, double* bi) const {
    const double yi = static_cast<float>(v_[i]), yj = static_cast<float>(v_[j]);
    const double dx = t_[j] - t_[i], dy = yj - yi;
    double a = 0;
    if (std::abs(dy) / ymax_ > 0.05) {
      a = (bj * dx - dy) / (dx * dx);
      *bi = bj - 2 * a * dx;
    } else {
      *bi = dy / dx;
    }
    for (std::size_t k = i + 1; k < j; ++k) {
      const double d = t_[k] - t_[i];
      if (std::abs(v_[k] - (a * (d * d) + *bi * d + yi)) > tolerance_) return false;
    }
    return true;
  }

  // The earliest point, not before `stop`, that a piece to j reaches.
  std::size_t reach(std::size_t j, double bj, std::size_t stop) const {
    std::size_t furthest = j - 1;
    for (std::size_t i = j - 1; i >= stop; --i) {
      double bi = 0;
      if (!fits(i, j, bj, &bi)) break;
      furthest = i;
      if (i == 0) break;
    }
    return furthest;
  }

  std::vector<std::size_t> choose(std::span<const std::size_t> anchor, std::size_t most) const {
    std::vector<std::size_t> kept{anchor.back()};
    std::size_t j = anchor.back(), stay = anchor.size() - 1;
    double bj = 0;
    while (j > 0 && kept.size() <= most) {
      while (anchor[stay] >= j) --stay;
      const std::size_t stop = anchor[stay];
      const std::size_t furthest = reach(j, bj, stop);
      std::size_t best = j - 1, bestReach = j;
      double bBest = 0;
      fits(best, j, bj, &bBest);
      // Every candidate, at a stride that keeps the search to about a
      // hundred of them.
      const std::size_t stride = std::max<std::size_t>(1, (j - furthest) / 100);
      for (std::size_t i = furthest;; i += stride) {
        if (i >= j) break;
        double bi = 0;
        fits(i, j, bj, &bi);
        const std::size_t next =
            i == stop ? 0 : reach(i, bi, anchor[stay > 0 && anchor[stay] >= i ? stay - 1 : stay]);
        if (i == stop || next < bestReach) {
          best = i;
          bestReach = next;
          bBest = bi;
          if (i == stop) break;
        }
      }
      kept.push_back(best);
      j = best;
      bj = bBest;
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
  }

 private:
  std::span<const double> t_, v_;
  double tolerance_;
  double ymax_ = 1e-20;
};

// The points that must stay, with the first and last.
std::vector<std::size_t> anchors(std::size_t n, std::span<const std::size_t> keep) {
  std::vector<std::size_t> a{0};
  for (std::size_t k : keep) a.push_back(k);
  a.push_back(n - 1);
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  return a;
}

}  // namespace

std::vector<std::size_t> reduceCurve(std::span<const double> t, std::span<const double> v,
                                     std::span<const std::size_t> keep, double tolerance,
                                     CurveJoin join, std::size_t most) {
  if (t.empty()) return {};
  std::vector<std::size_t> kept = anchors(t.size(), keep);
  if (join == CurveJoin::TundishPieces) {
    const std::vector<std::size_t> anchor = kept;
    kept = PieceChooser(t, v, tolerance).choose(anchor, most);
    // Measured on the model's own pieces, the farthest point is kept until
    // every point lies within the tolerance; then each point the others can
    // do without is dropped, the latest first.
    while (kept.size() <= most) {
      const auto [i, d] = farthestFromPieces(t, v, kept);
      const auto at = std::lower_bound(kept.begin(), kept.end(), i);
      if (d <= tolerance || (at != kept.end() && *at == i)) break;
      kept.insert(at, i);
    }
    if (kept.size() > most) return kept;
    for (bool dropped = true; dropped;) {
      dropped = false;
      for (std::size_t k = kept.size() - 1; k-- > 1;) {
        if (std::binary_search(anchor.begin(), anchor.end(), kept[k])) continue;
        std::vector<std::size_t> fewer = kept;
        fewer.erase(fewer.begin() + static_cast<long>(k));
        if (farthestFromPieces(t, v, fewer).second <= tolerance) {
          kept = std::move(fewer);
          dropped = true;
        }
      }
    }
    return kept;
  }
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (std::size_t k = 1; k < kept.size(); ++k) spans.emplace_back(kept[k - 1], kept[k]);
  while (!spans.empty()) {
    const auto [a, b] = spans.back();
    spans.pop_back();
    const auto [i, d] = farthest(t, v, a, b);
    if (d <= tolerance) continue;
    kept.push_back(i);
    spans.emplace_back(a, i);
    spans.emplace_back(i, b);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

double largestDeviation(std::span<const double> t, std::span<const double> v,
                        std::span<const std::size_t> kept, CurveJoin join) {
  if (join == CurveJoin::TundishPieces) return farthestFromPieces(t, v, kept).second;
  double largest = 0;
  for (std::size_t k = 1; k < kept.size(); ++k) {
    largest = std::max(largest, farthest(t, v, kept[k - 1], kept[k]).second);
  }
  return largest;
}

double toleranceForPoints(std::span<const double> t, std::span<const double> v,
                          std::span<const std::size_t> keep, std::size_t points, CurveJoin join) {
  const std::vector<std::size_t> ends = anchors(t.size(), keep);
  double lo = 0, hi = largestDeviation(t, v, ends, join);
  const auto fits = [&](double tol) {
    return reduceCurve(t, v, keep, tol, join, points).size() <= points;
  };
  const int rounds = join == CurveJoin::Straight ? 40 : 16;
  for (int k = 0; k < rounds && hi > 0; ++k) {
    const double mid = 0.5 * (lo + hi);
    (fits(mid) ? hi : lo) = mid;
  }
  if (hi <= 0) return 0;
  // Up to two significant digits, where that still fits.
  const double unit = std::pow(10.0, std::floor(std::log10(hi)) - 1);
  const double rounded = std::ceil(hi / unit) * unit;
  return fits(rounded) ? rounded : hi;
}

}  // namespace korva
