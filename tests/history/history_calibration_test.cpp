// The calibration on a history: transitions of one caster (slb1 with its
// slowed speed, its lowest tundish content and its ladle opening varied),
// their samples taken from runs with a known truth and seeded noise, fitted
// back together; the leave-one-out check beside the decks as written; the
// model-section file it writes; what it refuses.
#include "history/history_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>

#include "calibrate/calibration_report.h"
#include "history/history_db.h"
#include "history/history_report.h"
#include "support/heavy_tests.h"
#include "support/plant_samples.h"
#include "support/temp_folder.h"

namespace korva {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;
using Json = nlohmann::json;

// Transition k of the caster: the example deck with its slowed speed (0.90
// to 1.05 m/min), its lowest content (35 to 39 t), its ladle opening
// (10:29 to 10:31) and the content then (53 to 57 t, which moves the heat
// boundary) varied.
std::string transitionDeck(int k) {
  std::string deck = exampleJob().deckText;
  const auto set = [&deck](const std::string& line, const std::string& to) {
    const std::size_t at = deck.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    deck.replace(at, line.size(), to);
  };
  char slow[8], low[8], open[8], content[8];
  std::snprintf(slow, sizeof slow, "%.2f", 0.90 + 0.05 * (k % 4));
  std::snprintf(low, sizeof low, "%.1f", 35.0 + 2 * ((k / 4) % 3));
  std::snprintf(open, sizeof open, "%.1f", 1029.0 + k % 3);
  std::snprintf(content, sizeof content, "%.1f", 53.0 + 2 * ((k + 1) % 3));
  set(">  1028.0   1.00   slowed", ">  1028.0   " + std::string(slow) + "   slowed");
  set(">  1040.0   1.00\n", ">  1040.0   " + std::string(slow) + "\n");
  set(">  1038.0   35.0   lowest", ">  1038.0   " + std::string(low) + "   lowest");
  set(">  1030.0   55.0   new ladle",
      ">  " + std::string(open) + "   " + std::string(content) + "   new ladle");
  return deck;
}

std::string jobOf(int k) {
  char id[16];
  std::snprintf(id, sizeof id, "tr%02d", k + 1);
  return id;
}

// The samples of transition k's centreline and surface profiles (those
// criterion 3 cuts on) from a run with `truth`, the noise of transition k
// from seed `seeds` + k.
std::vector<Sample> transitionSamples(int k, const DeckEdit& truth, double noise, unsigned seeds) {
  CaseInput job;
  job.jobId = jobOf(k);
  job.deckText = transitionDeck(k);
  const std::string csv =
      samplesOf(truth, noise, seeds + k, {ProfileKind::Centreline, ProfileKind::Surface}, job);
  const Result<std::vector<Sample>> read = readSamples(csv, "samples.csv");
  EXPECT_TRUE(read.ok()) << read.error().text();
  return read.ok() ? *read : std::vector<Sample>();
}

// Records transition k of `caster` in the history, with the samples
// transitionSamples gives it (none when `sampled` is false).
void record(HistoryDb& db, int k, const DeckEdit& truth, double noise,
            const std::string& caster = "CC1", bool sampled = true, unsigned seeds = 1000) {
  HistoryRun r;
  r.job = jobOf(k);
  r.caster = caster;
  char at[32];
  std::snprintf(at, sizeof at, "2026-11-%02dT10:30", k + 1);
  r.at = at;
  r.deckName = r.job + ".inp";
  r.deckText = transitionDeck(k);
  r.resultJson = "{}";
  r.korvaVersion = "0";
  r.modelVersion = "2.3d";
  ASSERT_TRUE(db.add(r).ok());
  if (!sampled) return;
  const std::vector<Sample> samples = transitionSamples(k, truth, noise, seeds);
  std::vector<HistorySample> kept;
  for (const Sample& s : samples)
    kept.push_back({s.line, s.position, s.element, profileKindName(s.where), s.value, "", "", ""});
  ASSERT_TRUE(db.setSamples(r.job, "samples.csv", kept).ok());
}

// The calibration's JSON (and its status) on the history in `tmp`.
Json calibrated(const CalibrateJob& job, Status* status) {
  std::ostringstream out;
  *status = runHistoryCalibration(job, out);
  if (!status->ok() && out.str().empty()) return Json();
  return Json::parse(out.str());
}

CalibrateJob historyJob(const TempFolder& tmp, const std::string& fit, int maxRuns) {
  CalibrateJob job;
  job.base = tmp.path;
  job.history = "h.db";
  job.fit = fit;
  job.json = true;
  job.maxRuns = maxRuns;
  job.maxRunsGiven = true;
  return job;
}

// The leave-one-out predictions miss their transitions' samples by less
// than the decks as written do (the RMS over every transition's samples),
// and the old cuts those samples measure too (the mean absolute error).
void expectPredictedByTheOthers(const Json& doc) {
  double deck = 0, leftOut = 0;
  for (const Json& l : doc["leave_one_out"]) {
    const double n = l["samples"].get<double>();
    deck += n * std::pow(l["scaled_rms_deck"].get<double>(), 2);
    leftOut += n * std::pow(l["scaled_rms_left_out"].get<double>(), 2);
  }
  EXPECT_LT(leftOut, deck) << doc["leave_one_out"].dump();
  const Json& old = doc["leave_one_out_cut_errors"]["dold"];
  EXPECT_EQ(old["transitions"], doc["leave_one_out"].size());
  EXPECT_LT(old["left_out"].get<double>(), old["deck"].get<double>()) << old;
}

// Four transitions with samples, one without and one of another caster,
// on a budget of runs the fit does not settle within: the report is still
// whole (each transition predicted by the others, beside its deck), the
// transitions without samples are counted, and no model section is written.
// The fourth transition's samples come from another second box: the values
// fitted on the other three lie below the joint fit and miss them by more.
TEST(HistoryCalibration, FitsTheTransitionsOfACasterTogetherAndLeavesEachOut) {
  TempFolder tmp;
  DeckEdit truth;
  truth.boxLen2 = 2.6;  // the decks say 2.0
  {
    Result<HistoryDb> db = HistoryDb::open(tmp.path / "h.db", "h.db", true);
    ASSERT_TRUE(db.ok());
    for (int k = 0; k < 3; ++k) record(*db, k, truth, 0.005);
    DeckEdit other;
    other.boxLen2 = 3.4;
    record(*db, 3, other, 0.005);
    record(*db, 4, truth, 0.005, "CC1", false);
    record(*db, 5, truth, 0.005, "CC9");
  }
  CalibrateJob job = historyJob(tmp, "boxLen2", 30);
  Status status;
  calibrated(job, &status);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().text().find("casters 'CC1' and 'CC9'"), std::string::npos)
      << status.error().text();

