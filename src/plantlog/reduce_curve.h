// A logged curve reduced to the fewest points a deck's list needs: a subset
// of the log's points whose curve, joined as the model joins the list's
// points, lies within a tolerance of every point of the log, measured
// vertically.
//
// The casting speed is linear between its points (kinematics/): the
// reduction is Douglas-Peucker's, measured vertically: between two kept
// points, the point of the log farthest above or below the straight line
// joining them is kept when it lies further than the tolerance, and each
// side is reduced the same way, until every point lies within it. The
// tundish content is joined by pieces fitted backwards from its last point
// (tundish/compartments.h), so a point changes the pieces before it: the
// point of the whole log farthest from the curve is kept, and the curve
// joined again, until every point lies within the tolerance. Either way the
// kept points' values are taken as the deck holds them, in single
// precision, so the bound holds for the curve the model reads. Points that
// must stay (the first, the last, the ladle opening) are kept from the
// start.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace korva {

enum class CurveJoin {
  Straight,       // the casting speed
  TundishPieces,  // the tundish content
};

// The indices of the points kept, in order: `keep` (sorted, within the
// log) and the first and last point always among them. The tundish content
// stops once more than `most` points are kept.
std::vector<std::size_t> reduceCurve(std::span<const double> t, std::span<const double> v,
                                     std::span<const std::size_t> keep, double tolerance,
                                     CurveJoin join,
                                     std::size_t most = std::numeric_limits<std::size_t>::max());

// The largest vertical deviation of the log's points from the curve through
// the kept points (their values in single precision).
double largestDeviation(std::span<const double> t, std::span<const double> v,
                        std::span<const std::size_t> kept, CurveJoin join);

// The smallest tolerance, rounded up to two significant digits, at which
// reduceCurve keeps at most `points` points.
double toleranceForPoints(std::span<const double> t, std::span<const double> v,
                          std::span<const std::size_t> keep, std::size_t points, CurveJoin join);

}  // namespace korva
