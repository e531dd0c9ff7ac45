// One alloying element of a case and its grade limits on the dimensionless
// concentration scale (0 = old heat, 1 = new heat).
#pragma once

#include "textio/fixed_text.h"

namespace korva {

constexpr int kMaxElements = 20;

// One alloying element of the case, in the deck's composition unit.
struct ElementSpec {
  char marker = ' ';          // "*" marks the last element line (reading only)
  FixedText<6> name;
  float cOld = 0;             // composition of the old heat
  float oldMin = 0, oldMax = 0;  // old-grade limits
  float cNew = 0;             // composition of the new heat
  float newMin = 0, newMax = 0;  // new-grade limits
  // Dimensionless grade limits, left here by the intermix report.
  float oldLimitDimless = 0;
  float newLimitDimless = 0;
};

// Whether the old (new) heat's own composition lies outside its grade: that
// heat never meets its grade, so a cut on its side means nothing.
inline bool oldHeatOutsideGrade(const ElementSpec& e) {
  return e.cOld > e.oldMax || e.cOld < e.oldMin;
}
inline bool newHeatOutsideGrade(const ElementSpec& e) {
  return e.cNew > e.newMax || e.cNew < e.newMin;
}

// The dimensionless concentrations at which element e leaves the old grade
// and enters the new grade. For equal old and new compositions: +1e20 / -1e20
// when the composition lies within the grade (never leaves / always meets),
// -1e20 / +1e20 otherwise.
struct DimlessLimits {
  float oldLimit;
  float newLimit;
};
DimlessLimits elementDimlessLimits(const ElementSpec& e);

}  // namespace korva