  job.caster = "CC1";
  job.output = "model.dat";
  const Json doc = calibrated(job, &status);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().text().find("before it settled"), std::string::npos);
  EXPECT_FALSE(fs::exists(tmp.path / "model.dat"));
  EXPECT_EQ(doc["history"]["transitions"], Json({"tr01", "tr02", "tr03", "tr04"}));
  EXPECT_EQ(doc["history"]["skipped"], 1);
  EXPECT_EQ(doc["samples"]["count"], 4 * 104);
  ASSERT_EQ(doc["leave_one_out"].size(), 4u);
  const double joint = doc["parameters"][0]["fitted"].get<double>();
  EXPECT_GT(joint, 2.6);
  EXPECT_LT(joint, 3.0);
  for (int k = 0; k < 3; ++k) {
    const Json& l = doc["leave_one_out"][k];
    EXPECT_LT(l["scaled_rms_left_out"].get<double>(), l["scaled_rms_deck"].get<double>())
        << l.dump();
    EXPECT_GE(l["fitted"][0].get<double>(), joint) << l.dump();  // nearer the fourth
  }
  const Json& outlier = doc["leave_one_out"][3];
  EXPECT_LT(outlier["fitted"][0].get<double>(), joint - 0.1) << outlier.dump();
  EXPECT_GT(outlier["scaled_rms_left_out"].get<double>(), outlier["scaled_rms_joint"].get<double>())
      << outlier.dump();
  // The cuts: each transition's samples measure both (criterion 3 on the
  // centreline and surface), each prediction's error is its cut less the
  // measured one; the second box moves the old cut alone.
  for (const Json& l : doc["leave_one_out"]) {
    ASSERT_TRUE(l["measured"]["dold"].is_number() && l["measured"]["dnew"].is_number()) << l.dump();
    for (const char* answer : {"deck", "joint", "left_out"}) {
      for (const char* cut : {"dold", "dnew"}) {
        EXPECT_NEAR(l[answer]["error"][cut].get<double>(),
                    l[answer][cut].get<double>() - l["measured"][cut].get<double>(), 1e-9)
            << answer << ' ' << cut << ' ' << l.dump();
      }
    }
    EXPECT_EQ(l["left_out"]["dnew"], l["deck"]["dnew"]) << l.dump();
  }
  const Json& mean = doc["leave_one_out_cut_errors"];
  EXPECT_EQ(mean["dold"]["transitions"], 4);
  EXPECT_LT(mean["dold"]["left_out"].get<double>(), mean["dold"]["deck"].get<double>()) << mean;
  EXPECT_LT(mean["dold"]["joint"].get<double>(), mean["dold"]["left_out"].get<double>()) << mean;
  EXPECT_EQ(mean["dnew"]["left_out"], mean["dnew"]["deck"]) << mean;
  // The outlier's old cut, predicted from the other three, misses by more
  // than the joint fit's.
  EXPECT_GT(std::fabs(outlier["left_out"]["error"]["dold"].get<double>()),
            std::fabs(outlier["joint"]["error"]["dold"].get<double>()))
      << outlier.dump();
}

