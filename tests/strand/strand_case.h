// Case stores for the strand-stage tests: a steady two-strand slab caster
// with the ladle-open row at time 0 and the solidification quantities the
// slab stage would have derived.
#pragma once

#include <memory>

#include "kinematics/kinematics.h"
#include "memory_streams.h"
#include "store/case_store.h"

namespace korva::testing {

// A case store with its run streams over memory buffers.
struct StrandCase : MemoryStreams {
  explicit StrandCase(int resolution = 1) : store(newCaseStore(resolution)) {}
  std::unique_ptr<CaseStore> store;
  CaseStore& s() { return *store; }
};

// Steady casting at v (m/s) from 10 min before ladle open on; box lengths
// 1.5 m and 3 m; a metallurgical length of metLength over a 0.23 m x 1.32 m
// section; the evaluated domain 25 m with 5 m cast before ladle open.
inline void setUpSteadyCase(StrandCase& c, float v = 0.0175f, float metLength = 30.0f) {
  CaseStore& s = c.s();
  s.speed(1, 1) = -600.0f;
  s.speed(1, 2) = v;
  s.speed(2, 1) = 0.0f;
  s.speed(2, 2) = v;
  s.speed(3, 1) = 1.0e5f;
  s.speed(3, 2) = v;
  s.speed.count = 3;
  s.ladleOpenPoint = 2;
  buildCastLengthTable(s);
  s.vcmin = s.vcmax = s.vLast = v;
  s.speedVaries = 0;
  s.sectionDim1 = 0.23f;
  s.sectionDim2 = 1.32f;
  s.boxLen1 = 1.5f;
  s.boxLen2 = 3.0f;
  s.boxRegionEnd = s.boxLen1 + s.boxLen2;
  s.metLength = metLength;
  s.tSolidFull = metLength / v;
  s.strl = s.metLength - s.boxRegionEnd;
  s.domainLength = 25.0f;
  s.domainLeadLength = 5.0f;
  s.rho = 7000.0f;
  s.baseDispersion = 0.0f;
  s.ibox = 0;
  s.tundishFlag = 0;
}

// Sets a tundish outlet history of n rows (time, concentration).
inline void setHistory(CaseStore& s, std::initializer_list<std::pair<float, float>> rows,
                       float tendbm = 0.0f) {
  s.tundishFlag = 1;
  s.tendbm = tendbm;
  int i = 0;
  for (auto [t, conc] : rows) {
    ++i;
    s.tundv(i, 1) = t;
    s.tundv(i, 2) = conc;
  }
  s.ntds = i;
}

}  // namespace korva::testing
