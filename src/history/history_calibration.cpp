/*
 * Calibrates a caster model on the transitions recorded in a history database, then checks the fit
 * by leaving each transition out in turn. runHistoryCalibration drives it: the job's options are
 * checked first, transitionsOf gathers recorded decks with their samples, and one joint fit runs
 * over all of them. leaveOneOut refits from the joint result, so it must come after that fit. The
 * first transition's deck is where the fitted values are turned into changed lines, and a model
 * section is written from it when the fits settled. The report, as JSON or text, comes next, and
 * historyCalibrationEnd gives the closing status.
 */
#include "history/history_calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "calibrate/calibration_report.h"
#include "history/history_db.h"
#include "history/history_job.h"
#include "history/history_report.h"
#include "leastsq/standard_errors.h"
#include "result/result_json.h"
#include "run/converged_resolution.h"
#include "store/file_names.h"
#include "store/job_files.h"
#include "store/whole_file.h"
#include "textio/number_text.h"

namespace korva {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The d-th deck of a case: its own (0), then each of others.
CalibrationDeck deckOf(const CalibrationCase& c, std::size_t d) {
  // Index d counts the case's own deck as 0, so others[d - 1] lines up with the joint result's
  // decks[d], which leaveOneOut relies on.
  if (d == 0) return {c.job, c.samples, c.samplesName};
  return c.others[d - 1];
}

std::string g(double v) { return significantText(v, 6); }

// The root of the mean square, with 0 for no residuals so that nothing is divided by zero.
// Residuals 3 and 4 give sqrt(25 / 2) = 3.54.
double rmsOf(const std::vector<double>& r) {
  return r.empty() ? 0 : std::sqrt(leastsq::sumOfSquares(r) / static_cast<double>(r.size()));
}

// Why -o cannot name a model-section file that a deck takes, or empty: a
// deck names it, quoted, in a field of as many characters as its data-file
// line holds, and 'no' there means the model section follows in the deck.
std::string modelFileProblem(const fs::path& output) {
  // The last part of the path is what gets checked; folders before it may hold blanks or be long,
  // since a deck names the bare file.
  const std::string name = output.filename().string();
  // Taken from the type of the field itself, so the limit follows the field if its size is
  // changed.
  constexpr int longest = decltype(CaseStore::dataFileName)::size();
  std::string why;
  if (!isSafeName(name) || name.find('\'') != std::string::npos ||
      name.find(' ') != std::string::npos)
    why = "a deck names it as a plain file name without blanks or quotes";
  else if (name.size() > static_cast<std::size_t>(longest))
    why = "a deck names it in " + std::to_string(longest) + " characters at most";
  else if (name == "no")
    why = "a deck's 'no' says that the model section follows in the deck";
  // An empty answer means the name can be used; the caller tests for that.
  if (why.empty()) return {};
  return "-o " + shownText(output.string()) + " writes a model-section file, and " + why +
         ": name it model.dat, for example";
}

// A recorded run with its samples already converted to the form the fit takes, so later steps need
// not go back to the database.
struct Transition {
  HistoryRun run;
  std::vector<Sample> samples;
};

// The transitions of the history that the calibration takes, with their
// samples, earliest first; `skipped` counts those without samples.
Result<std::vector<Transition>> transitionsOf(HistoryDb& db, const CalibrateJob& job,
                                              int* skipped) {
  // A database error at any transition ends the gathering, so a calibration does not run on part
  // of what was asked for.
  const Result<std::vector<HistoryEntry>> all = db.list();
  if (!all.ok()) return all.error();
  std::vector<Transition> out;
  std::vector<std::string> casters;
  for (const HistoryEntry& e : *all) {
    if (!job.caster.empty() && e.caster != job.caster) continue;
    // A transition at exactly the --since time stays in; earlier ones drop out.
    if (!job.since.empty() && e.at < job.since) continue;
    // Tested after the caster and time filters, so the skipped count covers transitions that were
    // asked for and lack samples, not those filtered out.
    if (e.samples == 0) {
      ++*skipped;
      continue;
    }
    Result<std::optional<HistoryRun>> run = db.run(e.job);
    if (!run.ok()) return run.error();
    Result<std::vector<HistorySample>> kept = db.samples(e.job);
    if (!kept.ok()) return kept.error();
    Transition t{std::move(**run), {}};
    for (const HistorySample& h : *kept) {
      // Avg16 is a placeholder until the next statement sets the profile from its recorded name.
      Sample s{h.line, h.position, h.element, ProfileKind::Avg16, h.value};
      // An unknown profile name stops the calibration, naming the job and the sample's line,
      // rather than letting the sample count with the placeholder profile.
      if (!profileKindNamed(h.where, s.where))
        return Error::at("samples of " + e.job, h.line, "'" + h.where + "' is no profile");
      t.samples.push_back(s);
    }
    // Casters are collected from the transitions taken, so another caster whose entries have no
    // samples does not trigger the refusal below.
    if (std::find(casters.begin(), casters.end(), e.caster) == casters.end())
      casters.push_back(e.caster);
    out.push_back(std::move(t));
  }
  // One set of values is fitted to all transitions, so decks of different casters must not be
  // mixed. The message names the first two found. With --caster given, the filter above leaves one
  // caster and this cannot trigger.
  if (casters.size() > 1)
    return Error::plain("the history holds transitions of the casters '" + casters[0] + "' and '" +
                        casters[1] + "'; name the caster to calibrate with --caster");
  return out;
}

// Rebuilds a calibration deck from the texts kept in the history, so the fit uses the deck as it
// was recorded and at its recorded resolution.
CalibrationDeck deckFor(const Transition& t, const fs::path& folder) {
  CalibrationDeck d;
  d.job.jobId = t.run.job;
  d.job.deckText = t.run.deckText;
  // An empty model name means that the model section is part of the deck text itself, and there is
  // no second file to supply. modelSectionWith reads the empty name the same way.
  if (!t.run.modelName.empty()) d.job.files[t.run.modelName] = t.run.modelText;
  d.job.folder = folder;
  d.job.resolution = t.run.resolution;
  d.samples = t.samples;
  d.samplesName = "samples of " + t.run.job;
  return d;
}

// The grids' levels the transitions run at (each its recorded resolution),
// lowest first, with the transitions at each.
std::vector<std::pair<int, int>> levelsOf(const std::vector<Transition>& ts) {
  // The map's key order gives the lowest level first. Transitions at resolutions 4, 1, 1 become
  // {1, 2}, {4, 1}.
  std::map<int, int> count;
  for (const Transition& t : ts) ++count[t.run.resolution];
  return {count.begin(), count.end()};
}

// "1 (3 transitions), 4 (1 transition)"
std::string levelsText(const std::vector<std::pair<int, int>>& levels) {
  std::string text;
  for (const auto& [resolution, transitions] : levels) {
    text += (text.empty() ? "" : ", ") + std::to_string(resolution) + " (" +
            std::to_string(transitions) + (transitions == 1 ? " transition)" : " transitions)");
  }
  return text;
}

// A missing value becomes JSON null, so it cannot be taken for a cut or an error of 0 m.
json metresJson(const std::optional<double>& d) { return d ? json(*d) : json(); }

json cutsJson(const SelectedCuts& c, const LeftOut::CutErrors& e) {
  return json{{"dold", c.dold},
              {"dnew", c.dnew},
              {"holds", c.holds},
              {"error", {{"dold", metresJson(e.dold)}, {"dnew", metresJson(e.dnew)}}}};
}

json meanErrorJson(const LeftOutCutError& e) {
  return json{{"transitions", e.transitions},
              {"deck", e.deck},
              {"joint", e.joint},
              {"left_out", e.leftOut}};
}

// The cuts a transition's samples measure, by the criterion and the grade
// limits of its deck as written (the case object of the JOB.json that run
// writes, as the history report reads it).
Result<MeasuredCuts> measuredCutsOf(const CalibrationDeck& deck, const RunResult& asWritten) {
  // Filled in by reportElements below, so it holds the deck's criterion by the time measuredCuts
  // takes it.
  int criterion = 0;
  const Result<std::vector<ReportElement>> elements =
      reportElements(resultToJson(asWritten)["case"].dump(), deck.job.jobId, &criterion);
  if (!elements.ok()) return elements.error();
  // The fit's samples go back into the history's form, with the profile as its name again, because
  // measuredCuts takes that form. The last three text fields are left empty.
  std::vector<HistorySample> samples;
  for (const Sample& s : deck.samples)
    samples.push_back(
        {s.line, s.position, s.element, profileKindName(s.where), s.value, "", "", ""});
  return measuredCuts(criterion, *elements, samples);
}

// The sign is predicted minus measured: a cut predicted at 3.40 and measured at 3.10 gives +0.30.
// A cut that was not measured leaves its error empty. Whether an error is set depends on the
// measurement alone, so the deck, joint and left-out errors of one transition are set or empty
// together.
LeftOut::CutErrors errorsOf(const SelectedCuts& predicted, const LeftOut& l) {
  LeftOut::CutErrors e;
  if (l.measuredOld.position) e.dold = predicted.dold - *l.measuredOld.position;
  if (l.measuredNew.position) e.dnew = predicted.dnew - *l.measuredNew.position;
  return e;
}

std::string metresText(const std::optional<double>& d) { return d ? fixedText(*d, 2) : "-"; }

// The three answers of a transition left out, each with what it ran with.
std::array<std::pair<const char*, const SelectedCuts*>, 3> answersOf(const LeftOut& l) {
  // The pointers refer into l, so l must outlive the array; do not pass a temporary whose answers
  // are used later. The order here decides which answer unscoredReason names first.
  return {{{"the deck as written", &l.cutsDeck},
           {"the joint fit", &l.cutsJoint},
           {"the values fitted without it", &l.cutsLeftOut}}};
}

// Why the samples measure neither cut, each (null where measured), or null
// when they measure both.
json whyJson(const LeftOut& l) {
  if (l.measuredOld.position && l.measuredNew.position) return json();
  const auto why = [](const MeasuredCut& m) { return m.position ? json() : json(m.why); };
  return json{{"dold", why(l.measuredOld)}, {"dnew", why(l.measuredNew)}};
}

// The one-deck report's sections from its first heading to (not including)
// the heading `until`, or to its end.
std::string sections(const std::string& report, const std::string& from, const std::string& until) {
  // A missing first heading gives an empty string, so a section the report does not have is simply
  // not printed. The end heading is searched from the first one on, and when it is missing the
  // text runs to the report's end.
  const std::size_t a = report.find(from);
  const std::size_t b = until.empty() ? std::string::npos : report.find(until, a);
  return a == std::string::npos ? std::string()
                                : report.substr(a, b == std::string::npos ? b : b - a);
}

}  // namespace

