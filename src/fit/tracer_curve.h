// A measured residence-time curve: the outlet concentration of a tracer test
// on a caster's tundish or its water model, read from a CSV file and made
// into the dimensionless F and E curves of that tundish.
//
// CSV layout (textio/csv.h): one point per line, time in seconds from the
// start of the test and outlet concentration in any unit, separated by a
// comma, a semicolon (then a comma within a number is its decimal point), or
// tabs and blanks, as the first row has it. The first row may be a header
// (a row whose fields are not both numbers). Blank lines, lines starting
// with '#' and a byte-order mark are ignored. Times must increase from line
// to line.
//
// Normalisation. The first point's concentration is the baseline and is
// subtracted. A step test (tracer added to the inflow from time 0 on) is
// divided by its plateau, the mean of the last tenth of the points (at least
// two); the means of that tenth's first and second halves must agree within
// 2 % of the step, or the curve has not levelled off. A pulse test (tracer
// added at once at time 0) is divided by its integral over dimensionless
// time. Dimensionless time is theta = t Q / V.
#pragma once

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
};

// Reads a curve; refuses a value that is not a number, a line without two
// values, times that do not increase and fewer than kMinCurvePoints points,
// each with the file, the line and the value.
Result<TracerCurve> readTracerCurve(std::istream& in, const std::string& name);

enum class TestKind { Step, Pulse };

struct NormalisedCurve {
  TestKind kind = TestKind::Step;
  double volume = 0, flow = 0;  // m3, m3/s
  double nominalTime = 0;       // V / Q, s
  std::vector<double> time;     // s, as measured
  std::vector<double> theta;    // t Q / V
  std::vector<double> F;        // step response, 0 .. 1
  std::vector<double> E;        // pulse response, dF / dtheta
  double baseline = 0;          // first point's concentration
  double scale = 0;             // the plateau's step, or the pulse's integral over theta
};

// The F and E curves of a measured curve; refuses a volume or flow of zero
// or below, a step with no plateau in its last tenth, and a curve that does
// not rise above its first point.
Result<NormalisedCurve> normaliseCurve(const TracerCurve& curve, TestKind kind, double volume,
                                       double flow);

}  // namespace korva
