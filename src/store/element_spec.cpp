#include "store/element_spec.h"

namespace korva {

DimlessLimits elementDimlessLimits(const ElementSpec& e) {
  if (e.cNew == e.cOld) {
    // An unchanged element never leaves the old grade when it lies inside it,
    // and always meets the new grade when it lies inside that one; outside a
    // grade it forces the cut to the end of the evaluated length.
    const bool inOld = e.oldMin <= e.cOld && e.cOld <= e.oldMax;
    const bool inNew = e.newMin <= e.cNew && e.cNew <= e.newMax;
    return DimlessLimits{inOld ? 1e20f : -1e20f, inNew ? -1e20f : 1e20f};
  }
  const float d = e.cNew - e.cOld + 1e-20f;
  if (e.cNew > e.cOld) {
    // Rising: the old grade ends at its upper limit, the new one starts at
    // its lower limit.
    return DimlessLimits{(e.oldMax - e.cOld) / d, (e.newMin - e.cOld) / d};
  }
  return DimlessLimits{(e.oldMin - e.cOld) / d, (e.newMax - e.cOld) / d};
}

}  // namespace korva
