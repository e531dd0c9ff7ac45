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
            "curve.csv line 11: expected two values (time in s or hh:mm:ss, concentration), found "
            "1"},
           {ok + "600,1,2\n",
            "curve.csv line 11: expected two values (time in s or hh:mm:ss, concentration), found "
            "3"},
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

// Clock times as a logger exports them, counted from the first point's; a
// clock that goes back has passed midnight.
TEST(TracerCurve, ClockTimesCountFromTheFirstPointAndRollOverMidnight) {
  std::string text = "time,conc\n";
  const char* clocks[] = {"23:59:00", "23:59:30", "0:00:00", "00:00:30.5", "00:01:00",
                          "00:02",    "00:03",    "00:04",   "00:05",      "00:06"};
  for (const char* t : clocks) text += std::string(t) + ",1.5\n";
  const auto c = read(text);
  ASSERT_TRUE(c.ok()) << c.error().text();
  EXPECT_TRUE(c->clock);
  const double want[] = {0, 30, 60, 90.5, 120, 180, 240, 300, 360, 420};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(c->time[i], want[i]) << i;
  // Decimal commas in the seconds between semicolons.
  std::string european;
  for (int i = 0; i < 10; ++i) european += "10:30:0" + std::to_string(i) + ",5;1,5\n";
  const auto eu = read(european);
  ASSERT_TRUE(eu.ok()) << eu.error().text();
  EXPECT_DOUBLE_EQ(eu->time[9], 9.0);
}

