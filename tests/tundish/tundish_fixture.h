// Small tundish cases built in code: curves already on the ladle-open axis
// (s, m/s, m3), volume fractions placed by compartment position.
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>

#include "kinematics/kinematics.h"
#include "store/case_store.h"

namespace korva::testing {

using Rows = std::initializer_list<std::pair<float, float>>;

inline void setCurve(TimeCurve& c, Rows rows) {
  c.count = 0;
  for (auto [t, v] : rows) {
    ++c.count;
    c(c.count, 1) = t;
    c(c.count, 2) = v;
  }
}

struct Fractions {
  float m1, m2, p1, p2, d1, d2;
};

// Appends a vf row at time t with each fraction in its compartment's column.
inline void addFractionRow(CaseStore& s, float t, Fractions f) {
  const int l = ++s.vfRowCount;
  s.vf(l, 0) = t;
  s.vf(l, s.posM1) = f.m1;
  s.vf(l, s.posM2) = f.m2;
  s.vf(l, s.posP1) = f.p1;
  s.vf(l, s.posP2) = f.p2;
  s.vf(l, s.posD1) = f.d1;
  s.vf(l, s.posD2) = f.d2;
}

// One vf row per tundish-content point: the second compartment of each kind
// keeps its absolute volume, the first takes up the difference.
inline void deriveFractionRows(CaseStore& s, Fractions f0) {
  s.vfRowCount = 0;
  const float v1 = s.tundVolume(1, 2);
  for (int i = 1; i <= s.tundVolume.count; ++i) {
    const float r = v1 / (s.tundVolume(i, 2) + 1e-20f);
    Fractions f = f0;
    f.m2 = f0.m2 * r;
    f.m1 = f0.m1 + f0.m2 - f.m2;
    f.p2 = f0.p2 * r;
    f.p1 = f0.p1 + f0.p2 - f.p2;
    f.d2 = f0.d2 * r;
    f.d1 = f0.d2 + f0.d1 - f.d2;
    addFractionRow(s, s.tundVolume(i, 1), f);
  }
}

constexpr float kMin = 1.0f / 60.0f;  // m/min in m/s

// A two-strand slab caster, 0.23 m x 1.32 m, about 1.0 to 1.1 m/min around
// the ladle change, tundish 55 t at ladle open dipping to 35 t and refilled,
// steel 7000 kg/m3; flow order p1, m1, d1, m2, d2, p2; grids of the given
// resolution.
inline std::unique_ptr<CaseStore> exampleStore(int resolution = 1) {
  auto s = newCaseStore(resolution);
  s->jobId.set("ab");
  s->nstrand = 2;
  s->rnstrand = 2;
  s->sectionDim1 = 0.23f;
  s->sectionDim2 = 1.32f;
  s->rho = 7000;
  s->tendbm = 3000;
  s->tundishMode = -1;
  setCurve(s->speed, {{-900, 1.05f * kMin}, {0, 1.05f * kMin}, {240, 1.0f * kMin},
                      {900, 1.1f * kMin}, {4000, 1.1f * kMin}});
  s->ladleOpenPoint = 2;
  buildCastLengthTable(*s);
  const float m3 = 1000.0f / 7000.0f;  // m3 per tonne
  setCurve(s->tundVolume, {{0, 55 * m3}, {300, 45 * m3}, {600, 35 * m3}, {900, 45 * m3},
                           {1200, 55 * m3}, {4000, 55 * m3}});
  s->lastContentTonnes = 55;
  s->posP1 = 1;
  s->posM1 = 2;
  s->posD1 = 3;
  s->posM2 = 4;
  s->posD2 = 5;
  s->posP2 = 6;
  deriveFractionRows(*s, {0.35f, 0.35f, 0.08f, 0.07f, 0.08f, 0.07f});
  return s;
}

// Constant speed v and constant tundish volume vol, the given fractions.
inline std::unique_ptr<CaseStore> steadyStore(float v, float vol, Fractions f, float tendbm,
                                              int resolution = 1) {
  auto s = exampleStore(resolution);
  setCurve(s->speed, {{-2000, v}, {0, v}, {20000, v}});
  buildCastLengthTable(*s);
  setCurve(s->tundVolume, {{0, vol}, {20000, vol}});
  s->lastContentTonnes = vol * 7;
  s->vfRowCount = 0;
  addFractionRow(*s, 0, f);
  s->tendbm = tendbm;
  return s;
}

}  // namespace korva::testing