// Gives the text of a model-section file with the fitted values in it. The recorded model file is
// changed when the run had one; otherwise the section is cut out of the changed deck. A change
// that lies outside the section is refused, since the written file would silently lack that fitted
// value.
Result<std::string> modelSectionWith(const HistoryRun& run, const CaseStore& asRead,
                                     const std::vector<DeckLineChange>& changes) {
  // The deck line that names the data file is the landmark: the model section begins two lines
  // below it.
  int nameLine = 0;
  for (const CaseStore::ReadPlace& p : asRead.readPlaces)
    if (p.name == "dataFileName") nameLine = p.line;
  const bool inDeck = run.modelName.empty();
  for (const DeckLineChange& c : changes) {
    if (c.file == run.deckName && (!inDeck || c.line <= nameLine + 1))
      return Error::plain(c.parameter + " is read from the deck of " + run.job +
                          " above its model section; a model-section file (-o) cannot carry it");
  }
  if (!inDeck) return changedText(run.modelText, run.modelName, changes);
  const std::string deck = changedText(run.deckText, run.deckName, changes);
  std::size_t at = 0;
  for (int line = 0; line < nameLine + 1 && at != std::string::npos; ++line) {
    at = deck.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos)
    return Error::plain("the deck of " + run.job + " has no model section");
  return deck.substr(at);
}