// Each transition runs at the resolution it was recorded at, and the report
// says the levels (its text: the read-back test); the one grid_resolution of
// a calibration has no place among two levels. The samples are on the
// surface alone, which criterion 3 reads for the new cut and not the old:
// each transition says why its old cut is not measured, in the JSON and in
// the text's mean errors. A budget of one point of the search: the budget
// and that the fit did not settle are said in the text, the JSON and the
// status.
TEST(HistoryCalibration, SaysTheLevelsItsTransitionsRunAt) {
  TempFolder tmp;
  {
    Result<HistoryDb> db = HistoryDb::open(tmp.path / "h.db", "h.db", true);
    ASSERT_TRUE(db.ok());
    for (int k = 0; k < 3; ++k) {
      record(*db, k, {}, 0.005);
      Result<std::vector<HistorySample>> kept = db->samples(jobOf(k));
      ASSERT_TRUE(kept.ok());
      std::vector<HistorySample> surface;
      for (const HistorySample& h : *kept)
        if (h.where == "surface") surface.push_back(h);
      ASSERT_FALSE(surface.empty());
      ASSERT_TRUE(db->setSamples(jobOf(k), "samples.csv", surface).ok());
    }
    Result<std::optional<HistoryRun>> run = db->run("tr02");
    ASSERT_TRUE(run.ok() && *run);
    HistoryRun refined = **run;
    refined.resolution = 2;
    ASSERT_TRUE(db->add(refined).ok());
  }
  CalibrateJob job = historyJob(tmp, "boxLen2", 3);
  Status status;
  const Json doc = calibrated(job, &status);
  EXPECT_EQ(
      doc["history"]["levels"],
      Json::parse(R"([{"resolution": 1, "transitions": 2}, {"resolution": 2, "transitions": 1}])"));
  EXPECT_FALSE(doc.contains("grid_resolution"));
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().text().find("limit of 3 runs (--max-runs) before it settled"),
            std::string::npos)
      << status.error().text();
  EXPECT_EQ(doc["settled"], false);
  EXPECT_EQ(doc["history"]["max_runs"], 3);
  const std::string unmeasured = "no samples on the centreline profile the criterion reads";
  for (const Json& l : doc["leave_one_out"]) {
    EXPECT_EQ(l["measured"]["dold"], Json()) << l.dump();
    EXPECT_EQ(l["measured"]["why"], Json({{"dold", unmeasured}, {"dnew", nullptr}})) << l.dump();
  }
  job.json = false;
  std::ostringstream text;
  EXPECT_FALSE(runHistoryCalibration(job, text).ok());
  const std::string t = text.str();
  EXPECT_NE(t.find("Run budget: at most 3 runs (--max-runs): each point of the search runs all 3 "
                   "transitions, so at most 1 point.\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("NOT SETTLED: the fit ran out of runs"), std::string::npos) << t;
  EXPECT_NE(t.find("  old cut over 0 transition(s): none measured with answers that hold: tr01 "
                   "not measured: " +
                   unmeasured + "; tr02 not measured: " + unmeasured +
                   "; tr03 not measured: " + unmeasured + "\n"),
            std::string::npos)
      << t;
  // The deck of tr02 as written ran at its level.
  CaseInput tr02;
  tr02.jobId = "tr02";
  tr02.deckText = transitionDeck(1);
  tr02.resolution = 2;
  const CaseOutcome refined = runCalibrationCase(tr02, nullptr);
  ASSERT_EQ(refined.status, 0) << refined.stopMessage;
  EXPECT_EQ(doc["leave_one_out"][1]["deck"]["dold"].get<double>(), refined.store->dold);
}

// The mean cut errors take the transitions whose samples measure the cut and
// whose three answers hold, each error by its size.
TEST(HistoryCalibration, TheMeanCutErrorTakesMeasuredCutsOfAnswersThatHold) {
  const auto left = [](std::optional<double> deck, std::optional<double> leftOut, bool holds) {
    LeftOut l;
    l.errorDeck.dold = deck;
    l.errorJoint.dold = deck;
    l.errorLeftOut.dold = leftOut;
    l.errorDeck.dnew = l.errorJoint.dnew = l.errorLeftOut.dnew = 0.5;
    l.cutsLeftOut.holds = holds;
    return l;
  };
  const std::vector<LeftOut> all{left(0.4, -0.1, true), left(-0.2, 0.3, true),
                                 left(std::nullopt, std::nullopt, true), left(9.0, 9.0, false)};
  const LeftOutCutError old = meanCutError(all, true);
  EXPECT_EQ(old.transitions, 2);
  EXPECT_DOUBLE_EQ(old.deck, 0.3);
  EXPECT_DOUBLE_EQ(old.joint, 0.3);
  EXPECT_DOUBLE_EQ(old.leftOut, 0.2);
  const LeftOutCutError newCut = meanCutError(all, false);
  EXPECT_EQ(newCut.transitions, 3);
  EXPECT_DOUBLE_EQ(newCut.leftOut, 0.5);
  EXPECT_EQ(meanCutError({}, true).transitions, 0);
  // Why each cut left out of the mean is: not measured, or which answer
  // does not hold.
  LeftOut unmeasured = all[2];
  unmeasured.measuredOld.why = "the samples never leave the old grade";
  EXPECT_EQ(unscoredReason(unmeasured, true),
            "not measured: the samples never leave the old grade");
  EXPECT_EQ(unscoredReason(all[3], true),
            "the answer with the values fitted without it does not hold");
  LeftOut deckFails = all[0];
  deckFails.cutsDeck.holds = false;
  EXPECT_EQ(unscoredReason(deckFails, false), "the answer with the deck as written does not hold");
  EXPECT_EQ(unscoredReason(all[0], true), "");
}

// The joint search's budget: --max-runs as given, or by default the one-deck
// default for each transition, since each point runs every transition.
TEST(HistoryCalibration, TheDefaultBudgetScalesWithTheTransitions) {
  CalibrateJob job;
  EXPECT_EQ(historyRunBudget(job, 12), 4800);
  EXPECT_EQ(historyRunBudget(job, 2), 800);
  job.maxRuns = 30;
  job.maxRunsGiven = true;
  EXPECT_EQ(historyRunBudget(job, 12), 30);
}

// A calibration ends in an error when the joint fit or a fit without one
// transition stopped at its budget (named), and says the budget it had.
TEST(HistoryCalibration, AFitThatStoppedAtItsBudgetIsAnError) {
  CalibrationResult r;
  r.settled = true;
  CalibrateJob job;
  job.output = "model.dat";
  std::vector<LeftOut> loo(3);
  loo[0].job = "tr01";
  loo[1].job = "tr02";
  loo[2].job = "tr03";
  EXPECT_TRUE(historyCalibrationEnd(r, job, 1200, "", loo).ok());
  loo[1].settled = loo[2].settled = false;
  EXPECT_EQ(unsettledLeftOut(loo), "tr02, tr03");
  const Status leftOut = historyCalibrationEnd(r, job, 1200, "", loo);
  ASSERT_FALSE(leftOut.ok());
  EXPECT_EQ(leftOut.error().message,
            "the fit without tr02, tr03 reached its limit of 1200 runs (--max-runs) before it "
            "settled; give a larger --max-runs (model.dat was not written)");
  r.settled = false;
  const Status joint = historyCalibrationEnd(r, job, 1200, "", loo);
  ASSERT_FALSE(joint.ok());
  EXPECT_NE(joint.error().message.find("the fit reached its limit of 1200 runs"), std::string::npos)
      << joint.error().message;
}

// The model section of -o: a deck that names the file runs as the deck with
// the fitted values, for a deck holding its model section and for one that
// names a file of its own; a value read above the model section is refused.
TEST(HistoryCalibration, TheModelSectionFileCarriesTheFittedValues) {
  const auto fittedRun = [](const HistoryRun& run, const std::string& fit, double value) {
    CalibrationResult r;
    r.parameters = *parseFitParameters(fit);
    CaseInput in;
    in.jobId = run.job;
    in.deckText = run.deckText;
    if (!run.modelName.empty()) in.files[run.modelName] = run.modelText;
    const std::unique_ptr<CaseStore> asRead = readDeckInMemory(in);
    EXPECT_EQ(settleFitParameters(r.parameters, *asRead), "");
    r.values = {value};
    std::vector<std::pair<std::string, std::string>> files{{run.deckName, run.deckText}};
    if (!run.modelName.empty()) files.emplace_back(run.modelName, run.modelText);
    return modelSectionWith(run, *asRead, deckChanges(r, *asRead, files));
  };
  for (const char* id : {"slb1", "slb2"}) {
    SCOPED_TRACE(id);
    HistoryRun run;
    run.job = id;
    run.deckName = run.job + ".inp";
    run.deckText = exampleJob(id).deckText;
    if (run.job == "slb2") {
      run.modelName = "slb2model.dat";
      run.modelText = testing::fileText(std::string(KORVA_SOURCE_DIR) + "/examples/slb2model.dat");
    }
    const Result<std::string> section = fittedRun(run, "boxLen2", 2.6);
    ASSERT_TRUE(section.ok()) << section.error().text();
    CaseInput named;
    named.jobId = "slb1";
    named.deckText = exampleJob("slb1").deckText;
    const std::string inDeck = " 'no'      model-section file";
    named.deckText.replace(named.deckText.find(inDeck), inDeck.size(),
                           " 'model.dat'   model-section file");
    named.files["model.dat"] = *section;
    DeckEdit fitted;
    fitted.boxLen2 = 2.6;
    CaseInput edited = exampleJob("slb1");
    edited.edit = &fitted;
    const CaseOutcome a = runCaseInMemory(named), b = runCaseInMemory(edited);
    ASSERT_EQ(a.status, 0) << a.stopMessage;
    ASSERT_EQ(b.status, 0) << b.stopMessage;
    EXPECT_EQ(a.files.at("slb1.json"), b.files.at("slb1.json"));
  }
  HistoryRun slb1;
  slb1.job = "slb1";
  slb1.deckName = "slb1.inp";
  slb1.deckText = exampleJob().deckText;
  const Result<std::string> speed = fittedRun(slb1, "speedScale", 1.1);
  ASSERT_FALSE(speed.ok());
  EXPECT_NE(speed.error().text().find("speedScale is read from the deck of slb1 above its model "
                                      "section"),
            std::string::npos)
      << speed.error().text();
}

// The accuracy report over `count` transitions sampled (on all four
// profiles) from runs with `truth`, their predictions those of runs of the
// decks with `predicted` written in (nullptr: the decks as written).
AccuracyReport reportOver(int count, const DeckEdit& truth, const DeckEdit* predicted, double noise,
                          unsigned seeds) {
  std::vector<HistoryReportRun> runs;
  std::vector<HistoryJobSample> samples;
  for (int k = 0; k < count; ++k) {
    CaseInput job;
    job.jobId = jobOf(k);
    job.deckText = transitionDeck(k);
    job.edit = predicted;
    const CaseOutcome run = runCaseInMemory(job);
    EXPECT_EQ(run.status, 0) << run.stopMessage;
    const Json result = Json::parse(run.files.at(job.jobId + ".json"));
    HistoryReportRun r;
    r.job = job.jobId;
    r.caster = "CC1";
    char at[32];
    std::snprintf(at, sizeof at, "2026-11-%02dT10:30", k + 1);
    r.at = at;
    r.dold = result["selected"]["dold"].get<double>();
    r.dnew = result["selected"]["dnew"].get<double>();
    r.caseJson = result["case"].dump();
    runs.push_back(r);
    job.edit = nullptr;
    const Result<std::vector<Sample>> read =
        readSamples(samplesOf(truth, noise, seeds + k, {}, job), "samples.csv");
    EXPECT_TRUE(read.ok()) << read.error().text();
    for (const Sample& s : *read) {
      samples.push_back(
          {r.job, {s.line, s.position, s.element, profileKindName(s.where), s.value, "", "", ""}});
    }
  }
  const Result<AccuracyReport> report = accuracyReport(runs, samples, {});
  EXPECT_TRUE(report.ok()) << report.error().text();
  return report.ok() ? *report : AccuracyReport();
}

// The report's bias of a cut in its own standard errors (sd / sqrt(n)).
double biasInStandardErrors(const ErrorSpread& e) {
  EXPECT_GE(e.count, 2);
  return e.mean / (e.sd / std::sqrt(static_cast<double>(e.count)));
}

// The report on the definition of done's history: the cuts predicted by
// the decks set to the truth miss the measured old cuts by no bias beyond
// two of the report's standard errors (sd / sqrt(n)); the decks as written
// are clearly biased.
TEST(HistoryCalibration, TheReportsBiasVanishesForTheTruthAndNotForTheDecks) {
  DeckEdit truth;
  truth.baseDispersion = 0.0016;  // the decks say 0.001
  truth.boxLen2 = 2.6;            // the decks say 2.0
  const AccuracyReport atTruth = reportOver(12, truth, &truth, 0.015, 3000);
  const AccuracyReport asWritten = reportOver(12, truth, nullptr, 0.015, 3000);
  for (const AccuracyReport* r : {&atTruth, &asWritten}) {
    EXPECT_EQ(r->summary.dold.count, 12);
    EXPECT_EQ(r->summary.dnew.count, 12);
  }
  EXPECT_LE(std::fabs(biasInStandardErrors(atTruth.summary.dold)), 2);
  EXPECT_GT(biasInStandardErrors(asWritten.summary.dold), 3);  // the decks' old cut lies late
  // These parameters leave the new cut where it is: its bias is the same for
  // both. Read on the samples' curve it is within two standard errors too
  // (the line between samples 1.8 m apart left -0.19 m, -2.5 of them); the
  // latest of several elements' noisy crossings still leans late by about
  // 0.1 m (docs/history.md), about one standard error here.
  EXPECT_EQ(atTruth.summary.dnew.mean, asWritten.summary.dnew.mean);
  EXPECT_LE(std::fabs(biasInStandardErrors(atTruth.summary.dnew)), 2);
  EXPECT_LT(std::fabs(atTruth.summary.dnew.mean), 0.15);
}

// The joint fit of `count` transitions sampled as transitionSamples gives
// them, on `maxRuns`, without the leave-one-out check.
Result<CalibrationResult> jointFit(int count, const DeckEdit& truth, unsigned seeds,
                                   const std::string& fit, int maxRuns) {
  CalibrationCase c;
  for (int k = 0; k < count; ++k) {
    CalibrationDeck d;
    d.job.jobId = jobOf(k);
    d.job.deckText = transitionDeck(k);
    d.samples = transitionSamples(k, truth, 0.015, seeds);
    d.samplesName = "samples of " + d.job.jobId;
    if (k == 0) {
      c.job = d.job;
      c.samples = d.samples;
      c.samplesName = d.samplesName;
    } else {
      c.others.push_back(d);
    }
  }
  c.parameters = *parseFitParameters(fit);
  c.maxRuns = maxRuns;
  return calibrate(c);
}

// The definition of done's history as a coverage check: twelve transitions
// (1.5 % noise, as the calibration's coverage has it) and two values of the
// model section fitted back, over six sets of seeds. Each value lies within
// two of its standard errors of the truth in at least the share a 2-SE
// interval covers (95.4 %) less two binomial standard deviations of the
// count, and every fit settles. On the first set, the whole calibration on
// its history: the transitions are predicted better by the others than by
// their decks as written, in the misfit of their samples and in the old
// cuts those samples measure. The sets run at once, about three minutes
// on an idle machine; by default one set of two transitions and the
// second box alone, which settles within 240 runs (about 170; a search
// closing in as finely as one deck's takes 310).
TEST(HistoryCalibration, TwelveTransitionsRecoverTheTruthAndPredictEachOther) {
  DeckEdit truth;
  truth.boxLen2 = 2.6;                             // the decks say 2.0
  if (kHeavyTests) truth.baseDispersion = 0.0016;  // the decks say 0.001
  const int sets = kHeavyTests ? 6 : 1;
  const int count = kHeavyTests ? 12 : 2;
  const std::string fit = kHeavyTests ? "baseDispersion,boxLen2" : "boxLen2";
  const std::vector<double> truths =
      kHeavyTests ? std::vector<double>{0.0016, 2.6} : std::vector<double>{2.6};
  std::vector<std::future<Result<CalibrationResult>>> fits;
  for (int set = 1; set < sets; ++set) {
    fits.push_back(std::async(std::launch::async, jointFit, count, truth,
                              1000u * static_cast<unsigned>(set + 1), fit, 4000));
  }
  std::vector<std::pair<std::vector<double>, std::vector<double>>> fitted;  // values, errors
  if (kHeavyTests) {
    TempFolder tmp;
    {
      Result<HistoryDb> db = HistoryDb::open(tmp.path / "h.db", "h.db", true);
      ASSERT_TRUE(db.ok());
      for (int k = 0; k < count; ++k) record(*db, k, truth, 0.015, "CC1", true, 1000);
    }
    Status status;
    const Json doc = calibrated(historyJob(tmp, fit, 4000), &status);
    ASSERT_TRUE(status.ok()) << status.error().text();
    EXPECT_EQ(doc["leave_one_out"].size(), 12u);
    std::vector<double> values, errors;
    for (const Json& p : doc["parameters"]) {
      values.push_back(p["fitted"].get<double>());
      errors.push_back(p["standard_error"].get<double>());
    }
    fitted.emplace_back(values, errors);
    expectPredictedByTheOthers(doc);
  } else {
    const Result<CalibrationResult> r = jointFit(count, truth, 1000, fit, 240);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->settled);
    fitted.emplace_back(r->values, r->standardErrors);
  }
  for (auto& f : fits) {
    const Result<CalibrationResult> r = f.get();
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->settled);
    fitted.emplace_back(r->values, r->standardErrors);
  }
  int within = 0;
  for (std::size_t set = 0; set < fitted.size(); ++set) {
    for (std::size_t i = 0; i < truths.size(); ++i) {
      const double off = std::fabs(fitted[set].first[i] - truths[i]);
      within += off <= 2 * fitted[set].second[i] ? 1 : 0;
      std::printf("set %zu: %s %.6g +/- %.3g (%.2f standard errors off)\n", set + 1,
                  i == 0 && kHeavyTests ? "baseDispersion" : "boxLen2", fitted[set].first[i],
                  fitted[set].second[i], off / fitted[set].second[i]);
    }
  }
  // The one value of the light check is within.
  const double n = static_cast<double>(fitted.size() * truths.size()), share = 0.954;
  const int needed =
      kHeavyTests ? static_cast<int>(std::floor(n * share - 2 * std::sqrt(n * share * (1 - share))))
                  : static_cast<int>(n);
  EXPECT_GE(within, needed) << "values within two standard errors of the truth, of " << n;
}

