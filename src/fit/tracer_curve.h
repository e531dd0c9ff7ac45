// A measured residence-time curve: the outlet concentration of a tracer test
// on a caster's tundish or its water model, read from a CSV file and made
// into the dimensionless F and E curves of that tundish.
//
// CSV layout (textio/csv.h): one point per line, time and outlet
// concentration in any unit, separated by a comma, a semicolon (then a comma
// within a number is its decimal point), or tabs and blanks, as the first
// row has it. The first row may be a header (a row whose fields are not both
// values). Blank lines, lines starting with '#' and a byte-order mark are
// ignored. The time is either seconds from the start of the test, or a clock
// time hh:mm or hh:mm:ss (seconds with decimals allowed) as a logger exports
// it, counted from the first point's clock time; a clock time earlier than
// the one before it is on the next day. One file holds one kind of time.
// Times must increase from line to line and are never negative.
//
// Normalisation, in this order:
//  - The noise of the curve: the scatter of each point about the line
//    through its two neighbours (the median absolute second difference,
//    scaled to one point's standard deviation; their root mean square when
//    most points lie on that line, as a logger's steps of resolution leave
//    them).
//  - An outlying point: one further outside the range of its four nearest
//    neighbours than five times that noise (and 5 % of the curve's rise) is
//    flagged with its line and kept out of everything that follows.
//  - The first appearance: the first of three points in a row that stand
//    above the lowest of the first three points by more than four times the
//    noise and 2 % of the rise. The baseline is the trimmed mean (the
//    highest and lowest fifth left out) of the points before it, taken again
//    without the points above it after the last one at or below it (where a
//    gradual rise begins); its noise is their standard deviation about it.
//  - The shape: a curve whose last tenth averages less than half its highest
//    rise has returned to its baseline and is a pulse; any other is a step.
//    Fitting one as the other is refused, saying which it looks like.
//  - A step test (tracer added to the inflow from time 0 on) is divided by
//    its plateau, the mean of the last tenth of the points (at least two).
//    The last tenth is level when the rise of the straight line through its
//    points, from its first time to its last, is within four standard errors
//    of that rise (from the larger of its own scatter about the line and the
//    curve's noise), or within 0.5 % of the step; otherwise the curve has not
//    levelled off. A pulse test (tracer added at once at time 0) is divided by
//    its integral over dimensionless time. Dimensionless time is theta =
//    t Q / V.
#pragma once

#include <algorithm>
#include <istream>
#include <string>
#include <vector>

#include "textio/error.h"

namespace korva {

constexpr int kMinCurvePoints = 10;

struct TracerCurve {
  std::string name;          // the file, for messages
  std::vector<double> time;  // s from the start of the test, increasing
  std::vector<double> conc;  // outlet concentration, the file's unit
  std::vector<int> line;     // line of each point in the file
  bool clock = false;        // the file gave clock times
};

// Reads a curve; refuses a value that is not a number or a clock time, a
// line without two values, times that do not increase or are negative, a
// file that mixes seconds and clock times, and fewer than kMinCurvePoints
// points, each with the file, the line and the value.
Result<TracerCurve> readTracerCurve(std::istream& in, const std::string& name);

enum class TestKind { Step, Pulse };

// A point kept out of the fit: far outside its neighbours.
struct FlaggedPoint {
  int line = 0;
  double time = 0, conc = 0;
};

struct NormalisedCurve {
  TestKind kind = TestKind::Step;
  double volume = 0, flow = 0;  // m3, m3/s
  double nominalTime = 0;       // V / Q, s
  // The points kept, in the file's order (flagged points left out).
  std::vector<double> time;   // s, as measured
  std::vector<double> conc;   // as measured
  std::vector<int> line;      // line of each point in the file
  std::vector<double> theta;  // t Q / V
  std::vector<double> F;      // step response, 0 .. 1
  std::vector<double> E;      // pulse response, dF / dtheta
  std::vector<FlaggedPoint> flagged;
  double baseline = 0;       // level of the points before the first appearance
  int baselinePoints = 0;    // those points: the first baselinePoints kept
  double baselineNoise = 0;  // their standard deviation about it (0: fewer than 3)
  double noise = 0;          // the curve's noise, concentration units
  double scale = 0;          // the plateau's step, or the pulse's integral over theta
  // The points of the file, kept and flagged, and the times they span.
  std::size_t pointsRead() const { return time.size() + flagged.size(); }
  double firstTime() const {
    return flagged.empty() ? time.front() : std::min(time.front(), flagged.front().time);
  }
  double lastTime() const {
    return flagged.empty() ? time.back() : std::max(time.back(), flagged.back().time);
  }
  // The curve the fit is made on: F for a step, E for a pulse.
  const std::vector<double>& measured() const { return kind == TestKind::Step ? F : E; }
};

// The F and E curves of a measured curve; refuses a volume or flow of zero
// or below, a step with no plateau in its last tenth, a curve of the other
// kind's shape, and a curve that does not rise above its baseline.
Result<NormalisedCurve> normaliseCurve(const TracerCurve& curve, TestKind kind, double volume,
                                       double flow);

}  // namespace korva