// For each deck, fits the parameters on all the others and then runs the deck with those values,
// which shows how well they predict a transition they were not fitted to. The case needs two or
// more decks: with one, the copy below would keep that deck and fit the very transition it should
// leave out. A refit or run that fails ends the whole check, while a refit that runs out of runs
// is kept and marked by settled.
Result<std::vector<LeftOut>> leaveOneOut(const CalibrationCase& c, const CalibrationResult& joint) {
  const std::size_t decks = 1 + c.others.size();
  std::vector<LeftOut> out;
  for (std::size_t k = 0; k < decks; ++k) {
    // The copy carries maxRuns along, so each refit may use as many runs as the joint fit, not a
    // share of them.
    CalibrationCase rest = c;
    rest.others.clear();
    bool first = true;
    for (std::size_t d = 0; d < decks; ++d) {
      if (d == k) continue;
      const CalibrationDeck deck = deckOf(c, d);
      // The first deck that stays takes the place of the case's own; the rest follow in others.
      // Leaving out deck 0 therefore makes deck 1 the case's own.
      if (first) {
        rest.job = deck.job;
        rest.samples = deck.samples;
        rest.samplesName = deck.samplesName;
        first = false;
      } else {
        rest.others.push_back(deck);
      }
    }
    // From the joint optimum, within the joint fit's bounds.
    rest.parameters = joint.parameters;
    // The parameters come from the joint result, so marking their bounds as given holds each refit
    // to the same range, and the start is that parameter's joint value.
    for (std::size_t i = 0; i < rest.parameters.size(); ++i) {
      FitParameter& p = rest.parameters[i];
      p.hasBounds = p.hasStart = true;
      p.start = joint.values[i];
    }
    // Turned off for the refits, which already start from the joint optimum.
    rest.coarse = false;
    const CalibrationDeck left = deckOf(c, k);
    const Result<CalibrationResult> fitted = calibrate(rest);
    if (!fitted.ok())
      return Error::plain("the fit without " + left.job.jobId + ": " + fitted.error().message);
    // The refit kept the joint fit's parameters in their order, so its values can be paired with
    // them by index.
    const DeckEdit edit = editWith(joint.parameters, fitted->values);
    const CaseOutcome run = runCalibrationCase(left.job, &edit);
    if (run.status != 0)
      return Error::plain("the deck of " + left.job.jobId +
                          " does not run with the values fitted on the others: " + run.stopMessage);
    // The unedited deck is run as well, because the measured cuts are taken by its own criterion
    // and limits and the residuals below need its heatb.
    const CaseOutcome asWritten = runCalibrationCase(left.job, nullptr);
    if (asWritten.status != 0)
      return Error::plain("the deck of " + left.job.jobId +
                          " as written does not run: " + asWritten.stopMessage);
    const Result<MeasuredCuts> measured = measuredCutsOf(left, *asWritten.result);
    if (!measured.ok()) return measured.error();
    LeftOut l;
    l.job = left.job.jobId;
    l.samples = left.samples.size();
    l.values = fitted->values;
    l.settled = fitted->settled;
    // The before and after figures are taken from the joint fit by index, so the joint result must
    // list its decks in the order deckOf gives.
    l.rmsDeck = joint.decks[k].rmsBefore;
    l.rmsJoint = joint.decks[k].rmsAfter;
    // The concentrations come from the run with the refitted values, but heatb from the run as
    // written, so the fitted values do not change it.
    l.rmsLeftOut = rmsOf(scaledResiduals(left.samples, *run.store, asWritten.store->heatb));
    l.cutsDeck = joint.decks[k].cutsBefore;
    l.cutsJoint = joint.decks[k].cutsAfter;
    l.cutsLeftOut = cutsOf(*run.store);
    l.measuredOld = measured->dold;
    l.measuredNew = measured->dnew;
    // The errors are taken after measuredOld and measuredNew are set, since errorsOf reads them
    // from l.
    l.errorDeck = errorsOf(l.cutsDeck, l);
    l.errorJoint = errorsOf(l.cutsJoint, l);
    l.errorLeftOut = errorsOf(l.cutsLeftOut, l);
    out.push_back(std::move(l));
  }
  return out;
}

