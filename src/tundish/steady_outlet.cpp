#include "tundish/steady_outlet.h"

#include <memory>

#include "tundish/compartments.h"
#include "tundish/tundish_model.h"

namespace korva {

OutletHistory steadyOutletHistory(const SteadyTundish& tundish, float endTime) {
  SteadyCase work;
  return steadyOutletHistory(work, tundish, endTime);
}

OutletHistory steadyOutletHistory(SteadyCase& work, const SteadyTundish& tundish, float endTime) {
  CaseStore* s = work.store.get();
  // One strand of 1 m2: the casting speed in m/s is the flow in m3/s.
  s->nstrand = 1;
  s->rnstrand = 1.0f;
  s->sectionDim1 = 1.0f;
  s->sectionDim2 = 1.0f;
  s->strandArea = s->rnstrand * s->sectionDim2 * s->sectionDim1;
  // The speed curve starts two nominal residence times before the inlet
  // step: no plug holds more than the whole content.
  const float lead = 2.0f * tundish.volume / tundish.flow;
  s->speed.count = 2;
  s->speed(1, 1) = -lead;
  s->speed(1, 2) = tundish.flow;
  s->speed(2, 1) = endTime;
  s->speed(2, 2) = tundish.flow;
  s->tundVolume.count = 1;
  s->tundVolume(1, 1) = 0.0f;
  s->tundVolume(1, 2) = tundish.volume;

  s->posM1 = 1;
  s->posM2 = 2;
  s->posP1 = 3;
  s->posP2 = 4;
  s->posD1 = 5;
  s->posD2 = 6;
  const VolumeFractions& f = tundish.fractions;
  s->vfRowCount = 1;
  s->vf(1, 0) = 0.0f;
  s->vf(1, s->posM1) = f.m1;
  s->vf(1, s->posM2) = f.m2;
  s->vf(1, s->posP1) = f.p1;
  s->vf(1, s->posP2) = f.p2;
  s->vf(1, s->posD1) = f.d1;
  s->vf(1, s->posD2) = f.d2;

  s->tendbm = endTime;
  buildVolumeSplines(*s);
  computeOutletHistory(*s);

  OutletHistory h;
  for (int row = 1; row <= s->grid.historyRows; ++row) {
    h.time.push_back(s->ctund0(row, 1));
    h.conc.push_back(s->ctund0(row, 2));
  }
  return h;
}

VolumeFractions firstFractionRow(const CaseStore& s) {
  return {s.vf(1, s.posM1), s.vf(1, s.posM2), s.vf(1, s.posP1),
          s.vf(1, s.posP2), s.vf(1, s.posD1), s.vf(1, s.posD2)};
}

}  // namespace korva
