#include "fit/tracer_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "fit_fixture.h"

namespace korva {
namespace {

using namespace korva::testing;

Result<TracerCurve> read(const std::string& text) {
  std::istringstream in(text);
  return readTracerCurve(in, "curve.csv");
}

// Ten points of a rising curve, in the given separator.
std::string tenPoints(const std::string& sep, const std::string& header = "") {
  std::string s = header;
  for (int i = 0; i < 10; ++i) {
    s += std::to_string(i * 60) + sep + std::to_string(i < 2 ? 0.5 : 1.5) + "\n";
  }
  return s;
}

TEST(TracerCurve, ReadsAnyCommonSeparatorWithOrWithoutHeader) {
  for (const std::string& text :
       {tenPoints(","), tenPoints(";"), tenPoints("\t"), tenPoints("   "), tenPoints(", "),
        tenPoints(",", "time (s),concentration (ppm)\n"), tenPoints(" ", "# a comment\nt c\n\n"),
        tenPoints(",") + "\n# end\n"}) {
    const auto c = read(text);
    ASSERT_TRUE(c.ok()) << c.error().text() << "\n" << text;
    EXPECT_EQ(c->time.size(), 10u);
    EXPECT_EQ(c->time[9], 540);
    EXPECT_EQ(c->conc[0], 0.5);
    EXPECT_EQ(c->conc[9], 1.5);
  }
  // Decimal commas between semicolons; a byte-order mark before a first
  // point.
  std::string european = "\xEF\xBB\xBF";
  for (int i = 0; i < 10; ++i) european += std::to_string(i * 60) + ",5;" + (i < 2 ? "0,5" : "1,5") + "\n";
  const auto eu = read(european);
  ASSERT_TRUE(eu.ok()) << eu.error().text();
  EXPECT_EQ(eu->time.size(), 10u);
  EXPECT_EQ(eu->time[0], 0.5);
  EXPECT_EQ(eu->conc[0], 0.5);
  EXPECT_EQ(eu->conc[9], 1.5);
  // Windows line ends, a trailing separator.
  const auto crlf = read("t,c\r\n0,1,\r\n1,2,\r\n2,2\r\n3,2\r\n4,2\r\n5,2\r\n6,2\r\n7,2\r\n8,2\r\n9,2\r\n");
  ASSERT_TRUE(crlf.ok()) << crlf.error().text();
  EXPECT_EQ(crlf->line.front(), 2);
}

TEST(TracerCurve, RefusesWhatIsNotACurveNamingLineAndValue) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string ok = tenPoints(",");
  for (const Case& k : std::initializer_list<Case>{
           {ok + "600,abc\n", "curve.csv line 11: the concentration 'abc' is not a decimal number"},
           {ok + "6o0,1.5\n", "curve.csv line 11: the time '6o0' is not a decimal number"},
           {ok + "0x258,1.5\n",
            "curve.csv line 11: the time '0x258' is not a decimal number (hexadecimal is not "
            "read)"},
           {ok + "600,nan\n", "curve.csv line 11: the concentration 'nan' is not a finite number"},
           {ok + "600,1e999\n",
            "curve.csv line 11: the concentration '1e999' is beyond the range of a number"},
           {ok + "600,\"1.5\n", "curve.csv line 11: a quoted field is not closed on its line"},
           {ok + "600\n",
            "curve.csv line 11: expected two values (time in s, concentration), found 1"},
           {ok + "600,1,2\n",
            "curve.csv line 11: expected two values (time in s, concentration), found 3"},
           {"t,c\n" + ok + "500,1.5\n",
            "curve.csv line 12: the time 500 s does not come after 540 s of line 11; times must "
            "increase"},
           {ok + "540,1.5\n",
            "curve.csv line 11: the time 540 s does not come after 540 s of line 10; times must "
            "increase"},
           {"t,c\n0,1\n1,2\n2,3\n3,3\n4,3\n5,3\n6,3\n7,3\n8,3\n",
            "curve.csv: 9 points; a fit needs at least 10"},
           {"", "curve.csv: 0 points; a fit needs at least 10"},
       }) {
    const auto c = read(k.text);
    ASSERT_FALSE(c.ok()) << k.message;
    EXPECT_EQ(c.error().text(), k.message);
  }
}

TEST(TracerCurve, StepIsNormalisedByItsPlateauAndPulseByItsIntegral) {
  // A step of height 3 on a baseline of 0.2, one well-mixed volume:
  // F = 1 - exp(-theta).
  auto F = [](double t) { return 1 - std::exp(-t * kFlow / kVolume); };
  const auto step = normalised(stepCsv(F, 6000, 101));
  ASSERT_TRUE(step.ok()) << step.error().text();
  EXPECT_NEAR(step->baseline, 0.2, 1e-12);
  EXPECT_NEAR(step->scale, 3.0, 3.0 * 1e-4);
  EXPECT_NEAR(step->nominalTime, 500, 1e-9);
  EXPECT_NEAR(step->theta[100], 12.0, 1e-9);
  EXPECT_NEAR(step->F[50], 1 - std::exp(-6.0), 1e-4);
  EXPECT_NEAR(step->E[10], std::exp(-1.2), 0.01);  // dF/dtheta

  // A pulse after a plug of 0.2: E = exp(-(theta - 0.2)), scaled by 5, on a
  // baseline of 1.
  auto E = [](double t) {
    const double th = t * kFlow / kVolume;
    return th < 0.2 ? 0.0 : std::exp(-(th - 0.2));
  };
  const auto pulse = normalised(stepCsv(E, 6000, 601, 1.0, 5.0), TestKind::Pulse);
  ASSERT_TRUE(pulse.ok()) << pulse.error().text();
  EXPECT_NEAR(pulse->scale, 5.0, 0.06);  // trapezoids across the jump
  EXPECT_NEAR(pulse->E[10], 1.0, 0.01);  // theta 0.2
  EXPECT_NEAR(pulse->F[60], 1 - std::exp(-1.0), 0.01);
  EXPECT_NEAR(pulse->F.back(), 1.0, 1e-9);
}

TEST(TracerCurve, RefusesWhatCannotBeNormalised) {
  auto rising = [](double t) { return 1 - std::exp(-t / 500.0); };
  auto late = [](double t) { return t < 1800 ? 0.0 : 1 - std::exp(-(t - 1800) / 200.0); };
  const std::string good = stepCsv(rising, 4000, 100);
  std::istringstream in(good);
  const TracerCurve c = *readTracerCurve(in, "curve.csv");
  struct Case {
    std::string what;
    Result<NormalisedCurve> r;
    std::string message;
  };
  for (const Case& k : std::initializer_list<Case>{
           {"zero volume", normaliseCurve(c, TestKind::Step, 0, 0.016),
            "the tundish volume must be above 0 m3; got 0"},
           {"negative flow", normaliseCurve(c, TestKind::Step, 8, -0.01),
            "the flow must be above 0 m3/s; got -0.01"},
           {"still rising", normalised(stepCsv(late, 2100, 100)),
            "curve.csv: no plateau: the halves of the last tenth of the points (lines 92 to 101) "
            "average "},
           {"no step", normalised(stepCsv([](double) { return 0.0; }, 2000, 50)),
            "curve.csv: no step: the mean of the last tenth of the points (lines 47 to 51) 0.2 is "
            "not above the first point's 0.2"},
           {"no pulse", normalised(stepCsv([](double) { return -0.01; }, 2000, 50), TestKind::Pulse),
            "curve.csv: no tracer: the pulse does not rise above its first point's 0.17"},
       }) {
    ASSERT_FALSE(k.r.ok()) << k.what;
    EXPECT_EQ(k.r.error().text().substr(0, k.message.size()), k.message) << k.what;
  }
  EXPECT_TRUE(normaliseCurve(c, TestKind::Step, 8, 0.016).ok());

  // Times beyond what the arithmetic carries.
  std::string huge = "t,c\n";
  for (int i = 0; i < 12; ++i) huge += std::to_string(i) + "e307," + (i ? "1" : "0") + "\n";
  std::istringstream hugeIn(huge);
  const auto h = normaliseCurve(*readTracerCurve(hugeIn, "curve.csv"), TestKind::Step, 1e-10, 0.016);
  ASSERT_FALSE(h.ok());
  EXPECT_EQ(h.error().text().substr(0, 61),
            "curve.csv: its times or concentrations are too large to be ma");
}

}  // namespace
}  // namespace korva