// Says why a transition's old or new cut is left out of the mean errors; an empty answer means
// that it counts. All three answers must hold for the cut to count, so the deck, joint and
// left-out means are over the same transitions and can be compared.
std::string unscoredReason(const LeftOut& l, bool oldCut) {
  // Testing the deck's error is enough, as errorsOf sets the three errors together.
  if (!(oldCut ? l.errorDeck.dold : l.errorDeck.dnew)) {
    const std::string& why = (oldCut ? l.measuredOld : l.measuredNew).why;
    return "not measured" + (why.empty() ? std::string() : ": " + why);
  }
  // A cut of an answer that does not hold is no prediction to score.
  for (const auto& [with, cuts] : answersOf(l))
    if (!cuts->holds) return std::string("the answer with ") + with + " does not hold";
  return {};
}

// A limit given by the user is the total and is used as it stands. The default counts per
// transition: a default of 200 would become 600 for three transitions. The product is formed in
// long long and capped at the largest int, so it cannot overflow.
int historyRunBudget(const CalibrateJob& job, std::size_t transitions) {
  if (job.maxRunsGiven) return job.maxRuns;
  const long long budget =
      static_cast<long long>(job.maxRuns) * static_cast<long long>(transitions);
  return static_cast<int>(std::min<long long>(budget, std::numeric_limits<int>::max()));
}

