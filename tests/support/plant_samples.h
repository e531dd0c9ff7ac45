// Plant samples made from korva's own runs: a deck run with a known truth
// written in and sampled along its product, with seeded noise, as a plant's
// analyses of a past transition would be. For the calibration's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "calibrate/calibration.h"
#include "support/memory_streams.h"

namespace korva {

// The example deck `id` of examples/.
inline CaseInput exampleJob(const std::string& id = "slb1") {
  CaseInput job;
  job.jobId = id;
  job.deckText = testing::fileText(std::string(KORVA_SOURCE_DIR) + "/examples/" + id + ".inp");
  return job;
}

// Samples of every element's four profiles at positions spread over the
// transition (the example evaluates -17.9 m to 7.1 m), taken from a run of the example with `truth`
// written in and written with five decimals, as a plant's analyses would be. `noise` adds a normal
// error of that fraction of each element's change (from `seed`); `where` keeps the profiles sampled
// (empty: all four). Another deck is sampled at 13 positions from `from` to `to`.
inline std::string samplesOf(const DeckEdit& truth, double noise = 0, unsigned seed = 20261222,
                             std::vector<ProfileKind> where = {},
                             const CaseInput& job = exampleJob(), double from = -16.0,
                             double to = 6.0) {
  const CaseOutcome run = runCalibrationCase(job, &truth);
  EXPECT_EQ(run.status, 0) << run.stopMessage;
  const CaseStore& s = *run.store;
  const ProfileView v = profileViewOf(s);
  // Positions are given from the transition point of the deck as written; a
  // truth that moves the heat boundary is sampled at the shifted place.
  const double shift = runCalibrationCase(job, nullptr).store->heatb - v.heatb;
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::string csv = "position_m,element,where,value\n";
  const ProfileKind kinds[] = {ProfileKind::Avg16, ProfileKind::AvgCS, ProfileKind::Centreline,
                               ProfileKind::Surface};
  for (int e = 1; e <= s.elementCount; ++e) {
    const ElementSpec& el = s.elements(e);
    for (ProfileKind k : kinds) {
      if (!where.empty() && std::find(where.begin(), where.end(), k) == where.end()) continue;
      for (int i = 0; i <= 12; ++i) {
        const double x = from + i * ((to - from) / 12);  // within the domain
        const double c = profileAt(v, k, x + shift);
        double value = el.cOld - (static_cast<double>(el.cOld) - el.cNew) * c;
        value += noise * (static_cast<double>(el.cNew) - el.cOld) * normal(random);
        char row[128];
        std::snprintf(row, sizeof row, "%.3f,%s,%s,%.5f\n", x, std::string(el.name.view()).c_str(),
                      profileKindName(k), value);
        csv += row;
      }
    }
  }
  return csv;
}

}  // namespace korva
