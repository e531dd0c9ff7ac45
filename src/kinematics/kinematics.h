// Casting kinematics: the casting-speed curve read as a clock.
//
// The speed is linear in time between the rows of a curve, held at the first
// row's speed before it and at the last row's speed after it; every operation
// here follows that one reading. Curves are TimeCurve tables whose times do
// not decrease (two rows may share a time: a step in speed).
#pragma once

#include "store/case_store.h"

namespace korva {

// Casting speed (m/s) of store.speed at time t (s): bracketing rule, then
// linear interpolation; end values held outside the curve; at a repeated time
// the later row's speed.
float castingSpeedAt(const CaseStore& store, float t);

// Length of strand (m) cast between t1 and t2 (s) by the curve: the exact
// integral of the piecewise-linear speed, negative for t2 < t1.
float castLengthBetween(float t1, float t2, const TimeCurve& curve);

// Fills store.cumulativeCastLength(i) = castLengthBetween(0, speed(i,1)) for
// the rows in use. Requires the ladle-open row inserted and times shifted.
void buildCastLengthTable(CaseStore& store);

// Time (s) at which the length cast since time 0 reaches L (m): linear in
// cast length between curve points, extrapolated with the last speed beyond
// the last point, speed(1,1) at or below the first. Requires
// buildCastLengthTable.
float timeAtCastLength(const CaseStore& store, float L);

// Time (s, as an offset from the time of reference row k) at which the steel
// at position z (m below the meniscus at the reference time; z <= 0 for steel
// still to be cast) passed or will pass the meniscus.
float meniscusPassageTime(float z, int k, const TimeCurve& curve);

}  // namespace korva