// Means of absolute errors, so that misses to either side do not cancel: +0.50 and -0.30 give
// 0.40. When no transition counts, the means stay 0 and transitions is 0, so a reader must look at
// transitions before taking 0 as a perfect score.
LeftOutCutError meanCutError(const std::vector<LeftOut>& all, bool oldCut) {
  LeftOutCutError e;
  for (const LeftOut& l : all) {
    const auto of = [oldCut](const LeftOut::CutErrors& c) { return oldCut ? c.dold : c.dnew; };
    if (!unscoredReason(l, oldCut).empty()) continue;
    ++e.transitions;
    // Reading the three errors without a test relies on unscoredReason having been empty, which
    // means that they are set.
    e.deck += std::fabs(*of(l.errorDeck));
    e.joint += std::fabs(*of(l.errorJoint));
    e.leftOut += std::fabs(*of(l.errorLeftOut));
  }
  if (e.transitions > 0) {
    e.deck /= e.transitions;
    e.joint /= e.transitions;
    e.leftOut /= e.transitions;
  }
  return e;
}

Status runHistoryCalibration(const CalibrateJob& job, std::ostream& out) {
  const std::string dbName = job.history.string();
  const fs::path dbPath = inFolder(job.base, job.history);
  const fs::path output = inFolder(job.base, job.output);
  // The options are checked before the database is opened and before any fit, so a wrong one fails
  // at once rather than after many runs.
  if (!job.since.empty()) {
    if (const std::string problem = isoTimeProblem(job.since); !problem.empty())
      return Error::plain("--since " + problem);
  }
  if (job.extendDomain)
    return Error::plain(
        "--extend-domain lengthens one deck's evaluated length; it is not taken "
        "with --history");
  if (!job.output.empty()) {
    if (const std::string problem = modelFileProblem(job.output); !problem.empty())
      return Error::plain(problem);
    // Writing the model section here would replace the history that the calibration reads.
    if (sameFile(output, dbPath))
      return Error::plain("-o " + job.output.string() + " is the history; name another file");
  }
  const Result<std::vector<FitParameter>> list = parseFitParameters(job.fit);
  if (!list.ok()) return list.error();
  Result<HistoryDb> opened = HistoryDb::open(dbPath, dbName, false);
  if (!opened.ok()) return opened.error();
  int skipped = 0;
  const Result<std::vector<Transition>> found = transitionsOf(*opened, job, &skipped);
  if (!found.ok()) return found.error();
  const std::vector<Transition>& ts = *found;
  // Leaving one out of a single transition would leave nothing to fit on. The message repeats the
  // filters in force, since they may be why too few remain.
  if (ts.size() < 2)
    return Error::plain(
        dbName + " holds " + std::to_string(ts.size()) + " transition(s) with samples" +
        (job.caster.empty() ? std::string() : " of caster '" + job.caster + "'") +
        (job.since.empty() ? std::string() : " since " + job.since) +
        "; a calibration on a history and its leave-one-out check take two or more");

  CalibrationCase c;
  // The earliest transition becomes the case's own deck. The changed lines and the written model
  // section refer to this deck.
  const CalibrationDeck first = deckFor(ts[0], job.base);
  c.job = first.job;
  c.samples = first.samples;
  c.samplesName = first.samplesName;
  for (std::size_t i = 1; i < ts.size(); ++i) c.others.push_back(deckFor(ts[i], job.base));
  c.parameters = *list;
  // The budget replaces the job's own figure from here on: the reports and the closing status take
  // c.maxRuns, not job.maxRuns.
  c.maxRuns = historyRunBudget(job, ts.size());
  const Result<CalibrationResult> fitted = calibrate(c);
  if (!fitted.ok()) return fitted.error();
  const CalibrationResult& r = *fitted;
  const Result<std::vector<LeftOut>> loo = leaveOneOut(c, r);
  if (!loo.ok()) return loo.error();

  // The lines the fitted values change, where the first deck read them.
  const std::unique_ptr<CaseStore> s0 = readDeckInMemory(c.job);
  // The recorded texts go along under their names, the deck first and the model file when there is
  // one, so that changes are worked out against the text that was fitted.
  std::vector<std::pair<std::string, std::string>> files{{ts[0].run.deckName, ts[0].run.deckText}};
  if (!ts[0].run.modelName.empty()) files.emplace_back(ts[0].run.modelName, ts[0].run.modelText);
  const std::vector<DeckLineChange> changes = deckChanges(r, *s0, files);

  const std::string undetermined = undeterminedValues(r);
  const bool refused = !undetermined.empty() && !job.keepUndetermined;
  const std::string unsettled = unsettledLeftOut(*loo);
  // The file is written when the joint fit and every refit have settled and no undetermined value
  // stands in the way, unless keepUndetermined accepts such values. Otherwise the report still
  // comes out, without a file.
  const bool written = !job.output.empty() && r.settled && unsettled.empty() && !refused;
  // Writing comes before the report, so a failure here returns its error with nothing yet sent to
  // out, and the line saying that the file was written is true when it is printed.
  if (written) {
    const Result<std::string> section = modelSectionWith(ts[0].run, *s0, changes);
    if (!section.ok()) return section.error();
    std::string error;
    if (!writeWholeFile(output, job.output.string(), *section, &error)) return Error::plain(error);
  }
  std::size_t count = 0;
  for (const Transition& t : ts) count += t.samples.size();
  const std::string caster = ts[0].run.caster;
  const std::vector<std::pair<int, int>> levels = levelsOf(ts);
  if (job.json) {
    std::vector<Sample> all;
    for (const Transition& t : ts) all.insert(all.end(), t.samples.begin(), t.samples.end());
    // The one-deck document is built over the samples of all transitions, and what would describe
    // a single deck is then replaced or removed.
    json j = json::parse(reportJson(r, ts[0].run.job, dbName, all, changes));
    // Each transition's own cuts and misfit are in leave_one_out; the
    // one-deck document's sample rows and cuts would be the first's alone.
    j["job"] = nullptr;
    j.erase("residuals");
    j.erase("selected_criterion");
    json transitions = json::array();
    for (const Transition& t : ts) transitions.push_back(t.run.job);
    json levelRows = json::array();
    for (const auto& [resolution, n] : levels)
      levelRows.push_back({{"resolution", resolution}, {"transitions", n}});
    // grid_resolution, the one level of every run, stays when there is one.
    if (levels.size() > 1) j.erase("grid_resolution");
    j["history"] = {{"caster", caster},
                    {"since", job.since.empty() ? json() : json(job.since)},
                    {"transitions", transitions},
                    {"skipped", skipped},
                    {"levels", levelRows}};
    j["history"]["max_runs"] = c.maxRuns;
    json left = json::array();
    for (const LeftOut& l : *loo) {
      left.push_back({{"job", l.job},
                      {"samples", l.samples},
                      {"fitted", l.values},
                      {"settled", l.settled},
                      {"scaled_rms_deck", l.rmsDeck},
                      {"scaled_rms_joint", l.rmsJoint},
                      {"scaled_rms_left_out", l.rmsLeftOut},
                      {"measured",
                       {{"dold", metresJson(l.measuredOld.position)},
                        {"dnew", metresJson(l.measuredNew.position)},
                        {"why", whyJson(l)}}},
                      {"deck", cutsJson(l.cutsDeck, l.errorDeck)},
                      {"joint", cutsJson(l.cutsJoint, l.errorJoint)},
                      {"left_out", cutsJson(l.cutsLeftOut, l.errorLeftOut)}});
    }
    j["leave_one_out"] = left;
    j["leave_one_out_cut_errors"] = {{"dold", meanErrorJson(meanCutError(*loo, true))},
                                     {"dnew", meanErrorJson(meanCutError(*loo, false))}};
    out << j.dump(2) << '\n';
  } else {
    const std::string one = reportText(r, ts[0].run.job, dbName, count, changes);
    out << "Calibration of caster '" << caster << "' on " << ts.size() << " transitions of "
        << dbName << " (" << count << " samples, " << r.runs << " runs)\n";
    if (skipped > 0) out << skipped << " transition(s) without samples skipped.\n";
    out << "Grid levels: " << levelsText(levels)
        << "; each transition runs at the resolution it was recorded at.\n";
    // Whole points, rounded down: 500 runs over 3 transitions allow 166 points. A budget below the
    // number of transitions gives 0.
    const int points = c.maxRuns / static_cast<int>(ts.size());
    out << "Run budget: at most " << c.maxRuns << " runs ("
        << (job.maxRunsGiven ? "--max-runs"
                             : std::to_string(job.maxRuns) + " for each transition, the default")
        << "): each point of the search runs all " << ts.size() << " transitions, so at most "
        << points << (points == 1 ? " point.\n" : " points.\n");
    // Prints the one-deck report's own warning if it has one; without that heading nothing
    // appears.
    out << '\n' << sections(one, "NOT SETTLED", "Fitted parameters:");
    // Ends before the one-deck cuts, which would be the first transition's alone; the
    // leave-one-out lines below give the cuts of each.
    out << sections(one, "Fitted parameters:", "\nCuts of the selected criterion");
    out << "\nLeave-one-out (each transition predicted by the values fitted on the others;\n"
           "misfit: the scaled RMS of its samples; cuts of the selected criterion, m):\n";
    for (const LeftOut& l : *loo) {
      out << "  " << l.job << " (" << l.samples << " samples): misfit deck " << g(l.rmsDeck)
          << ", joint " << g(l.rmsJoint) << ", left out " << g(l.rmsLeftOut) << "; old cut "
          << fixedText(l.cutsDeck.dold, 2) << " / " << fixedText(l.cutsJoint.dold, 2) << " / "
          << fixedText(l.cutsLeftOut.dold, 2) << ", new cut " << fixedText(l.cutsDeck.dnew, 2)
          << " / " << fixedText(l.cutsJoint.dnew, 2) << " / " << fixedText(l.cutsLeftOut.dnew, 2)
          << " (deck / joint / left out)\n    fitted without it:";
      for (std::size_t i = 0; i < r.parameters.size(); ++i)
        out << ' ' << r.parameters[i].name << ' ' << g(l.values[i]);
      out << (l.settled ? "" : " (NOT SETTLED)") << '\n';
      out << "    measured cuts: old " << metresText(l.measuredOld.position) << ", new "
          << metresText(l.measuredNew.position);
      // Member pointers let one loop print the old and new cut from each of the three error sets.
      const std::pair<const char*, std::optional<double> LeftOut::CutErrors::*> cuts[] = {
          {"old", &LeftOut::CutErrors::dold}, {"new", &LeftOut::CutErrors::dnew}};
      // The first error printed brings the heading and later ones a comma, so a transition with
      // neither cut measured shows no heading.
      const char* lead = "; errors (predicted - measured):";
      for (const auto& [name, cut] : cuts) {
        if (!(l.errorDeck.*cut)) continue;
        out << lead << ' ' << name << ' ' << fixedText(*(l.errorDeck.*cut), 2) << " / "
            << fixedText(*(l.errorJoint.*cut), 2) << " / " << fixedText(*(l.errorLeftOut.*cut), 2);
        lead = ",";
      }
      out << '\n';
      for (const MeasuredCut* m : {&l.measuredOld, &l.measuredNew})
        if (!m->position)
          out << "    the " << (m == &l.measuredOld ? "old" : "new")
              << " cut is not measured: " << m->why << '\n';
      for (const auto& [with, cuts] : answersOf(l))
        for (const std::string& why : cuts->reasons)
          out << "    the answer with " << with << " does not hold: " << why << '\n';
    }
    if (!unsettled.empty())
      out << "\nNOT SETTLED: the fit without " << unsettled
          << " ran out of runs before it settled; its values and cuts above are the best it\n"
             "found, not an optimum. Give a larger --max-runs.\n";
    out << "\nCut errors left out (mean absolute, predicted - measured, m; deck / joint / left "
           "out):\n";
    for (const bool oldCut : {true, false}) {
      const LeftOutCutError e = meanCutError(*loo, oldCut);
      out << "  " << (oldCut ? "old" : "new") << " cut over " << e.transitions
          << " transition(s): ";
      // With no transition counted the means are just their starting 0, so each transition's
      // reason is printed instead.
      if (e.transitions == 0) {
        out << "none measured with answers that hold:";
        const char* lead = " ";
        for (const LeftOut& l : *loo) {
          out << lead << l.job << ' ' << unscoredReason(l, oldCut);
          lead = "; ";
        }
        out << '\n';
      } else
        out << fixedText(e.deck, 2) << " / " << fixedText(e.joint, 2) << " / "
            << fixedText(e.leftOut, 2) << '\n';
    }
    out << '\n' << sections(one, "Deck lines to change:", "");
    if (written) {
      out << "Written: " << output.string();
      // Names the grid levels behind the written values: all of them when the transitions differ,
      // or the single one when it is above 1. A single level of 1 is not mentioned.
      if (levels.size() > 1)
        out << ", its values fitted at the levels " << levelsText(levels);
      else if (levels[0].first > 1)
        out << ", its values fitted " << levelText(levels[0].first);
      out << '\n';
    }
  }
  // The status comes after the report, so a fit that did not settle still shows its figures before
  // the error is returned.
  return historyCalibrationEnd(r, job, c.maxRuns, undetermined, *loo);
}