TEST(TracerCurve, RefusesNegativeTimesBadClocksAndMixedKinds) {
  const std::string ok = tenPoints(",");
  struct Case {
    std::string text, message;
  };
  for (const Case& k : std::initializer_list<Case>{
           {"-5,1\n" + ok,
            "curve.csv line 1: the time -5 s is negative; times count from the start of the test"},
           {ok + "10:30,1\n",
            "curve.csv line 11: the time 10:30 is a clock time, but line 1 gave seconds; a curve "
            "holds one kind of time"},
           {"10:30,1\n" + ok,
            "curve.csv line 2: the time 0 is in seconds, but line 1 gave a clock time; a curve "
            "holds one kind of time"},
           {"t,c\n24:00,1\n",
            "curve.csv line 2: the time '24:00' is not a clock time hh:mm or hh:mm:ss"},
           {"t,c\n10:60,1\n",
            "curve.csv line 2: the time '10:60' is not a clock time hh:mm or hh:mm:ss"},
           {"t,c\n10:3,1\n",
            "curve.csv line 2: the time '10:3' is not a clock time hh:mm or hh:mm:ss"},
           {"t,c\n10:30:60,1\n",
            "curve.csv line 2: the time '10:30:60' is not a clock time hh:mm or hh:mm:ss"},
           {"t,c\n1:2:3:4,1\n",
            "curve.csv line 2: the time '1:2:3:4' is not a clock time hh:mm or hh:mm:ss"},
           {"t,c\n10:30:00,1\n10:30:00,1\n",
            "curve.csv line 3: the time 10:30:00 (0 s) does not come after 0 s of line 2; "
            "times must increase"},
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
            "curve.csv: no plateau: over the last tenth of the points (lines 92 to 101) the curve "
            "rises by "},
           {"no step", normalised(stepCsv([](double) { return 0.0; }, 2000, 50)),
            "curve.csv: no step: the mean of the last tenth of the points (lines 47 to 51) 0.2 is "
            "not above the baseline 0.2"},
           {"no pulse",
            normalised(stepCsv([](double) { return -0.01; }, 2000, 50), TestKind::Pulse),
            "curve.csv: no tracer: the pulse does not rise above its baseline 0.17"},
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

// The baseline from the points before the first appearance, a spiked point
// kept out with its line, and the curve's noise from its points' scatter.
TEST(TracerCurve, BaselineBeforeTheFirstAppearanceAndAnOutlyingPointFlagged) {
  // A plug of 0.3 then one mixed volume, 2 % noise, a point every 10 s.
  auto F = [](double t) {
    const double th = t * kFlow / kVolume;
    return th < 0.3 ? 0.0 : 1 - std::exp(-(th - 0.3) / 0.5);
  };
  const std::string clean = stepCsv(F, 3000, 301, 0.2, 3.0, 0.02, 5);
  const auto c = normalised(clean);
  ASSERT_TRUE(c.ok()) << c.error().text();
  // theta 0.3 is 150 s: fifteen points before, the first appearance a few
  // points after once the rise stands clear of four times the noise.
  EXPECT_GE(c->baselinePoints, 10);
  EXPECT_LE(c->baselinePoints, 18);
  EXPECT_NEAR(c->baseline, 0.2, 0.03);
  EXPECT_NEAR(c->baselineNoise, 0.06, 0.03);
  EXPECT_NEAR(c->noise, 0.06, 0.01);
  EXPECT_TRUE(c->flagged.empty());
  // Logged in steps of 0.25, most points lie on the line through their
  // neighbours; the noise is still found.
  std::istringstream in(clean);
  std::string stepped, row;
  std::getline(in, row);
  stepped = row + "\n";
  while (std::getline(in, row)) {
    const double v = std::stod(row.substr(row.find(',') + 1));
    stepped += row.substr(0, row.find(',') + 1) + std::to_string(std::round(v * 4) / 4) + "\n";
  }
  const auto q = normalised(stepped);
  ASSERT_TRUE(q.ok()) << q.error().text();
  EXPECT_GT(q->noise, 0.01);

  // The first point spiked, and one in the middle of the rise.
  std::string spiked = clean;
  const std::size_t first = spiked.find('\n') + 1;
  spiked.replace(first, spiked.find('\n', first) - first, "0,0.9");
  const std::size_t at = spiked.find("\n400,") + 1;
  spiked.replace(at, spiked.find('\n', at) - at, "400,0.5");
  const auto s = normalised(spiked);
  ASSERT_TRUE(s.ok()) << s.error().text();
  ASSERT_EQ(s->flagged.size(), 2u);
  EXPECT_EQ(s->flagged[0].line, 2);
  EXPECT_EQ(s->flagged[0].conc, 0.9);
  EXPECT_EQ(s->flagged[1].line, 42);
  EXPECT_EQ(s->flagged[1].time, 400);
  EXPECT_EQ(s->time.size(), 299u);
  EXPECT_NEAR(s->baseline, c->baseline, 0.01);

  // A point high in the baseline but within its neighbours' reach is not
  // flagged; the trimmed mean leaves it out of the level.
  const std::string level = stepCsv(F, 3000, 301);
  std::string high = level;
  const std::size_t at5 = high.find("\n50,") + 1;
  high.replace(at5, high.find('\n', at5) - at5, "50,0.33");
  const auto h = normalised(high);
  ASSERT_TRUE(h.ok()) << h.error().text();
  EXPECT_TRUE(h->flagged.empty());
  EXPECT_GE(h->baselinePoints, 10);
  EXPECT_NEAR(h->baseline, 0.2, 1e-12);
}

// A curve that returns to its baseline is a pulse, one that levels off a
// step; each refused as the other, saying which it looks like.
TEST(TracerCurve, PulseAndStepToldApartByTheirShape) {
  // A plug of 0.1, then one mixed volume.
  auto F = [](double t) {
    const double th = t * kFlow / kVolume - 0.1;
    return th < 0 ? 0.0 : 1 - std::exp(-th);
  };
  auto E = [](double t) {
    const double th = t * kFlow / kVolume - 0.1;
    return th < 0 ? 0.0 : std::exp(-th);
  };
  const auto stepAsPulse = normalised(stepCsv(F, 3000, 200, 0.2, 3.0, 0.02), TestKind::Pulse);
  ASSERT_FALSE(stepAsPulse.ok());
  EXPECT_EQ(stepAsPulse.error().text(),
            "curve.csv: the curve levels off: its last tenth (lines 182 to 201) averages 97 % of "
            "its highest rise; it looks like a step test, not a pulse (leave out --pulse)");
  const auto pulseAsStep = normalised(stepCsv(E, 3000, 200, 0.2, 3.0, 0.02), TestKind::Step);
  ASSERT_FALSE(pulseAsStep.ok());
  EXPECT_EQ(pulseAsStep.error().text().substr(0, 95),
            "curve.csv: the curve returns to its baseline: its last tenth (lines 182 to 201) "
            "averages 0 % of");
  EXPECT_NE(
      pulseAsStep.error().text().find("it looks like a pulse test, not a step (give --pulse)"),
      std::string::npos);
  EXPECT_TRUE(normalised(stepCsv(F, 3000, 200, 0.2, 3.0, 0.02)).ok());
  EXPECT_TRUE(normalised(stepCsv(E, 3000, 200, 0.2, 3.0, 0.02), TestKind::Pulse).ok());
}

// The plateau judged by its own noise: none of 100 levelled curves of 100
// points at 2 % noise is refused (the true F over their last tenth is above
// 0.9999); a curve still rising by 5 % over its last tenth is, noisy or not.
TEST(TracerCurve, PlateauJudgedByItsNoise) {
  auto levelled = [](double t) { return 1 - std::exp(-t * kFlow / kVolume / 0.5); };
  ASSERT_GT(levelled(0.9 * 3000), 0.9999);
  int refused = 0;
  for (unsigned seed = 1; seed <= 100; ++seed) {
    if (!normalised(stepCsv(levelled, 3000, 100, 0.2, 3.0, 0.02, seed)).ok()) ++refused;
  }
  EXPECT_EQ(refused, 0);
  // One mixed volume of 2: F rises from 0.741 to 0.777 over the last tenth
  // up to theta 3, by 4.6 %; 2.08 makes it 5 %.
  const double m = 2.08;
  auto rising = [m](double t) { return 1 - std::exp(-t * kFlow / kVolume / m); };
  ASSERT_NEAR((rising(1500) - rising(1350)) / rising(1500), 0.05, 0.002);
  for (const auto& [n, noise] : {std::pair{100, 0.0}, std::pair{1000, 0.02}}) {
    const auto r = normalised(stepCsv(rising, 1500, n, 0.2, 3.0, noise, 3));
    ASSERT_FALSE(r.ok()) << n;
    EXPECT_NE(r.error().text().find("no plateau: over the last tenth of the points"),
              std::string::npos)
        << r.error().text();
    EXPECT_NE(r.error().text().find("the curve has not levelled off"), std::string::npos);
  }
}

}  // namespace
}  // namespace korva
