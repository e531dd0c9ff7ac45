/*
 * Runs a calibration from the command line and declares its options. runCalibrate resolves the
 * job, reads the deck and samples, parses what to fit, and hands all of it to calibrate; any
 * refusal up to there ends with one message and status 1. It then runs the unchanged deck once
 * more to learn which files its values were read from, and derives the line changes from that. The
 * report is printed first, followed by the HTML page and, with -o, the changed deck.
 */
#include "calibrate/calibrate_command.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <ostream>
#include <sstream>

#include "calibrate/calibration.h"
#include "calibrate/calibration_report.h"

namespace korva {

namespace {

namespace fs = std::filesystem;

// Files the command reads are bounded: a samples file or a deck is text of a
// few kilobytes, never a device or a folder.
constexpr std::uintmax_t kMaxInputBytes = 16u << 20;

// Returns false with `error` set and leaves `text` untouched unless the whole file was taken. The
// type and size are checked before opening, so a device or a folder is never read.
bool readWhole(const fs::path& path, std::string& text, std::string& error) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) {
    error = path.string() + ": no such file";
    return false;
  }
  if (!fs::is_regular_file(st)) {
    error = path.string() + ": not a regular file";
    return false;
  }
  // When the size cannot be determined, file_size returns the largest uintmax_t, so such a file is
  // refused here too.
  if (fs::file_size(path, ec) > kMaxInputBytes) {
    error = path.string() + ": larger than the 16 MiB an input may hold";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in.good() && !in.eof()) {
    error = path.string() + ": cannot be read";
    return false;
  }
  text = s.str();
  return true;
}

