// The accuracy report: where samples cross a grade's limit, the measured
// cuts by the criterion's profiles and what leaves a cut unmeasured, the
// errors' bias, spread and coverage, the drift's running mean, and the runs
// and samples as the history gives them in one query each.
#include "history/history_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "support/plant_samples.h"
#include "support/temp_folder.h"

namespace korva::testing {
namespace {

using nlohmann::json;

// C falls from 0.18 (old grade 0.16..0.20) to 0.06 (new grade 0.04..0.08);
// Mn rises from 0.75 (0.65..0.90) to 1.45 (1.35..1.55); Cr does not change.
const std::vector<ReportElement> kElements = {
    {"C", 0.18, 0.16, 0.20, 0.06, 0.04, 0.08},
    {"Mn", 0.75, 0.65, 0.90, 1.45, 1.35, 1.55},
    {"Cr", 0.10, 0.0, 0.3, 0.10, 0.0, 0.3},
};

std::vector<HistorySample> along(const std::string& element, const std::string& where,
                                 const std::vector<std::pair<double, double>>& points) {
  std::vector<HistorySample> all;
  for (const auto& [x, v] : points) all.push_back({0, x, element, where, v, {}, {}, {}});
  return all;
}

std::vector<HistorySample> joined(std::vector<std::vector<HistorySample>> parts) {
  std::vector<HistorySample> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(HistoryReport, CrossingIsInterpolatedAndBracketedByTheSamples) {
  const std::vector<AlongPoint> falling = {
      {-6, 0.18}, {-4, 0.17}, {-2, 0.14}, {0, 0.10}, {2, 0.07}};
  const struct {
    const char* what;
    double limit;
    bool rising;
    std::vector<AlongPoint> points;
    Crossing::Kind kind;
    double position, from, to;
  } cases[] = {
      {"falling past old_min", 0.16, false, falling, Crossing::Crossed, -3.213505114357888, -4, -2},
      {"falling past new_max", 0.08, false, falling, Crossing::Crossed, 1.255437353461972, 0, 2},
      {"a sample on the limit reaches it", 0.14, false, falling, Crossing::Crossed, -2, -4, -2},
      {"rising",
       1.35,
       true,
       {{-3, 0.8}, {1, 1.2}, {3, 1.4}, {5, 1.45}},
       Crossing::Crossed,
       2.416666666666668,
       1,
       3},
      // Noise that comes back below the limit: the first crossing counts.
      {"first of two crossings",
       1.0,
       true,
       {{0, 0.9}, {1, 1.1}, {2, 0.95}, {3, 1.2}},
       Crossing::Crossed,
       0.31213244194752493,
       0,
       1},
      {"two samples alone: the line",
       0.16,
       false,
       {{-4, 0.17}, {-2, 0.14}},
       Crossing::Crossed,
       -4 + 2.0 / 3,
       -4,
       -2},
      {"past at the first sample", 0.19, false, falling, Crossing::AtFirstSample, 0, 0, 0},
      {"never", 0.05, false, falling, Crossing::NeverCrossed, 0, 0, 0},
      {"no samples", 0.05, false, {}, Crossing::NeverCrossed, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const Crossing x = firstCrossing(c.points, c.limit, c.rising);
    EXPECT_EQ(x.kind, c.kind) << c.what;
    if (c.kind != Crossing::Crossed) continue;
    EXPECT_NEAR(x.position, c.position, 1e-9) << c.what;
    EXPECT_EQ(x.from, c.from) << c.what;
    EXPECT_EQ(x.to, c.to) << c.what;
  }
}

TEST(HistoryReport, MeasuredCutsFollowTheCriterionsProfilesAndCriticalElements) {
  // Centreline: C leaves the old grade (0.16) at -6, Mn (0.90) at -5; C
  // enters the new grade (0.08) near 1, Mn (1.35) at 4. Surface: Mn enters
  // at 5. Each element's samples lie on one line where they are read.
  const std::vector<HistorySample> samples = joined({
      along("C", "centreline", {{-8, 0.18}, {-4, 0.14}, {0, 0.10}, {2, 0.06}}),
      along("Mn", "centreline", {{-8, 0.75}, {-2, 1.05}, {2, 1.25}, {4, 1.35}, {6, 1.45}}),
      along("Mn", "surface", {{-7, 0.75}, {4, 1.30}, {6, 1.40}}),
      along("Cr", "centreline", {{-8, 0.5}, {8, 0.5}}),  // unchanged: sets no cut
  });
  const MeasuredCuts c5 = measuredCuts(5, kElements, samples);
  ASSERT_TRUE(c5.dold.position && c5.dnew.position);
  EXPECT_NEAR(*c5.dold.position, -6, 1e-12);  // C, the earlier one
  EXPECT_EQ(c5.dold.element, "C");
  EXPECT_EQ(c5.dold.from, -8);
  EXPECT_EQ(c5.dold.to, -4);
  EXPECT_NEAR(*c5.dnew.position, 4, 1e-9);  // Mn, the later one
  EXPECT_EQ(c5.dnew.element, "Mn");
  EXPECT_EQ(c5.dnew.where, "centreline");
  EXPECT_EQ(c5.crossings.size(), 3u);  // C, Mn centreline, Mn surface; no Cr

  // Criterion 3: the new cut waits for centreline and surface both.
  const MeasuredCuts c3 = measuredCuts(3, kElements, samples);
  ASSERT_TRUE(c3.dold.position && c3.dnew.position);
  EXPECT_NEAR(*c3.dold.position, -6, 1e-12);
  EXPECT_NEAR(*c3.dnew.position, 5, 1e-9);
  EXPECT_EQ(c3.dnew.where, "surface");
  EXPECT_EQ(c3.dnew.from, 4);
  EXPECT_EQ(c3.dnew.to, 6);

  // Criterion 4 reads the surface alone; its old cut is Mn's.
  const MeasuredCuts c4 = measuredCuts(4, kElements, samples);
  ASSERT_TRUE(c4.dold.position);
  EXPECT_EQ(c4.dold.element, "Mn");
  EXPECT_NEAR(*c4.dold.position, -4, 1e-9);
}

TEST(HistoryReport, CutsTheSamplesDoNotReachAreNotMeasured) {
  const struct {
    const char* what;
    int criterion;
    std::vector<HistorySample> samples;
    bool oldMeasured, newMeasured;
    const char* says;
  } cases[] = {
      {"profile not sampled", 1, along("C", "centreline", {{-8, 0.18}, {2, 0.06}}), false, false,
       "no samples on the avg16 profile"},
      {"old cut before the samples", 5,
       joined({along("C", "centreline", {{-8, 0.15}, {2, 0.06}}),
               along("Mn", "centreline", {{-8, 0.75}, {-2, 1.05}, {2, 1.40}})}),
       false, true, "the old cut lies before the samples"},
      {"new cut past the samples", 5,
       joined({along("C", "centreline", {{-8, 0.18}, {2, 0.06}}),
               along("Mn", "centreline", {{-8, 0.75}, {4, 1.30}})}),
       true, false, "Mn on the centreline never reaches the new grade's limit"},
      {"never leaves the old grade", 5, along("C", "centreline", {{-8, 0.19}, {8, 0.17}}), false,
       false, "the samples never leave the old grade"},
      {"new grade from the first sample", 5, along("C", "centreline", {{1, 0.07}, {8, 0.06}}),
       false, false, "in the new grade from the first one on"},
  };
  for (const auto& c : cases) {
    const MeasuredCuts m = measuredCuts(c.criterion, kElements, c.samples);
    EXPECT_EQ(m.dold.position.has_value(), c.oldMeasured) << c.what;
    EXPECT_EQ(m.dnew.position.has_value(), c.newMeasured) << c.what;
    const std::string why = m.dold.why + "|" + m.dnew.why;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
  }
  // Two samples at one position stand as their mean.
  const MeasuredCuts twice =
      measuredCuts(5, kElements, along("C", "centreline", {{-4, 0.20}, {0, 0.10}, {0, 0.14}}));
  ASSERT_TRUE(twice.dold.position);
  EXPECT_NEAR(*twice.dold.position, -4 + 4 * 0.04 / 0.08, 1e-12);
}

TEST(HistoryReport, SpreadHasMeanSdAndARobustPair) {
  const ErrorSpread s = errorSpread({1, 2, 3, 4, 100});
  EXPECT_EQ(s.count, 5);
  EXPECT_DOUBLE_EQ(s.mean, 22);
  EXPECT_NEAR(s.sd, std::sqrt((21 * 21 + 20 * 20 + 19 * 19 + 18 * 18 + 78 * 78) / 4.0), 1e-12);
  EXPECT_DOUBLE_EQ(s.median, 3);
  EXPECT_DOUBLE_EQ(s.scaledMad, 1.4826 * 1);  // deviations 2 1 0 1 97
  const ErrorSpread even = errorSpread({-1, 1});
  EXPECT_DOUBLE_EQ(even.median, 0);
  EXPECT_DOUBLE_EQ(even.sd, std::sqrt(2.0));
  EXPECT_EQ(errorSpread({}).count, 0);
  EXPECT_EQ(errorSpread({5}).sd, 0);
}

TEST(HistoryReport, IsoTimesCountFromTheEpochInUtc) {
  EXPECT_EQ(isoSeconds("1970-01-02"), 86400.0);
  EXPECT_EQ(isoSeconds("2026-12-01T08:00Z"), isoSeconds("2026-12-01T10:30:00+02:30"));
  EXPECT_EQ(*isoSeconds("2026-12-01T08:00-01:00") - *isoSeconds("2026-12-01T08:00"), 3600.0);
  EXPECT_EQ(*isoSeconds("2024-03-01") - *isoSeconds("2024-02-28"), 2 * 86400.0);  // leap year
  EXPECT_FALSE(isoSeconds("01.12.2026"));
}

std::string caseJson(int criterion) {
  return json{{"criterion_choice", criterion},
              {"elements", json::array({{{"name", "C   "},
                                         {"old_heat", 0.18},
                                         {"old_min", 0.16},
                                         {"old_max", 0.2},
                                         {"new_heat", 0.06},
                                         {"new_min", 0.04},
                                         {"new_max", 0.08}}})}}
      .dump();
}

HistoryReportRun reportRun(const std::string& job, const std::string& caster, const std::string& at,
                           double dold, double dnew) {
  return HistoryReportRun{job, caster, at, true, dold, dnew, caseJson(5)};
}

// C on the centreline falling along one line, leaving the old grade at
// `old` and entering the new one at `fresh` (each halfway between two
// samples 2 m apart).
std::vector<HistoryJobSample> jobSamples(const std::string& job, double old, double fresh) {
  std::vector<HistoryJobSample> all;
  for (const double x : {old - 1, old + 1, fresh - 1, fresh + 1}) {
    const double v = 0.16 - 0.08 * (x - old) / (fresh - old);
    all.push_back({job, HistorySample{0, x, "C", "centreline", v, {}, {}, {}}});
  }
  return all;
}

TEST(HistoryReport, ReportPairsRunsWithSamplesAndSummarisesTheErrors) {
  // Listed by job as the history gives them; b comes first in time.
  std::vector<HistoryReportRun> runs = {
      reportRun("a", "CC2", "2026-12-02T08:00Z", -7, 4),  // inside: -7 <= -6, 3 <= 4
      reportRun("b", "CC2", "2026-12-01T08:00Z", -5, 2),  // outside on both ends
      reportRun("c", "CC2", "2026-12-03T08:00Z", -6, 3),  // no samples
      reportRun("d", "CC1", "2026-12-04T08:00Z", -6, 3),
      reportRun("e", "CC2", "2026-12-05T08:00Z", -20, 20),  // does not hold
  };
  runs.back().holds = false;
  std::vector<HistoryJobSample> samples;
  for (const char* job : {"a", "b", "d", "e"}) {
    const std::vector<HistoryJobSample> own = jobSamples(job, -6, 3);
    samples.insert(samples.end(), own.begin(), own.end());
  }
  const Result<AccuracyReport> all = accuracyReport(runs, samples, {});
  ASSERT_TRUE(all.ok()) << all.error().message;
  EXPECT_EQ(all->summary.transitions, 5);
  EXPECT_EQ(all->summary.sampled, 4);
  ASSERT_EQ(all->transitions.size(), 4u);
  EXPECT_EQ(all->transitions[0].job, "b");
  const TransitionAccuracy& b = all->transitions[0];
  ASSERT_TRUE(b.errorOld && b.errorNew && b.inside);
  EXPECT_NEAR(*b.errorOld, 1, 1e-12);   // predicted - measured: -5 - (-6)
  EXPECT_NEAR(*b.errorNew, -1, 1e-12);  // 2 - 3
  EXPECT_FALSE(*b.inside);
  EXPECT_TRUE(*all->transitions[1].inside);
  EXPECT_EQ(all->summary.covered, 2);  // a and d
  EXPECT_EQ(all->summary.coverable, 3);
  // e is listed with its errors but kept out of the summary.
  EXPECT_NEAR(all->summary.dold.mean, (1 - 1 + 0) / 3.0, 1e-12);
  EXPECT_EQ(all->summary.dnew.count, 3);
  EXPECT_EQ(all->summary.driftOld.size(), 3u);
  ASSERT_TRUE(all->transitions[3].errorOld);
  EXPECT_NEAR(*all->transitions[3].errorOld, -14, 1e-12);
  EXPECT_NE(accuracyNotes(all->transitions[3]).at(0).find("does not hold"), std::string::npos);

  const Result<AccuracyReport> one =
      accuracyReport(runs, samples, ReportFilter{"CC2", "2026-12-01T09:00Z"});
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->summary.transitions, 3);  // a, c and e
  ASSERT_EQ(one->transitions.size(), 2u);
  EXPECT_EQ(one->transitions[0].job, "a");

  // One transition is counted as one.
  const Result<AccuracyReport> single = accuracyReport(runs, samples, ReportFilter{"CC1", ""});
  ASSERT_TRUE(single.ok());
  const std::string text = accuracyText(*single, "h.db");
  EXPECT_EQ(text.rfind("accuracy of h.db: 1 transition, 1 with samples\n", 0), 0u) << text;
  EXPECT_NE(text.find("error of dold (predicted - measured) over 1 transition: bias"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("inside the predicted cuts: 1 of 1 transition (100 %)\n"), std::string::npos)
      << text;

  const json j = json::parse(accuracyJson(*all));
  EXPECT_NEAR(j["transitions"][0]["measured"]["dold"].get<double>(), -6.0, 1e-9);
  EXPECT_EQ(j["transitions"][0]["measured_cuts"]["dold"]["bracket"], json::array({-7.0, -5.0}));
  EXPECT_EQ(j["summary"]["coverage"]["inside"], 2);

  const Result<AccuracyReport> bad = accuracyReport(runs, samples, ReportFilter{"", "yesterday"});
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message.find("--since 'yesterday'"), std::string::npos);
  std::vector<HistoryReportRun> broken = runs;
  broken[0].caseJson = "{}";
  EXPECT_FALSE(accuracyReport(broken, samples, {}).ok());
}

TEST(HistoryReport, DriftIsTheRunningMeanOfTheLastErrorsWithItsBand) {
  std::vector<TransitionAccuracy> ts(kDriftWindow + 2);
  std::vector<const TransitionAccuracy*> byTime;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    ts[i].atSeconds = 86400.0 * static_cast<double>(i) + 1000;
    ts[i].errorOld = i < 2 ? 100.0 : static_cast<double>(i % 2);  // the first two fall out
    byTime.push_back(&ts[i]);
  }
  ts[3].errorOld.reset();  // an unmeasured cut is skipped
  const std::vector<DriftPoint> d = drift(byTime, true);
  ASSERT_EQ(d.size(), ts.size() - 1);
  EXPECT_EQ(d[0].mean, 100);
  EXPECT_EQ(d[0].low, 100);  // one error: no band
  EXPECT_EQ(d[0].days, 0);
  EXPECT_EQ(d.back().days, static_cast<double>(ts.size() - 1));
  // The last window of ten: the second 100 and the nine errors of
  // transitions 2 and 4..11.
  std::vector<double> last = {100.0};
  for (std::size_t i = 2; i < ts.size(); ++i) {
    if (i != 3) last.push_back(static_cast<double>(i % 2));
  }
  const ErrorSpread full = errorSpread(last);
  EXPECT_NEAR(d.back().mean, full.mean, 1e-12);
  EXPECT_NEAR(d.back().high - d.back().mean, 2 * full.sd / std::sqrt(10.0), 1e-12);
  EXPECT_NEAR(d.back().mean - d.back().low, 2 * full.sd / std::sqrt(10.0), 1e-12);
}

TEST(HistoryReport, HistoryGivesRunsAndSamplesByJobInOneQueryEach) {
  TempFolder tmp;
  Result<HistoryDb> h = HistoryDb::open(tmp.path / "h.db", "h.db", true);
  ASSERT_TRUE(h.ok());
  for (const char* job : {"zz", "aa"}) {
    HistoryRun r;
    r.job = job;
    r.caster = job == std::string("zz") ? "CC1" : "CC2";
    r.at = "2026-12-01T08:00Z";
    r.deckName = r.job + ".inp";
    r.resultJson = json{{"job", job}, {"case", json::parse(caseJson(3))}, {"curves", {}}}.dump();
    r.dold = -10.5;
    ASSERT_TRUE(h->add(r).ok());
    ASSERT_TRUE(h->setSamples(job, "s.csv", along("C", "centreline", {{1, 0.1}, {2, 0.2}})).ok());
  }
  const Result<std::vector<HistoryReportRun>> runs = h->reportRuns("");
  ASSERT_TRUE(runs.ok());
  ASSERT_EQ(runs->size(), 2u);
  EXPECT_EQ((*runs)[0].job, "aa");
  EXPECT_EQ(json::parse((*runs)[0].caseJson), json::parse(caseJson(3)));
  EXPECT_EQ((*runs)[0].dold, -10.5);
  EXPECT_FALSE((*runs)[0].dnew);
  EXPECT_EQ(h->reportRuns("CC1")->size(), 1u);
  const Result<std::vector<HistoryJobSample>> samples = h->allSamples();
  ASSERT_TRUE(samples.ok());
  ASSERT_EQ(samples->size(), 4u);
  EXPECT_EQ((*samples)[0].job, "aa");
  EXPECT_EQ((*samples)[1].sample.position, 2);
  EXPECT_EQ((*samples)[3].job, "zz");
}

// Samples of every element's four profiles of a run, without noise, at
// `count` positions `step` apart from `from`: the run's own profiles read
// where a plant would take its samples.
std::vector<HistorySample> profileSamples(const CaseStore& s, double from, double step, int count) {
  const ProfileView v = profileViewOf(s);
  std::vector<HistorySample> all;
  for (int e = 1; e <= s.elementCount; ++e) {
    const ElementSpec& el = s.elements(e);
    std::string name(el.name.view());
    name.erase(name.find_last_not_of(' ') + 1);
    for (ProfileKind k :
         {ProfileKind::Avg16, ProfileKind::AvgCS, ProfileKind::Centreline, ProfileKind::Surface}) {
      for (int i = 0; i < count; ++i) {
        const double x = from + i * step;
        const double value =
            el.cOld - (static_cast<double>(el.cOld) - el.cNew) * profileAt(v, k, x);
        all.push_back({0, x, name, profileKindName(k), value, {}, {}, {}});
      }
    }
  }
  return all;
}

// Samples without noise measure the run's own cuts: densely to within the
// model's own grid, and at the 1.8 m spacing of a plant (the example's new
// cut lies where the profile levels off, which a line between two samples
// meets 0.1 m late) to within 0.01 m wherever the samples fall.
TEST(HistoryReport, SamplesWithoutNoiseMeasureTheRunsOwnCuts) {
  CaseInput job = exampleJob();
  const CaseOutcome run = runCalibrationCase(job, nullptr);
  ASSERT_EQ(run.status, 0) << run.stopMessage;
  const CaseStore& s = *run.store;
  std::vector<ReportElement> elements;
  for (int e = 1; e <= s.elementCount; ++e) {
    const ElementSpec& el = s.elements(e);
    std::string name(el.name.view());
    name.erase(name.find_last_not_of(' ') + 1);
    elements.push_back({name, el.cOld, el.oldMin, el.oldMax, el.cNew, el.newMin, el.newMax});
  }
  const struct { double step, within; } spacings[] = {{0.05, 0.001}, {22.0 / 12, 0.01}};
  for (const auto& [step, within] : spacings) {
    for (double phase = 0; phase < 1; phase += 0.125) {
      SCOPED_TRACE(std::to_string(step) + " m apart, from " + std::to_string(phase) + " of that");
      const int count = static_cast<int>(22.0 / step) + 1;
      const MeasuredCuts m = measuredCuts(s.criterionChoice, elements,
                                          profileSamples(s, -16 + phase * step, step, count));
      ASSERT_TRUE(m.dold.position && m.dnew.position) << m.dold.why << m.dnew.why;
      EXPECT_NEAR(*m.dold.position, s.dold, within);
      EXPECT_NEAR(*m.dnew.position, s.dnew, within);
      EXPECT_EQ(m.dnew.element + " " + m.dnew.where, "Si surface");  // the run's critical one
      EXPECT_LE(m.dnew.from, s.dnew);
      EXPECT_GE(m.dnew.to, s.dnew);
    }
  }
}

}  // namespace
}  // namespace korva::testing
