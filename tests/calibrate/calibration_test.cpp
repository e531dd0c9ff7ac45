#include "calibrate/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "support/memory_streams.h"

namespace korva {
namespace {

CaseInput exampleJob() {
  CaseInput job;
  job.jobId = "slb1";
  job.deckText = testing::fileText(std::string(KORVA_SOURCE_DIR) + "/examples/slb1.inp");
  return job;
}

// Samples of every element's four profiles at positions spread over the
// transition (the example evaluates -17.9 m to 7.1 m), taken from a run of the example with `truth` written in and
// written with five decimals, as a plant's analyses would be. `noise` adds a
// normal error of that fraction of each element's change (fixed seed).
std::string samplesOf(const DeckEdit& truth, double noise = 0) {
  const CaseOutcome run = runCalibrationCase(exampleJob(), &truth);
  EXPECT_EQ(run.status, 0) << run.stopMessage;
  const CaseStore& s = *run.store;
  const ProfileView v = profileViewOf(s);
  // Positions are given from the transition point of the deck as written; a
  // truth that moves the heat boundary is sampled at the shifted place.
  const double shift = runCalibrationCase(exampleJob(), nullptr).store->heatb - v.heatb;
  std::mt19937 random(20261222);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::string csv = "position_m,element,where,value\n";
  const ProfileKind kinds[] = {ProfileKind::Avg16, ProfileKind::AvgCS, ProfileKind::Centreline,
                               ProfileKind::Surface};
  for (int e = 1; e <= s.elementCount; ++e) {
    const ElementSpec& el = s.elements(e);
    for (ProfileKind k : kinds) {
      for (int i = 0; i <= 12; ++i) {
        const double x = -16.0 + i * (22.0 / 12);  // -16 m to 6 m, within the domain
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

Result<CalibrationResult> fitOf(const std::string& csv, const std::string& fit) {
  CalibrationCase c;
  c.job = exampleJob();
  const FitParameterList list = parseFitParameters(fit);
  EXPECT_TRUE(list.ok()) << list.error;
  c.parameters = list.parameters;
  const SampleSet set = readSamples(csv, "samples.csv");
  EXPECT_TRUE(set.ok()) << set.error;
  c.samples = set.samples;
  return calibrate(c);
}

TEST(Calibration, FitsOneParameterBackFromTheSamplesOfAKnownRun) {
  DeckEdit truth;
  truth.baseDispersion = 0.0016;  // the deck says 0.001
  const auto r = fitOf(samplesOf(truth), "baseDispersion");
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_NEAR(r->values[0], 0.0016, 0.02 * 0.0016);
  EXPECT_LT(r->rmsAfter, r->rmsBefore);
  EXPECT_LT(r->rmsAfter, 1e-4);  // the rounding of the samples, in the scaled unit
  EXPECT_LE(std::fabs(r->values[0] - 0.0016), 3 * r->standardErrors[0] + 1e-9);
}

TEST(Calibration, FitsABoxLengthAndTheTundishScaleTogether) {
  DeckEdit truth;
  truth.boxLen2 = 2.6;        // the deck says 2.0
  truth.tundishScale = 0.85;  // the deck is 1
  const auto r = fitOf(samplesOf(truth), "boxLen2,tundishScale");
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_NEAR(r->values[0], 2.6, 0.05 * 2.6);
  EXPECT_NEAR(r->values[1], 0.85, 0.05 * 0.85);
  EXPECT_LT(r->rmsAfter, 1e-4);
  // The standard errors cover what the fit missed.
  EXPECT_LE(std::fabs(r->values[0] - 2.6), 3 * r->standardErrors[0]);
  EXPECT_LE(std::fabs(r->values[1] - 0.85), 3 * r->standardErrors[1]);
}

TEST(Calibration, NoisySamplesStillLandNearTheTundishScale) {
  DeckEdit truth;
  truth.tundishScale = 0.8;
  const auto r = fitOf(samplesOf(truth, 0.02), "tundishScale");
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_NEAR(r->values[0], 0.8, 0.1 * 0.8);
  EXPECT_LE(std::fabs(r->values[0] - 0.8), 3 * r->standardErrors[0]);
  EXPECT_GT(r->runs, 2);
}

TEST(Calibration, RefusesWhatCannotBeFitted) {
  const std::string header = "position_m,element,where,value\n";
  const struct {
    const char* name;
    std::string csv;
    std::string fit;
    const char* message;
  } cases[] = {
      {"element not in the deck", header + "1.0,Ni,avg16,0.1\n", "boxLen1",
       "samples.csv line 2: element 'Ni' is not in the deck's element list"},
      {"position outside the domain", header + "1.0,C,avg16,0.1\n80.0,C,avg16,0.1\n", "boxLen1",
       "samples.csv line 3: position 80.000000 m lies outside the evaluated domain"},
      {"fewer samples than parameters", header + "1.0,C,avg16,0.1\n", "boxLen1,boxLen2",
       "1 samples cannot fit 2 parameters"},
      {"bounds exclude the deck value", header + "1.0,C,avg16,0.1\n", "boxLen1=3:4",
       "the bounds of 'boxLen1' exclude its deck value"},
      {"start outside the bounds", header + "1.0,C,avg16,0.1\n", "boxLen1=1:2@5",
       "the start of 'boxLen1' lies outside its bounds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = fitOf(c.csv, c.fit);
    EXPECT_NE(r.error().text().find(c.message), std::string::npos) << r.error().text();
  }
}

// Samples at the ends of the evaluated domain, written as the refusal
// message writes them (six decimals), lie inside it.
TEST(Calibration, SamplesAtTheDomainEndsAsPrintedAreInside) {
  const std::string header = "position_m,element,where,value\n";
  const auto r =
      fitOf(header + "-17.939957,C,centreline,0.18\n7.060043,C,centreline,0.063\n", "boxLen2");
  EXPECT_TRUE(r.ok()) << r.error().text();
}

TEST(Calibration, RefusesAnElementWhoseCompositionDoesNotChange) {
  CalibrationCase c;
  c.job = exampleJob();
  std::string& deck = c.job.deckText;
  const std::string row = "*  Cr     0.050  0.000  0.300   0.250";
  deck.replace(deck.find(row), row.size(), "*  Cr     0.050  0.000  0.300   0.050");
  c.parameters = parseFitParameters("boxLen1").parameters;
  c.samples = readSamples("position_m,element,where,value\n2,Cr,surface,0.05\n", "s.csv").samples;
  EXPECT_NE(calibrate(c).error().text().find(
                "s.csv line 2: element 'Cr' has the same old and new composition"),
            std::string::npos);
}

TEST(FitParameters, ReadsNamesBoundsAndStarts) {
  const FitParameterList l = parseFitParameters("baseDispersion=0.0001:0.01@0.002,boxLen1,tundishScale@1.2");
  ASSERT_TRUE(l.ok()) << l.error;
  ASSERT_EQ(l.parameters.size(), 3u);
  EXPECT_TRUE(l.parameters[0].hasBounds && l.parameters[0].hasStart);
  EXPECT_DOUBLE_EQ(l.parameters[0].low, 0.0001);
  EXPECT_DOUBLE_EQ(l.parameters[0].high, 0.01);
  EXPECT_DOUBLE_EQ(l.parameters[0].start, 0.002);
  EXPECT_FALSE(l.parameters[1].hasBounds || l.parameters[1].hasStart);
  EXPECT_TRUE(l.parameters[2].hasStart && !l.parameters[2].hasBounds);

  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"boxLength", "'boxLength' is not a quantity korva can adjust"},
      {"nstrand", "'nstrand' takes whole values only"},
      {"boxLen1,boxLen1", "'boxLen1' is named twice"},
      {"boxLen1=2:1", "must be LOW:HIGH with LOW < HIGH; found '2:1'"},
      {"boxLen1=a:2", "must be LOW:HIGH"},
      {"boxLen1@x", "the start of 'boxLen1' must be a number; found 'x'"},
      {"", "needs at least one parameter name"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    const FitParameterList bad = parseFitParameters(r.text);
    EXPECT_NE(bad.error.find(r.message), std::string::npos) << bad.error;
  }
}

TEST(Samples, ReadsColumnsInAnyOrderAndNamesTheBadRow) {
  const SampleSet s = readSamples(
      "where, value ,position_m,element,note\n\nsurface,0.12,-1.5,Mn,\"first, cut\"\n"
      "\"centreline\",0.3,2,C,x\n",
      "plant.csv");
  ASSERT_TRUE(s.ok()) << s.error;
  ASSERT_EQ(s.samples.size(), 2u);
  EXPECT_EQ(s.samples[0].line, 3);
  EXPECT_DOUBLE_EQ(s.samples[0].position, -1.5);
  EXPECT_EQ(s.samples[0].element, "Mn");
  EXPECT_EQ(s.samples[0].where, ProfileKind::Surface);
  EXPECT_EQ(s.samples[1].where, ProfileKind::Centreline);

  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"position_m,element,value\n", "plant.csv line 1: the header row has no column 'where'"},
      {"position_m,element,where,value\n1,C,middle,0.1\n",
       "plant.csv line 2: expected where the sample stands (avg16, avgcs, centreline or surface), found 'middle'"},
      {"position_m,element,where,value\n1,C,avg16,0,12\n", ""},
      {"position_m,element,where,value\n1.5m,C,avg16,0.1\n",
       "plant.csv line 2: expected the position in metres (a number), found '1.5m'"},
      {"position_m,element,where,value\n1,C,avg16,\n", "plant.csv line 2: expected the composition"},
      {"", "no header row"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    const SampleSet bad = readSamples(r.text, "plant.csv");
    if (*r.message == 0) {
      EXPECT_TRUE(bad.ok());  // a fifth field is a column with no name: ignored
    } else {
      EXPECT_NE(bad.error.find(r.message), std::string::npos) << bad.error;
    }
  }
}

}  // namespace
}  // namespace korva