// Writes the text under a temporary name in the same folder and renames it
// over the target once it is complete.
bool writeWhole(const fs::path& path, const std::string& text, std::string& error) {
  fs::path tmp = path;
  tmp += ".part";
  {
    // The inner block closes the stream before the rename. The flush pushes buffered text out
    // first, so that a full disk shows in the stream's state while the target is still unchanged.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      error = path.string() + ": cannot be written";
      std::error_code ec;
      fs::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    // The message is taken before the remove, which overwrites ec.
    error = path.string() + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// An absolute name replaces the folder, as path's operator/ does, so absolute paths work together
// with -C.
fs::path inFolder(const fs::path& folder, const fs::path& name) {
  return folder.empty() ? name : folder / name;
}

}  // namespace

int runCalibrate(const CalibrateOptions& o, std::ostream& out, std::ostream& err) {
  auto refuse = [&](const std::string& message) {
    err << "korva calibrate: " << message << "\n";
    return 1;
  };
  // The job: a four-character identifier (JOB.inp in the folder) or the path
  // of a .inp file whose stem is the identifier.
  const fs::path arg(o.job);
  std::string id = o.job;
  fs::path folder = o.folder;
  // With -C work, "runs/ab12.inp" gives the identifier ab12 and the folder work/runs, while plain
  // "ab12" keeps work.
  if (arg.extension() == ".inp" || o.job.find('/') != std::string::npos) {
    id = arg.stem().string();
    folder = inFolder(o.folder, arg.parent_path());
  }
  // The identifier becomes part of the file names read and written below, so separators and a
  // leading dot or dash are refused.
  if (id.size() != 4 || id.find_first_of("/\\") != std::string::npos || id.front() == '.' ||
      id.front() == '-')
    return refuse("'" + o.job + "': a job is a four-character identifier or the path of its .inp");

  const std::string deckName = id + ".inp";
  std::string deckText, samplesText, error;
  if (!readWhole(inFolder(folder, deckName), deckText, error)) return refuse(error);
  // Samples are looked up from the -C folder, not from the folder the job's path leads to; the -o
  // file follows the same rule.
  if (!readWhole(inFolder(o.folder, o.samples), samplesText, error)) return refuse(error);

  const FitParameterList list = parseFitParameters(o.fit);
  if (!list.ok()) return refuse(list.error);
  const std::string samplesName = o.samples.filename().string();
  const SampleSet set = readSamples(samplesText, samplesName);
  if (!set.ok()) return refuse(set.error);

  CalibrationCase c;
  c.job.jobId = id;
  c.job.inputs[deckName] = deckText;
  c.job.folder = folder;
  c.parameters = list.parameters;
  c.samples = set.samples;
  c.samplesName = samplesName;
  c.maxRuns = o.maxRuns;
  const CalibrationResult r = calibrate(c);
  if (!r.ok()) return refuse(r.error);

  // The deck as written once more, for where its values stand and its case.
  const MemoryRun asWritten = runInMemory(c.job);
  const CaseStore& s0 = *asWritten.store;
  std::vector<std::pair<std::string, std::string>> files{{deckName, deckText}};
  for (const CaseStore::ReadPlace& p : s0.readPlaces) {
    bool known = false;
    // Many values can be read from one file; its text is loaded once, and the deck is already in
    // the list.
    for (const auto& f : files) known = known || f.first == p.file;
    if (known) continue;
    std::string text;
    // A file that cannot be read is left out of the list and does not end the command.
    if (readWhole(inFolder(folder, p.file), text, error)) files.emplace_back(p.file, text);
  }
  const std::vector<DeckLineChange> changes = deckChanges(r, s0, files);

  if (o.json) {
    out << reportJson(r, id, samplesName, set.samples, changes);
  } else {
    out << reportText(r, id, samplesName, set.samples.size(), changes);
  }
  if (!writeWhole(inFolder(folder, id + "-calibration.html"), reportPage(r, id, set.samples, s0), error))
    return refuse(error);
  if (!o.output.empty()) {
    // Only the deck's text goes to the -o file. Changes that fall in another file are listed on
    // the error stream for the user to make, and the status stays 0.
    if (!writeWhole(inFolder(o.folder, o.output), changedText(deckText, deckName, changes), error))
      return refuse(error);
    for (const DeckLineChange& ch : changes)
      if (ch.file != deckName)
        err << "korva calibrate: " << ch.file << " line " << ch.line << " (" << ch.parameter
            << ") lies in the model-section file, which -o does not write: change it by hand\n";
  }
  // A report that could not be fully written to `out` turns the status into 1.
  return out ? 0 : 1;
}

// Only declares the subcommand; nothing runs here. The options are bound to `o` by reference, so
// it must outlive the parsing, and the returned pointer stays owned by `app`.
CLI::App* addCalibrateCommand(CLI::App& app, CalibrateOptions& o) {
  CLI::App* cmd = app.add_subcommand(
      "calibrate",
      "Fit model parameters of a past transition's deck to compositions sampled along its product");
  cmd->add_option("JOB", o.job, "The four-character job identifier, or the path of its .inp")->required();
  cmd->add_option("SAMPLES", o.samples,
                  "CSV with a header and columns position_m, element, where (avg16, avgcs, centreline, "
                  "surface), value")
      ->required();
  cmd->add_option("--fit", o.fit,
                  "Parameters to fit, comma-separated: NAME, NAME=LOW:HIGH or NAME=LOW:HIGH@START (names as "
                  "for korva sweep; default bounds: scales 0.5 to 2, baseDispersion a tenth to ten times the "
                  "deck's value, others half to twice it)")
      ->required();
  cmd->add_option("-C", o.folder, "Work in this folder");
  cmd->add_option("-o", o.output, "Write the calibrated deck to this file");
  cmd->add_flag("--json", o.json, "Print the report as JSON");
  // Zero and negative limits are refused while parsing, before runCalibrate sees them.
  cmd->add_option("--max-runs", o.maxRuns, "Most runs of the deck the fit may make")->check(CLI::PositiveNumber);
  cmd->footer(
      "Writes JOB-calibration.html beside the deck. Exit status: 0 fitted, 1 input refused or fit failed, "
      "2 usage error.");
  return cmd;
}

}  // namespace korva