// What is refused before any fit: a history with fewer than two sampled
// transitions, a transition whose deck does not run (named), an -o that no
// deck could name, and --since that is no date.
TEST(HistoryCalibration, RefusesWhatCannotBeCalibrated) {
  TempFolder tmp;
  {
    Result<HistoryDb> db = HistoryDb::open(tmp.path / "h.db", "h.db", true);
    ASSERT_TRUE(db.ok());
    record(*db, 0, {}, 0);
  }
  auto refusal = [&](const CalibrateJob& job) {
    std::ostringstream out;
    const Status s = runHistoryCalibration(job, out);
    EXPECT_FALSE(s.ok());
    return s.ok() ? std::string() : s.error().text();
  };
  CalibrateJob job = historyJob(tmp, "baseDispersion", 20);
  EXPECT_NE(refusal(job).find("holds 1 transition(s) with samples"), std::string::npos);
  {
    Result<HistoryDb> db = HistoryDb::open(tmp.path / "h.db", "h.db", false);
    ASSERT_TRUE(db.ok());
    record(*db, 1, {}, 0);
    Result<std::optional<HistoryRun>> run = db->run("tr02");
    ASSERT_TRUE(run.ok() && *run);
    HistoryRun broken = **run;
    const std::string box = " 2.0       second box length (m)";
    broken.deckText.replace(broken.deckText.find(box), box.size(),
                            " 99.0      second box length (m)");
    ASSERT_TRUE(db->add(broken).ok());
  }
  EXPECT_NE(refusal(job).find("the deck of tr02 as written does not run"), std::string::npos);
  for (const char* name : {"a model.dat", "no", "a-name-of-21-letters.", "it's.dat"}) {
    CalibrateJob named = job;
    named.output = name;
    EXPECT_NE(refusal(named).find("writes a model-section file"), std::string::npos) << name;
  }
  CalibrateJob since = job;
  since.since = "last week";
  EXPECT_NE(refusal(since).find("--since 'last week' is no date"), std::string::npos);
}

}  // namespace
}  // namespace korva
