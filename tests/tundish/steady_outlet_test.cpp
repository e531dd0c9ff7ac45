#include "tundish/steady_outlet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <utility>

#include "store/run_streams.h"
#include "tundish/tundish_model.h"
#include "tundish_fixture.h"

namespace korva {
namespace {

using namespace korva::testing;

TEST(SteadyOutlet, IsTheTundishStageOnASteadyCase) {
  // The stage run on a deck-like steady case and the steady outlet of the
  // same content, flow and fractions give the same history.
  const float v = 0.0175f, vol = 8.0f;
  const float flow = v * 2 * 1.32f * 0.23f;
  for (Fractions f : {Fractions{0.35f, 0.35f, 0.08f, 0.07f, 0.08f, 0.07f},
                      Fractions{0.6f, 0.05f, 0.2f, 0, 0, 0.15f}}) {
    auto s = steadyStore(v, vol, f, 3000);
    std::ostringstream console;
    RunStreams rs;
    rs.console = &console;
    runTundishModel(*s, rs, s->nstrand, s->sectionDim1, s->sectionDim2, s->lastContentTonnes);
    const OutletHistory h =
        steadyOutletHistory({vol, flow, {f.m1, f.m2, f.p1, f.p2, f.d1, f.d2}}, s->tendbm);
    for (int row = 1; row <= 100; ++row) {
      EXPECT_FLOAT_EQ(h.time[row - 1], s->ctund0(row, 1)) << row;
      EXPECT_NEAR(h.conc[row - 1], s->ctund0(row, 2), 2e-5) << row;
    }
  }
}

TEST(SteadyOutlet, PlugsThenTwoMixedVolumesInClosedForm) {
  // Both plugs delay the step by their share of the content; two mixed
  // volumes m1 != m2 and a dead volume leave
  // F = 1 - (m1 exp(-u / m1) - m2 exp(-u / m2)) / (m1 - m2), u = theta - p.
  const float vol = 10.0f, flow = 0.02f;  // nominal residence time 500 s
  for (auto [m1, m2] : {std::pair{0.5, 0.01}, std::pair{0.3, 0.2}}) {
    const double p = 0.2;
    const VolumeFractions f{float(m1), float(m2), 0.1f, 0.1f, float(0.8 - m1 - m2), 0};
    const OutletHistory h = steadyOutletHistory({vol, flow, f}, 2000);
    for (int i = 0; i < 100; ++i) {
      const double u = h.time[i] * flow / vol - p;
      const double exact =
          u <= 0 ? 0 : 1 - (m1 * std::exp(-u / m1) - m2 * std::exp(-u / m2)) / (m1 - m2);
      // Within what the history's step of 20 s (theta 0.04) smears the front
      // by, through the outlet plug's interpolation in it.
      EXPECT_NEAR(h.conc[i], exact, 0.015) << m2 << " " << i;
    }
  }
}

TEST(SteadyOutlet, AMixedVolumeOfNothingIsOutsideTheIntegration) {
  // The model divides by each mixed volume: at zero it has no answer. The
  // fit keeps the mixed fractions above a floor for this reason.
  const OutletHistory h = steadyOutletHistory({10.0f, 0.02f, {0.5f, 0, 0.1f, 0.1f, 0.3f, 0}}, 2000);
  EXPECT_FALSE(std::isfinite(h.conc[99]));
}

}  // namespace
}  // namespace korva
