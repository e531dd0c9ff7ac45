#include "fit/fit_job.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>

#include "fit/classic_estimates.h"
#include "fit/deck_tundish.h"
#include "fit/fit_page.h"
#include "fit/fit_report.h"
#include "fit/fraction_fit.h"
#include "fit/tracer_curve.h"
#include "result/run_date.h"
#include "store/case_store.h"
#include "store/file_names.h"
#include "store/input_files.h"
#include "store/result_set.h"
#include "store/whole_file.h"
#include "textio/number_text.h"
#include "version/version.h"

namespace korva {

namespace fs = std::filesystem;

namespace {

// -o never names an input (the deck, its model-section file, the curve) nor
// the page the fit draws.
Status mayWriteCopy(const FitJob& job, const FitOutcome& outcome) {
  const fs::path output = inFolder(job.folder, job.output);
  const std::string named = "-o " + job.output.string();
  if (outcome.deck &&
      (sameFile(output, outcome.deck->deck) || sameFile(output, outcome.deck->modelSection))) {
    return Error::plain(named + " is the deck or its model-section file; the deck is never edited");
  }
  if (sameFile(output, inFolder(job.folder, job.curve))) {
    return Error::plain(named + " is the curve being fitted; an input is never replaced");
  }
  if (fs::absolute(output).lexically_normal() ==
      fs::absolute(fitPagePath(inFolder(job.folder, job.curve))).lexically_normal()) {
    return Error::plain(named + " is the fit's page; name another file");
  }
  // A deck whose model section follows in it is copied whole: the copy is a
  // deck, and must be one a run takes. A model-section file keeps its name.
  if (outcome.deck && outcome.deck->modelSection == outcome.deck->deck) {
    const std::string problem =
        deckOutputProblem(job.output.string(), outcome.deck->deck.stem().string(), 'f');
    if (!problem.empty()) return Error::plain(problem);
  }
  return Status::fine();
}

}  // namespace

Status runFitJob(const FitJob& job, std::ostream& out) {
  // The deck copy and the page are one set, replaced together under the
  // lock of the deck (or, without one, of the curve).
  const fs::path curvePath = inFolder(job.folder, job.curve);
  const fs::path page = fitPagePath(curvePath);
  std::vector<fs::path> files;
  if (!job.output.empty()) files.push_back(inFolder(job.folder, job.output));
  files.push_back(page);
  const fs::path locked = job.deck.empty() ? curvePath : job.deck;
  JobLock lock;
  std::vector<std::string> notes;
  std::string error;
  const bool held = lockJobForResults(locked, locked.string(), files, false, &lock, &notes, &error);
  if (job.notes) {
    for (const std::string& note : notes) *job.notes << "korva fit: " << note << '\n';
  }
  if (!held) return Error::plain(error);

  FitOutcome outcome;
  outcome.curveName = job.curve.string();
  FitSetup setup;
  double volume = job.volume.value_or(0), flow = job.flow.value_or(0);
  if (!job.deck.empty()) {
    const Result<DeckTundish> deck = readDeckTundish(job.deck);
    if (!deck.ok()) return deck.error();
    outcome.deck = *deck;
    setup = setupFromDeck(*deck);
    if (!job.volume) volume = deck->volume;
    if (!job.flow) flow = deck->flow;
  }
  if (!job.output.empty()) {
    if (const Status may = mayWriteCopy(job, outcome); !may.ok()) return may;
  }

  // Every output's temporary before the fit starts: a folder that cannot be
  // written is found now.
  ResultSet set;
  if (!job.output.empty() && !set.add(files.front(), job.output.string(), &error)) {
    return Error::plain(error);
  }
  if (!set.add(page, page.string(), &error)) return Error::plain(error);

  std::string curveText, why;
  if (!readWholeFile(curvePath, job.curve.string(), &curveText, &why)) return Error::plain(why);
  std::istringstream in(curveText);
  const Result<TracerCurve> curve = readTracerCurve(in, job.curve.string());
  if (!curve.ok()) return curve.error();
  const Result<NormalisedCurve> normal =
      normaliseCurve(*curve, job.pulse ? TestKind::Pulse : TestKind::Step, volume, flow);
  if (!normal.ok()) return normal.error();
  outcome.curve = *normal;
  outcome.classic = classicEstimates(*normal);
  setup.resolution = std::max(job.resolution, 1);
  Result<FittedFractions> fit = fitFractions(*normal, outcome.classic, setup);
  if (!fit.ok()) return fit.error();
  // Converged: the fit at doubling levels of the steady outlet until its
  // fractions move by less than kConvergedFractionChange; the finer is used.
  for (bool settled = job.resolution != 0; !settled;) {
    if (setup.resolution * 2 > kMaxResolution) {
      if (job.notes) {
        *job.notes << "korva fit: resolution " << setup.resolution
                   << " not converged: the fractions still move at the finest level\n";
      }
      break;
    }
    setup.resolution *= 2;
    Result<FittedFractions> finer = fitFractions(*normal, outcome.classic, setup);
    if (!finer.ok()) return finer.error();
    const double change = std::max({std::fabs(finer->p - fit->p), std::fabs(finer->m1 - fit->m1),
                                    std::fabs(finer->m2 - fit->m2)});
    settled = change < kConvergedFractionChange;
    fit = std::move(finer);
    if (settled && job.notes) {
      *job.notes << "korva fit: resolution " << setup.resolution
                 << " converged: the last doubling moved the fractions by at most "
                 << fixedText(change, 4) << '\n';
    }
  }
  outcome.fit = *fit;
  outcome.resolution = setup.resolution;
  outcome.runDate = currentRunDate();

  if (!job.output.empty()) {
    const Result<std::string> copy = withFittedRow(*outcome.deck, rowText(outcome.fit.row));
    if (!copy.ok()) return copy.error();
    if (!set.write(0, *copy, &error)) return Error::plain(error);
    outcome.modelSectionCopy = files.front().string();
  }

  // The page, beside the curve and named after it; the copy is put in place
  // first, the page last.
  if (!set.write(files.size() - 1, renderFitPage(outcome, std::string(programVersion())), &error) ||
      !set.commit(&error)) {
    return Error::plain(error);
  }
  outcome.page = page.string();

  if (job.json) {
    out << fitJson(outcome).dump(2) << '\n';
  } else {
    writeFitReport(outcome, out);
  }
  return Status::fine();
}

}  // namespace korva