// An empty answer means that all refits settled, which runHistoryCalibration uses as a condition
// for writing the file.
std::string unsettledLeftOut(const std::vector<LeftOut>& all) {
  std::string jobs;
  for (const LeftOut& l : all)
    if (!l.settled) jobs += (jobs.empty() ? "" : ", ") + l.job;
  return jobs;
}

// An error of the joint fit takes precedence; an unsettled refit is reported when the joint fit
// itself ended well.
Status historyCalibrationEnd(const CalibrationResult& r, const CalibrateJob& job, int maxRuns,
                             const std::string& undetermined, const std::vector<LeftOut>& loo) {
  // The copy carries the budget actually used, so that calibrationEnd works with the total and not
  // the default for one transition.
  CalibrateJob budgeted = job;
  budgeted.maxRuns = maxRuns;
  const Status end = calibrationEnd(r, budgeted, undetermined);
  const std::string unsettled = unsettledLeftOut(loo);
  if (!end.ok() || unsettled.empty()) return end;
  // Saying that the file was not written is true here, because an unsettled refit keeps
  // runHistoryCalibration from writing it.
  return Error::plain(
      "the fit without " + unsettled + " reached its limit of " + std::to_string(maxRuns) +
      " runs (--max-runs) before it settled; give a larger --max-runs" +
      (job.output.empty() ? std::string() : " (" + job.output.string() + " was not written)"));
}

}  // namespace korva
