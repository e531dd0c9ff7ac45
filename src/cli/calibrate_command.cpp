#include "cli/calibrate_command.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>
#include <vector>

#include "calibrate/calibration.h"
#include "calibrate/calibration_report.h"
#include "cli/exit_status.h"
#include "cli/job_argument.h"
#include "cli/number_option.h"
#include "store/whole_file.h"

namespace korva {

namespace {

namespace fs = std::filesystem;

fs::path inFolder(const fs::path& folder, const fs::path& name) {
  return folder.empty() ? name : folder / name;
}

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

}  // namespace

int runCalibrate(const CalibrateOptions& o, std::ostream& out, std::ostream& err) {
  auto refuse = [&](const std::string& message) {
    err << "korva calibrate: " << message << "\n";
    return kExitStopped;
  };
  std::string error;
  const std::optional<JobLocation> job = locateJob(o.job, o.folder, &error);
  if (!job) {
    err << "korva calibrate: " << error << "\n";
    return kExitUsage;  // a malformed JOB argument, as for the other commands
  }
  const std::string& id = job->jobId;
  const fs::path& folder = job->folder;
  const std::string deckName = id + ".inp";
  std::string deckText, samplesText;
  if (!readWholeFile(jobFile(*job, ".inp"), deckName, &deckText, &error)) return refuse(error);
  if (!readWholeFile(inFolder(o.folder, o.samples), o.samples.string(), &samplesText, &error))
    return refuse(error);

  const Result<std::vector<FitParameter>> list = parseFitParameters(o.fit);
  if (!list.ok()) return refuse(list.error().text());
  const std::string samplesName = o.samples.filename().string();
  const Result<std::vector<Sample>> set = readSamples(samplesText, samplesName);
  if (!set.ok()) return refuse(set.error().text());

  CalibrationCase c;
  c.job.jobId = id;
  c.job.deckText = deckText;
  c.job.folder = folder;
  c.parameters = *list;
  c.samples = *set;
  c.samplesName = samplesName;
  c.maxRuns = o.maxRuns;
  if (!o.output.empty()) {
    // -o never replaces an input: the deck, its model-section file, the samples.
    std::vector<fs::path> inputs{jobFile(*job, ".inp"), inFolder(o.folder, o.samples)};
    if (const std::unique_ptr<CaseStore> read = readDeckInMemory(c.job)) {
      std::string name(read->dataFileName.view());
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (name != "no" && !name.empty()) inputs.push_back(inFolder(folder, name));
    }
    const fs::path page = inFolder(folder, id + "-calibration.html");
    if (fs::absolute(inFolder(o.folder, o.output)).lexically_normal() ==
        fs::absolute(page).lexically_normal()) {
      return refuse("-o " + o.output.string() + " is the calibration's page; name another file");
    }
    for (const fs::path& in : inputs) {
      if (sameFile(inFolder(o.folder, o.output), in)) {
        return refuse("-o " + o.output.string() + " is an input of the calibration (" +
                      in.filename().string() + "); an input is never replaced");
      }
    }
  }
  const CalibrationResult r = calibrate(c);
  if (!r.ok()) return refuse(r.error);

  // The deck as written once more, for where its values stand and its case.
  const CaseOutcome asWritten = runCalibrationCase(c.job, nullptr);
  const CaseStore& s0 = *asWritten.store;
  std::vector<std::pair<std::string, std::string>> files{{deckName, deckText}};
  for (const CaseStore::ReadPlace& p : s0.readPlaces) {
    bool known = false;
    for (const auto& f : files) known = known || f.first == p.file;
    if (known) continue;
    std::string text;
    if (readWholeFile(inFolder(folder, p.file), p.file, &text, &error)) files.emplace_back(p.file, text);
  }
  const std::vector<DeckLineChange> changes = deckChanges(r, s0, files);

  // The files first, then the report: a page or a deck that cannot be
  // written is an error that no report of success precedes.
  const std::string pageName = id + "-calibration.html";
  if (!writeWholeFile(inFolder(folder, pageName), pageName, reportPage(r, id, *set, s0), &error))
    return refuse(error);
  if (!o.output.empty() && r.settled) {
    if (!writeWholeFile(inFolder(o.folder, o.output), o.output.string(),
                        calibratedDeck(deckName, s0, files, changes), &error))
      return refuse(error);
  }
  if (o.json) {
    out << reportJson(r, id, samplesName, *set, changes);
  } else {
    out << reportText(r, id, samplesName, set->size(), changes);
    out << "\nPage: " << inFolder(folder, pageName).string() << '\n';
    if (!o.output.empty() && r.settled) out << "Written: " << inFolder(o.folder, o.output).string() << '\n';
  }
  if (!r.settled) {
    return refuse("the fit reached its limit of " + std::to_string(o.maxRuns) +
                  " runs (--max-runs) before it settled; give a larger --max-runs" +
                  (o.output.empty() ? std::string() : " (" + o.output.string() + " was not written)"));
  }
  return out ? kExitComplete : kExitStopped;
}

CLI::App* addCalibrateCommand(CLI::App& app, CalibrateOptions& o) {
  CLI::App* cmd = app.add_subcommand(
      "calibrate",
      "Fit model parameters of a past transition's deck to compositions sampled along its product");
  cmd->add_option("JOB", o.job, "The four-character job identifier, or the path of its .inp")
      ->required();
  cmd->add_option("SAMPLES", o.samples,
                  "CSV with a header and columns position_m, element, where (avg16, avgcs, "
                  "centreline, surface), value")
      ->required();
  cmd->add_option("--fit", o.fit,
                  "Parameters to fit, comma-separated: NAME, NAME=LOW:HIGH or NAME=LOW:HIGH@START "
                  "(names as for korva sweep; default bounds: scales 0.5 to 2, baseDispersion a "
                  "tenth to ten times the deck's value, others half to twice it)")
      ->type_name("NAME[,NAME...]")
      ->required();
  cmd->add_option("-C", o.folder, "Work in folder DIR: JOB and SAMPLES are taken from there")
      ->type_name("DIR");
  cmd->add_option("-o", o.output,
                  "Write FILE (in DIR with -C): a copy of the deck with the fitted values in place")
      ->type_name("FILE");
  cmd->add_flag("--json", o.json, "Print the report as JSON");
  cmd->add_option("--max-runs", o.maxRuns, "Most runs of the deck the search may make (default 400); the standard errors and the fitted run take a few more")
      ->type_name("N")
      ->check(wholeOption())
      ->check(CLI::Range(1, 1000000));
  cmd->footer(
      "Each run of the deck is a whole run in memory with the parameters written in, as korva\n"
      "sweep runs its variants. Samples are weighed by each element's change from the old to\n"
      "the new heat. Writes JOB-calibration.html beside the deck and, with -o, FILE,\n"
      "replacing earlier ones; -o never names an input (the deck, its model-section\n"
      "file, the samples).\n\n"
      "Exit status:\n"
      "  0  fitted\n"
      "  1  the deck, the samples or a parameter cannot be fitted, or the fit did not settle\n"
      "     within --max-runs (the message says why; the report is still printed)\n"
      "  2  usage error: an unknown option, a missing or malformed argument\n");
  return cmd;
}

}  // namespace korva
