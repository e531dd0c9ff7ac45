#include "calibrate/calibrate_job.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "calibrate/calibration.h"
#include "calibrate/calibration_report.h"
#include "run/converged_resolution.h"
#include "run/extend_domain.h"
#include "store/file_names.h"
#include "store/input_files.h"
#include "store/job_files.h"
#include "store/result_set.h"
#include "store/whole_file.h"

namespace korva {

namespace fs = std::filesystem;

namespace {

// -o never replaces an input (the deck, its model-section file, the
// samples) nor the page the calibration draws.
Status mayWriteDeck(const CalibrateJob& job, const CaseInput& deck) {
  std::vector<fs::path> inputs{inFolder(job.folder, job.jobId + ".inp"),
                               inFolder(job.base, job.samples)};
  if (const std::unique_ptr<CaseStore> read = readDeckInMemory(deck)) {
    const std::string name = modelSectionFile(*read);
    if (!name.empty()) inputs.push_back(inFolder(job.folder, name));
  }
  const fs::path output = inFolder(job.base, job.output);
  const fs::path page = inFolder(job.folder, job.jobId + "-calibration.html");
  if (fs::absolute(output).lexically_normal() == fs::absolute(page).lexically_normal()) {
    return Error::plain("-o " + job.output.string() +
                        " is the calibration's page; name another file");
  }
  for (const fs::path& in : inputs) {
    if (sameFile(output, in)) {
      return Error::plain("-o " + job.output.string() + " is an input of the calibration (" +
                          in.filename().string() + "); an input is never replaced");
    }
  }
  // The calibrated deck holds its model section itself: a deck a run takes.
  const std::string problem = deckOutputProblem(job.output.string(), job.jobId, 'c');
  if (!problem.empty()) return Error::plain(problem);
  return Status::fine();
}

// A note of the calibration on standard error.
void note(const CalibrateJob& job, const std::string& text) {
  if (job.notes) *job.notes << "korva calibrate: " << text << '\n';
}

// The converged level of the calibration's deck with these values of its
// parameters (none: the deck as written, with the starts --fit gives), on
// the evaluated length --extend-domain finds for them.
ConvergedResolution levelAt(const CalibrationCase& c, const std::vector<double>& values,
                            const DomainExtension& domain) {
  std::vector<FitParameter> parameters;
  std::vector<double> at = values;
  for (std::size_t i = 0; i < c.parameters.size(); ++i) {
    if (!values.empty() || c.parameters[i].hasStart) parameters.push_back(c.parameters[i]);
    if (values.empty() && c.parameters[i].hasStart) at.push_back(c.parameters[i].start);
  }
  DeckEdit edit = editOn(parameters, at, domain);
  CaseInput input = c.job;
  input.edit = &edit;
  DomainExtension extension;
  if (c.extendDomain && !domain.extended) extension = extendDomain(input);
  if (extension.extended) {
    edit.domainLeadLength = extension.leadLength;
    edit.domainLength = extension.length;
  }
  return findConvergedResolution(input);
}

}  // namespace

Status runCalibrateJob(const CalibrateJob& job, std::ostream& out) {
  const std::string& id = job.jobId;
  const fs::path& folder = job.folder;
  const std::string deckName = id + ".inp";
  const std::string pageName = id + "-calibration.html";
  const fs::path output = inFolder(job.base, job.output);
  // The calibrated deck and the page are one set, replaced together under
  // the job lock.
  std::vector<fs::path> outputs;
  if (!job.output.empty()) outputs.push_back(output);
  outputs.push_back(inFolder(folder, pageName));
  const fs::path deckPath = inFolder(folder, deckName);
  JobLock lock;
  std::vector<std::string> notes;
  std::string deckText, samplesText, error;
  const bool held = lockJobForResults(deckPath, deckName, outputs, false, &lock, &notes, &error);
  if (job.notes) {
    for (const std::string& note : notes) *job.notes << "korva calibrate: " << note << '\n';
  }
  if (!held) return Error::plain(error);
  if (!(lock.held() ? readLockedText(lock, &deckText, &error)
                    : readWholeFile(deckPath, deckName, &deckText, &error))) {
    return Error::plain(error);
  }
  if (!readWholeFile(inFolder(job.base, job.samples), job.samples.string(), &samplesText, &error)) {
    return Error::plain(error);
  }

  const Result<std::vector<FitParameter>> list = parseFitParameters(job.fit);
  if (!list.ok()) return list.error();
  const std::string samplesName = job.samples.filename().string();
  const Result<std::vector<Sample>> set = readSamples(samplesText, samplesName);
  if (!set.ok()) return set.error();

  CalibrationCase c;
  c.job.jobId = id;
  c.job.deckText = deckText;
  c.job.folder = folder;
  c.parameters = *list;
  c.samples = *set;
  c.samplesName = samplesName;
  c.maxRuns = job.maxRuns;
  c.extendDomain = job.extendDomain;
  if (!job.output.empty()) {
    if (const Status may = mayWriteDeck(job, c.job); !may.ok()) return may;
  }
  // Every output's temporary before the fit starts: a folder that cannot be
  // written is found now.
  ResultSet results;
  if (!job.output.empty() && !results.add(output, job.output.string(), &error)) {
    return Error::plain(error);
  }
  if (!results.add(outputs.back(), pageName, &error)) return Error::plain(error);
  c.job.resolution = std::max(job.resolution, 1);
  if (job.resolution == 0) {
    const ConvergedResolution found = levelAt(c, {}, {});
    c.job.resolution = found.resolution;
    note(job, "at the start values: " + convergenceText(found));
  }
  Result<CalibrationResult> fitted = calibrate(c);
  if (!fitted.ok()) return fitted.error();
  if (job.resolution == 0) {
    // The level found again at the fitted values: when they need a finer
    // one, the fit is made once more there, from them.
    const ConvergedResolution found = levelAt(c, fitted->values, fitted->domain);
    const bool finer = found.resolution > c.job.resolution;
    note(job, "at the fitted values: " + convergenceText(found) +
                  (finer ? "; fitted again at resolution " + std::to_string(found.resolution)
                         : std::string()));
    if (finer) {
      c.job.resolution = found.resolution;
      c.parameters = fitted->parameters;
      for (std::size_t i = 0; i < c.parameters.size(); ++i) {
        c.parameters[i].hasStart = true;
        c.parameters[i].start = fitted->values[i];
      }
      fitted = calibrate(c);
      if (!fitted.ok()) return fitted.error();
    }
  }
  const CalibrationResult& r = *fitted;

  // The deck as written once more, for where its values stand and its case.
  const CaseOutcome asWritten = runCalibrationCase(c.job, nullptr);
  const CaseStore& s0 = *asWritten.store;
  std::vector<std::pair<std::string, std::string>> files{{deckName, deckText}};
  for (const CaseStore::ReadPlace& p : s0.readPlaces) {
    bool known = false;
    for (const auto& f : files) known = known || f.first == p.file;
    if (known) continue;
    std::string text;
    if (readWholeFile(inFolder(folder, p.file), p.file, &text, &error))
      files.emplace_back(p.file, text);
  }
  const std::vector<DeckLineChange> changes = deckChanges(r, s0, files);

  // The files first, then the report: a page or a deck that cannot be
  // written is an error that no report of success precedes. The deck is put
  // in place first, the page last; a fit that did not settle writes no deck.
  const std::size_t pageAt = outputs.size() - 1;
  const std::string undetermined = undeterminedValues(r);
  const bool refused = !undetermined.empty() && !job.keepUndetermined;
  const bool deckWritten = r.settled && !refused;
  if (!job.output.empty()) {
    if (!deckWritten) {
      results.leaveOut(0);
    } else if (!results.write(0, calibratedDeck(deckName, s0, files, changes), &error)) {
      return Error::plain(error);
    }
  }
  if (!results.write(pageAt, reportPage(r, id, *set, s0), &error) || !results.commit(&error)) {
    return Error::plain(error);
  }
  if (job.json) {
    out << reportJson(r, id, samplesName, *set, changes);
  } else {
    out << reportText(r, id, samplesName, set->size(), changes);
    out << "\nPage: " << inFolder(folder, pageName).string() << '\n';
    if (!job.output.empty() && deckWritten) {
      out << "Written: " << output.string();
      if (r.resolution > 1) out << ", its values fitted " << levelText(r.resolution);
      out << '\n';
    }
  }
  return calibrationEnd(r, job, undetermined);
}

std::string undeterminedValues(const CalibrationResult& r) {
  std::string undetermined;
  for (std::size_t i = 0; i < r.notDetermined.size(); ++i) {
    if (r.notDetermined[i].empty()) continue;
    undetermined += (undetermined.empty() ? "" : "; ") + r.parameters[i].name +
                    " is not determined by these samples (" + r.notDetermined[i] + ")";
  }
  return undetermined;
}

Status calibrationEnd(const CalibrationResult& r, const CalibrateJob& job,
                      const std::string& undetermined) {
  const bool refused = !undetermined.empty() && !job.keepUndetermined;
  if (!r.settled) {
    return Error::plain(
        "the fit reached its limit of " + std::to_string(job.maxRuns) +
        " runs (--max-runs) before it settled; give a larger --max-runs" +
        (job.output.empty() ? std::string() : " (" + job.output.string() + " was not written)"));
  }
  if (refused) {
    return Error::plain(undetermined + "; " +
                        (job.output.empty()
                             ? std::string("--keep-undetermined accepts the fitted values")
                             : job.output.string() +
                                   " was not written (--keep-undetermined writes it "
                                   "with the fitted values)"));
  }
  return Status::fine();
}

}  // namespace korva
