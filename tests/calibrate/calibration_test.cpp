#include "calibrate/calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "calibrate/calibration_report.h"
#include "support/heavy_tests.h"
#include "support/memory_streams.h"
#include "support/plant_samples.h"
#include "textio/number_text.h"

namespace korva {
namespace {

Result<CalibrationResult> fitOf(const std::string& csv, const std::string& fit,
                                const CaseInput& job = exampleJob()) {
  CalibrationCase c;
  c.job = job;
  const auto list = parseFitParameters(fit);
  EXPECT_TRUE(list.ok()) << list.error().text();
  if (list.ok()) c.parameters = *list;
  const auto set = readSamples(csv, "samples.csv");
  EXPECT_TRUE(set.ok()) << set.error().text();
  if (set.ok()) c.samples = *set;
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
  // Each element's misfit in its own unit is the scaled one times its change
  // (C -0.12, Mn 0.7, Si -0.23, Cr 0.2; 52 samples each): before the deck as
  // written, after the fitted run.
  const std::map<std::string, double> change = {
      {"C", 0.06f - 0.18f}, {"Mn", 1.45f - 0.75f}, {"Si", 0.02f - 0.25f}, {"Cr", 0.25f - 0.05f}};
  ASSERT_EQ(r->elements.size(), 4u);
  double before = 0, after = 0;
  for (const ElementMisfit& e : r->elements) {
    SCOPED_TRACE(e.element);
    ASSERT_EQ(change.count(e.element), 1u);
    EXPECT_LT(e.rmsAfter, e.rmsBefore / 10);
    before += std::pow(e.rmsBefore / change.at(e.element), 2) / 4;
    after += std::pow(e.rmsAfter / change.at(e.element), 2) / 4;
  }
  EXPECT_NEAR(std::sqrt(before), r->rmsBefore, 1e-6 * r->rmsBefore);
  EXPECT_NEAR(std::sqrt(after), r->rmsAfter, 1e-6 * r->rmsBefore);
}

// A sample's difference from its profile counts over its element's change:
// two samples of one element at one place, delta apart, differ by delta /
// (new - old) in the scaled misfit, whatever the profile there.
TEST(Calibration, ResidualsAreScaledByEachElementsChange) {
  const CaseOutcome run = runCalibrationCase(exampleJob(), nullptr);
  ASSERT_EQ(run.status, 0);
  const struct {
    const char* element;
    double delta, scaled;
  } cases[] = {{"C", 0.03, -0.25}, {"Mn", 0.07, 0.1}, {"Si", 0.046, -0.2}, {"Cr", 0.05, 0.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    const std::vector<Sample> pair = {{2, -1.5, c.element, ProfileKind::Surface, 0.2},
                                      {3, -1.5, c.element, ProfileKind::Surface, 0.2 + c.delta}};
    const std::vector<double> r = scaledResiduals(pair, *run.store, run.store->heatb);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[1] - r[0], c.scaled, 1e-6);
  }
}

// The standard errors of a calibration of two values on four samples, worked
// by hand:
//   J = [1 0; 0 1; 1 1; 1 0], J'J = [3 1; 1 2], (J'J)^-1 = [2 -1; -1 3] / 5
//   residuals 0.1, -0.1, 0.1, -0.1: sum of squares 0.04 over 4 - 2 = 2
//   degrees of freedom, s^2 = 0.02
//   off the lines: e1 = (0.1, 0, 0, 0) and e2 = 0, a mean |e|^2 of
//   0.01 / 2 = 0.005, the model's own steps
//   first:  (0.02 + 0.005) x 2/5 = 0.01
//   second: (0.02 + 0.005) x 3/5 = 0.015
TEST(Calibration, StandardErrorsOfAHandWorkedCalibration) {
  leastsq::Jacobian jac;
  jac.d = {4, 2, {1, 0, 0, 1, 1, 1, 1, 0}};
  jac.offLine = {{0.1, 0, 0, 0}, {0, 0, 0, 0}};
  const std::vector<double> se = calibrationErrors(jac, {0.1, -0.1, 0.1, -0.1});
  ASSERT_EQ(se.size(), 2u);
  EXPECT_NEAR(se[0], std::sqrt(0.01), 1e-12);
  EXPECT_NEAR(se[1], std::sqrt(0.015), 1e-12);
  // Two values the samples cannot tell apart: no finite error.
  jac.d = {4, 2, {1, 1, 0, 0, 2, 2, 1, 1}};
  for (double e : calibrationErrors(jac, {0.1, -0.1, 0.1, -0.1})) EXPECT_TRUE(std::isinf(e));
}

// Which values four samples determine. Spans of 1: a direction is resolved
// when its standard error s / sqrt(lambda) (with s^2 = 0.02 as above) stays
// within half the span.
//  - a column of zeros: that value is seen by no sample; the other keeps the
//    error it has alone, s^2 / 3 for a column (1, 0, 1, 1);
//  - two equal columns: only their sum is seen, so neither is determined;
//  - a column of 0.01s: moving the value across its span moves the misfit
//    far less than the samples' noise (its error about 8 spans).
TEST(Calibration, ValuesTheSamplesCannotPlaceAreNotDetermined) {
  const std::vector<double> residuals{0.1, -0.1, 0.1, -0.1};
  std::vector<FitParameter> two(2);
  two[0].name = "boxLen1";
  two[1].name = "baseDispersion";
  for (FitParameter& p : two) p.high = 1;
  const std::vector<Sample> surface{{2, 1, "C", ProfileKind::Surface, 0.1}};
  const struct {
    const char* name;
    std::vector<double> j;
    std::vector<std::string> why;
    double firstError;  // NaN: not determined
  } cases[] = {
      {"unseen",
       {1, 0, 0, 0, 1, 0, 1, 0},
       {"", "surface samples do not see baseDispersion beyond their scatter"},
       std::sqrt(0.02 / 3)},
      {"only the sum seen",
       {1, 1, 0, 0, 2, 2, 1, 1},
       {"the samples see only a combination of boxLen1 and baseDispersion",
        "the samples see only a combination of baseDispersion and boxLen1"},
       std::nan("")},
      {"within the noise",
       {1, 0.01, 0, 0.01, 1, 0, 1, 0.01},
       {"", "surface samples do not see baseDispersion beyond their scatter"},
       std::sqrt(0.02 / 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    leastsq::Jacobian jac;
    jac.d = {4, 2, c.j};
    const Determination d = calibrationDetermination(jac, residuals, two, surface);
    EXPECT_EQ(d.notDetermined, c.why);
    if (std::isnan(c.firstError)) {
      EXPECT_TRUE(std::isnan(d.standardErrors[0]));
    } else {
      EXPECT_NEAR(d.standardErrors[0], c.firstError, 1e-3 * c.firstError);
    }
    EXPECT_TRUE(std::isnan(d.standardErrors[1]));
  }
  // Both seen: the errors of calibrationErrors, as they were.
  leastsq::Jacobian jac;
  jac.d = {4, 2, {1, 0, 0, 1, 1, 1, 1, 0}};
  jac.offLine = {{0.1, 0, 0, 0}, {0, 0, 0, 0}};
  const Determination d = calibrationDetermination(jac, residuals, two, surface);
  EXPECT_EQ(d.notDetermined, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(d.standardErrors, calibrationErrors(jac, residuals));
}

// The samples' own noise from neighbours of one element and profile: the
// residuals 0, 0.1, 0, 0.1, ... differ by 0.1 each time, a noise of
// 0.1 / sqrt(2), whatever order the file gives them in; a smooth misfit
// (residuals rising by 0.001 a sample) has almost none.
TEST(Calibration, TheSamplesOwnNoiseComesFromNeighbours) {
  std::vector<Sample> samples;
  std::vector<double> alternating, smooth;
  for (int i = 0; i < 12; ++i) {
    const int k = (i * 5) % 12;  // positions out of order
    samples.push_back({i + 2, static_cast<double>(k), "C", ProfileKind::Surface, 0});
    alternating.push_back(k % 2 == 0 ? 0 : 0.1);
    smooth.push_back(0.3 + 0.001 * k);
  }
  EXPECT_NEAR(neighbourNoise(samples, alternating), 0.1 / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(neighbourNoise(samples, smooth), 0.001 / std::sqrt(2.0), 1e-12);
  // Fewer than five neighbours: no estimate.
  samples.resize(5);
  alternating.resize(5);
  EXPECT_TRUE(std::isnan(neighbourNoise(samples, alternating)));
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

// The calibration test table: samples of every profile of a deck set to a
// known truth with a noise of 1.5 % of each element's change, ten seeds.
// From the deck's start and from a far one alike, the values lie within
// `reach` of their standard errors of the truth (all at once) in at least
// nine seeds of ten, and the two starts end at one optimum (within a tenth
// of a standard error). Ten seeds take half a minute or more: by default
// the first alone.
struct CoverageCase {
  CaseInput job;
  DeckEdit truth;
  std::vector<double> truths;
  const char* starts[2];
  double from, to;  // where the samples lie
  double reach = 2;
};

void expectCoverage(const CoverageCase& c) {
  const unsigned seeds = kHeavyTests ? 10 : 1;
  int within[2] = {0, 0};
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string csv = samplesOf(c.truth, 0.015, seed, {}, c.job, c.from, c.to);
    std::vector<double> ends[2], errors[2];
    for (int from = 0; from < 2; ++from) {
      const auto r = fitOf(csv, c.starts[from], c.job);
      ASSERT_TRUE(r.ok()) << r.error().text();
      EXPECT_TRUE(r->settled);
      EXPECT_EQ(r->notDetermined, std::vector<std::string>(c.truths.size()));
      EXPECT_FALSE(r->aboveNoise) << r->rmsAfter << " against " << r->sampleNoise;
      bool all = true;
      for (std::size_t k = 0; k < c.truths.size(); ++k)
        all = all && std::fabs(r->values[k] - c.truths[k]) <= c.reach * r->standardErrors[k];
      within[from] += all ? 1 : 0;
      ends[from] = r->values;
      errors[from] = r->standardErrors;
      for (std::size_t k = 0; k < c.truths.size(); ++k)
        std::printf("%s seed %u from %s: %s %.6g +/- %.3g\n", c.job.jobId.c_str(), seed,
                    from == 0 ? "the deck" : "far", r->parameters[k].name.c_str(), r->values[k],
                    r->standardErrors[k]);
    }
    for (std::size_t k = 0; k < c.truths.size(); ++k)
      EXPECT_NEAR(ends[0][k], ends[1][k], 0.1 * errors[0][k]) << k;
  }
  const int needed = static_cast<int>((9 * seeds + 9) / 10);
  EXPECT_GE(within[0], needed) << "from the deck's start";
  EXPECT_GE(within[1], needed) << "from the far start";
}

// The example: tundishScale 0.85 and boxLen2 2.6, from the deck's 1 and
// 2 m and from 1.9 and 3.9 m.
TEST(CalibrationCoverage, TwoValuesTheSamplesSeeFromANearAndAFarStart) {
  CoverageCase c{exampleJob(), {},
                 {0.85, 2.6},  {"tundishScale,boxLen2", "tundishScale=0.5:2@1.9,boxLen2=1:4@3.9"},
                 -16.0,        6.0};
  c.truth.tundishScale = 0.85;
  c.truth.boxLen2 = 2.6;
  expectCoverage(c);
}

// The bloom example: baseDispersion 0.0005 (the deck says 0.001), from the
// deck's value and from 0.008. Its misfit steps by some per cent every 1e-4
// of it with the model's grid, wider than the runs around the optimum that
// give the errors: ten seeds fell within two standard errors 9 times from
// the deck's start and 8 times from the far one, all within three.
TEST(CalibrationCoverage, TheBloomDispersionFromANearAndAFarStart) {
  const CaseInput bloom = exampleJob("blm1");
  const CaseOutcome run = runCalibrationCase(bloom, nullptr);
  ASSERT_EQ(run.status, 0) << run.stopMessage;
  const double lo = run.store->DS(1), hi = run.store->DS(kSlabPoints);
  CoverageCase c{bloom,
                 {},
                 {0.0005},
                 {"baseDispersion=0.0001:0.01", "baseDispersion=0.0001:0.01@0.008"},
                 lo + 0.05 * (hi - lo),
                 hi - 0.05 * (hi - lo),
                 3};
  c.truth.baseDispersion = 0.0005;
  expectCoverage(c);
}

// Surface samples do not see the dispersion of the liquid core: fitted with
// a box length they do see, baseDispersion is not determined (no number for
// its error) while boxLen1 keeps an error of its own.
TEST(CalibrationCoverage, SurfaceSamplesDoNotSeeTheDispersion) {
  DeckEdit truth;
  truth.boxLen1 = 1.3;
  const auto r =
      fitOf(samplesOf(truth, 0.015, 7, {ProfileKind::Surface}), "baseDispersion,boxLen1");
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->notDetermined,
            (std::vector<std::string>{
                "surface samples do not see baseDispersion beyond their scatter", ""}));
  EXPECT_TRUE(std::isnan(r->standardErrors[0]));
  EXPECT_TRUE(std::isfinite(r->standardErrors[1]));
  EXPECT_LE(std::fabs(r->values[1] - 1.3), 3 * r->standardErrors[1]);
}

// Samples of a tundish at 0.85 of the deck's contents fitted with the first
// box alone: the model cannot follow them, its misfit stays at more than
// twice the samples' own noise, and the report says so.
TEST(Calibration, AMisfitWellAboveTheSamplesNoiseIsSaid) {
  DeckEdit truth;
  truth.tundishScale = 0.85;
  const auto r = fitOf(samplesOf(truth, 0.015, 3), "boxLen1");
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_TRUE(r->aboveNoise);
  EXPECT_GT(r->rmsAfter, kMisfitAboveNoise * r->sampleNoise);
  const std::string text = reportText(*r, "slb1", "samples.csv", 208, {});
  EXPECT_NE(text.find("  Note: the misfit after the fit (RMS " + significantText(r->rmsAfter, 6) +
                      ") is well above the samples' own noise (" +
                      significantText(r->sampleNoise, 6) + "): the model"),
            std::string::npos)
      << text;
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

// Equal compositions, zero among them (an element absent from both heats),
// leave no change to weigh a sample by.
TEST(Calibration, RefusesAnElementWhoseCompositionDoesNotChange) {
  const std::string row = "*  Cr     0.050  0.000  0.300   0.250  0.150  0.350";
  for (const char* same : {"*  Cr     0.050  0.000  0.300   0.050  0.000  0.350",
                           "*  Cr     0.000  0.000  0.300   0.000  0.000  0.350"}) {
    SCOPED_TRACE(same);
    CalibrationCase c;
    c.job = exampleJob();
    std::string& deck = c.job.deckText;
    deck.replace(deck.find(row), row.size(), same);
    c.parameters = *parseFitParameters("boxLen1");
    c.samples = *readSamples("position_m,element,where,value\n2,Cr,surface,0.05\n", "s.csv");
    const auto r = calibrate(c);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(
        r.error().text().find("s.csv line 2: element 'Cr' has the same old and new composition"),
        std::string::npos)
        << r.error().text();
  }
}

// The deck lines a fit changes: a scale every line of its curve, each value
// as the deck read it times the factor, written with the fewest digits; a
// real quantity its one line.
TEST(CalibrationReport, DeckLinesScaleEachCurveValueAsTheDeckReadIt) {
  const CaseInput job = exampleJob();
  const std::unique_ptr<CaseStore> asRead = readDeckInMemory(job);
  ASSERT_TRUE(asRead);
  CalibrationResult r;
  r.parameters = *parseFitParameters("speedScale,tundishScale,boxLen2");
  r.values = {1.1, 0.9, 2.5};
  const std::vector<DeckLineChange> changes = deckChanges(r, *asRead, {{"slb1.inp", job.deckText}});
  std::map<int, std::string> after;
  for (const DeckLineChange& c : changes) after[c.line] = c.after;
  ASSERT_EQ(changes.size(), 13u);  // six speed lines, six content lines, the second box
  EXPECT_EQ(after[14], ">  1000.0   1.21   old heat at full speed");
  EXPECT_EQ(after[16], ">  1028.0   1.1    slowed down for the ladle change");
  EXPECT_EQ(after[23], ">  1030.0   49.5   new ladle opens");
  EXPECT_EQ(after[25], ">  1038.0   31.5   lowest level");
  EXPECT_EQ(after[28], "*  1100.0   49.5");
  EXPECT_EQ(after[91].substr(0, 5), " 2.5 ");
}

TEST(FitParameters, ReadsNamesBoundsAndStarts) {
  const auto l = parseFitParameters("baseDispersion=0.0001:0.01@0.002,boxLen1,tundishScale@1.2");
  ASSERT_TRUE(l.ok()) << l.error().text();
  ASSERT_EQ(l->size(), 3u);
  EXPECT_TRUE((*l)[0].hasBounds && (*l)[0].hasStart);
  EXPECT_DOUBLE_EQ((*l)[0].low, 0.0001);
  EXPECT_DOUBLE_EQ((*l)[0].high, 0.01);
  EXPECT_DOUBLE_EQ((*l)[0].start, 0.002);
  EXPECT_FALSE((*l)[1].hasBounds || (*l)[1].hasStart);
  EXPECT_TRUE((*l)[2].hasStart && !(*l)[2].hasBounds);

  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"boxLength", "'boxLength' is not a quantity korva can adjust"},
      {"nstrand", "'nstrand' takes whole values only"},
      {"boxLen1,boxLen1", "'boxLen1' is named twice"},
      {"boxLen1=2:1", "must be LOW:HIGH with LOW < HIGH; found '2:1'"},
      {"boxLen1=a:2", "must be LOW:HIGH with LOW < HIGH; found 'a:2': 'a' is not a decimal number"},
      {"boxLen2=0x1p0:0x1p2",
       "found '0x1p0:0x1p2': '0x1p0' is not a decimal number (hexadecimal is not read)"},
      {"boxLen2=1:inf", "'inf' is not a finite number"},
      {"boxLen2=1:", "'' is not a decimal number"},
      {"boxLen1@x", "the start of 'boxLen1' must be a number: 'x' is not a decimal number"},
      {"boxLen1=1:2@0x1", "the start of 'boxLen1' must be a number: '0x1' is not a decimal number"},
      {"", "needs at least one parameter name"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    const auto bad = parseFitParameters(r.text);
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().text().find(r.message), std::string::npos) << bad.error().text();
  }
}

TEST(Samples, ReadsColumnsInAnyOrderInEveryExportAndNamesTheBadRow) {
  // The same two samples as a spreadsheet writes them: commas and quotes; a
  // European export with semicolons and decimal commas; either behind a
  // byte-order mark, with Windows line ends and comment lines.
  const struct {
    const char* name;
    std::string text;
  } exports[] = {
      {"commas",
       "where, value ,position_m,element,note\n\nsurface,0.12,-1.5,Mn,\"first, cut\"\n"
       "\"centreline\",0.3,2,C,x\n"},
      {"semicolons",
       "where;value;position_m;element;note\nsurface;0,12;-1,5;Mn;first, cut\n"
       "centreline;0,3;2;C;x\n"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "where,value,position_m,element\nsurface,0.12,-1.5,Mn\n"
       "centreline,0.3,2,C\n"},
      {"mark, semicolons, CRLF, comments",
       "\xEF\xBB\xBF# plant export\r\nwhere;value;position_m;element;\r\nsurface;0,12;-1,5;Mn;\r\n"
       "# second cut\r\ncentreline;\"0,3\";2;C;\r\n"},
      {"CRLF, the value last",
       "where,position_m,element,value\r\nsurface,-1.5,Mn,0.12\r\ncentreline,2,C,0.3\r\n"},
  };
  for (const auto& e : exports) {
    SCOPED_TRACE(e.name);
    const auto s = readSamples(e.text, "plant.csv");
    ASSERT_TRUE(s.ok()) << s.error().text();
    ASSERT_EQ(s->size(), 2u);
    EXPECT_DOUBLE_EQ((*s)[0].position, -1.5);
    EXPECT_DOUBLE_EQ((*s)[0].value, 0.12);
    EXPECT_EQ((*s)[0].element, "Mn");
    EXPECT_EQ((*s)[0].where, ProfileKind::Surface);
    EXPECT_EQ((*s)[1].where, ProfileKind::Centreline);
    EXPECT_DOUBLE_EQ((*s)[1].value, 0.3);
  }
  EXPECT_EQ((*readSamples(exports[0].text, "plant.csv"))[0].line, 3);
  EXPECT_EQ((*readSamples(exports[3].text, "plant.csv"))[1].line, 5);

  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"position_m,element,value\n", "plant.csv line 1: the header row has no column 'where'"},
      {"# export\nposition_m;element;value\n",
       "plant.csv line 2: the header row has no column 'where'"},
      {"value,position_m,element,where,value\n0.1,1,C,avg16,0.2\n",
       "plant.csv line 1: the header row names the column 'value' twice"},
      {"position_m,element,where,value\n1,C,middle,0.1\n",
       "plant.csv line 2: expected where the sample stands (avg16, avgcs, centreline or surface), "
       "found 'middle'"},
      {"position_m,element,where,value\n1,C,avg16,0,12\n", ""},
      {"position_m,element,where,value\n1.5m,C,avg16,0.1\n",
       "plant.csv line 2: the position in metres '1.5m' is not a decimal number"},
      {"position_m,element,where,value\n0x1p0,C,avg16,0.1\n",
       "plant.csv line 2: the position in metres '0x1p0' is not a decimal number (hexadecimal is "
       "not read)"},
      {"position_m,element,where,value\n1,C,avg16,nan\n",
       "plant.csv line 2: the composition 'nan' is not a finite number"},
      {"position_m,element,where,value\n1,C,avg16,\n",
       "plant.csv line 2: the composition '' is not a decimal number"},
      {"position_m,element,where,value\n1,\"C,avg16,0.1\n",
       "plant.csv line 2: a quoted field is not closed on its line"},
      {"", "plant.csv: no header row"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    const auto bad = readSamples(r.text, "plant.csv");
    if (*r.message == 0) {
      EXPECT_TRUE(bad.ok());  // a fifth field is a column with no name: ignored
    } else {
      ASSERT_FALSE(bad.ok());
      EXPECT_NE(bad.error().text().find(r.message), std::string::npos) << bad.error().text();
    }
  }
}

// A fitted value within a millionth of its span of either bound is on it,
// in the text and in the JSON.
TEST(CalibrationReport, AValueWithinAMillionthOfItsSpanIsOnItsBound) {
  const struct {
    double value;
    bool atBound;
  } cases[] = {{1.0, true},         {1.0 + 9e-7, true}, {1.0 + 2e-6, false}, {1.5, false},
               {2.0 - 2e-6, false}, {2.0 - 9e-7, true}, {2.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    CalibrationResult r;
    r.parameters = *parseFitParameters("boxLen2=1:2");
    r.parameters[0].deckValue = r.parameters[0].start = 1.5;
    r.values = {c.value};
    r.standardErrors = {0.01};
    const std::string text = reportText(r, "slb1", "s.csv", 3, {});
    EXPECT_EQ(text.find("AT A BOUND") != std::string::npos, c.atBound) << text;
    EXPECT_EQ(text.find("boxLen2 ended on a bound") != std::string::npos, c.atBound);
    const auto j = nlohmann::json::parse(reportJson(r, "slb1", "s.csv", {}, {}));
    EXPECT_EQ(j["parameters"][0]["at_bound"], c.atBound);
  }
}

}  // namespace
}  // namespace korva
