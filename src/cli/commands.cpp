#include "cli/commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/exit_status.h"
#include "cli/number_option.h"
#include "report/redraw.h"
#include "result/verdict.h"
#include "run/case_in_memory.h"
#include "run/converged_resolution.h"
#include "run/extend_domain.h"
#include "run/run_sequence.h"
#include "store/case_store.h"
#include "store/input_files.h"
#include "store/job_files.h"
#include "store/result_set.h"
#include "store/run_streams.h"
#include "store/whole_file.h"
#include "textio/number_text.h"

namespace korva {

namespace {

// Whether the job stops when it runs: the case is run in memory first,
// touching no file, under the job lock (*lock, held on return when the case
// stops). A half-renamed result set of the job is finished and its stale
// temporaries removed first, each with a note on `err`. A deck that cannot
// be locked or read is left to the run itself, which refuses it before any
// file is created. False with *refused set when a result set cannot be
// finished.
bool stopsInMemory(const Invocation& call, const DomainExtension& extension, int resolution,
                   JobLock* lock, std::string* refused) {
  const JobLocation& job = call.job;
  const std::string deckName = job.jobId + ".inp";
  std::vector<std::string> notes;
  std::string why;
  const bool locked =
      lockJobForResults(jobFile(job, ".inp"), deckName, {}, false, lock, &notes, &why);
  for (const std::string& note : notes) call.err << call.lead << note << '\n';
  if (!locked && lock->held()) {
    *refused = why;
    return false;
  }
  CaseInput input{job.jobId, {}, {}, job.folder};
  if (!lock->held() || !readLockedText(*lock, &input.deckText, &why)) {
    lock->release();
    return false;
  }
  input.keepOutput = false;
  input.storedTundishMustFit = !call.values.runForce;
  input.resolution = resolution;
  if (extension.extended) input.edit = &extension.edit;
  if (runCaseInMemory(input).status != 0) return true;
  lock->release();
  return false;
}

bool present(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string folderName(const JobLocation& job) {
  return job.folder.empty() ? std::string(".") : job.folder.string();
}

// A warning or a note as a diagnostic line (its further lines indented).
void printWarning(std::ostream& out, const RunWarning& w) {
  out << messageKindName(w.kind()) << ": ";
  if (!w.where.empty()) out << w.where << ": ";
  std::string_view text = w.text;
  if (text.starts_with("WARNING: ")) text.remove_prefix(9);  // said once is enough
  for (char c : text) {
    out << c;
    if (c == '\n') out << "  ";
  }
  out << '\n';
}

std::string count(std::size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::size_t notes(const std::vector<RunWarning>& kept) {
  return static_cast<std::size_t>(
      std::count_if(kept.begin(), kept.end(), [](const RunWarning& w) { return w.isNote(); }));
}

// One line for each reason the answer does not hold, each led by `lead`.
void printDoesNotHold(std::ostream& out, std::string_view lead, const Verdict& verdict) {
  for (const VerdictReason& why : verdict.reasons) {
    if (why.ofAnswer) out << lead << "the answer does not hold: " << why.text << '\n';
  }
}

// The status of a case that ran to its end: 4 when its answer does not
// hold, else 3 under --strict when it gave warnings (notes do not count),
// else 0.
int completeStatus(const Invocation& call, const Verdict& verdict,
                   const std::vector<RunWarning>& kept) {
  if (!verdict.holds) return kExitDoesNotHold;
  if (call.values.shared.strict && notes(kept) < kept.size()) return kExitWarnings;
  return kExitComplete;
}

// The extension the job's case needs under --extend-domain (none without
// it, or when the deck cannot be read: the run then says why).
DomainExtension extensionFor(const Invocation& call, const CaseInput& input) {
  if (!call.values.extendDomain) return {};
  return extendDomain(input);
}

// The level a run of the case takes: --resolution N as given; with
// "converged" the level the search finds for the case (with the domain's
// edit), *found holding its levels.
int resolutionFor(const Invocation& call, CaseInput input, const DomainExtension& extension,
                  ConvergedResolution* found) {
  if (call.values.resolution != 0) return call.values.resolution;
  if (extension.extended) input.edit = &extension.edit;
  *found = findConvergedResolution(input);
  return found->resolution;
}

// What --resolution converged does for the one case of korva run and check.
const std::string kOneCaseLevel =
    std::string(kCutsConverge) +
    ", and runs at the finer of the two levels. A refined run writes no stored tundish result "
    "and refuses a deck that reuses one; its other files follow the refined grids in their "
    "layouts";

// "korva: resolution 16 converged: the last doubling moved ..."
void printConvergence(std::ostream* out, std::string_view lead, const ConvergedResolution& found) {
  if (out && !found.levels.empty()) *out << lead << convergenceText(found) << '\n';
}

// "korva: evaluated length extended to 60.0 m (lead 20.0 m)"
void printExtension(std::ostream* out, std::string_view lead, const DomainExtension& extension) {
  if (out && extension.extended) *out << lead << extensionText(extension) << '\n';
}

}  // namespace

void addExtendDomain(CLI::App& command, CommandValues& values, std::string_view more) {
  command.add_flag("--extend-domain", values.extendDomain,
                   "When the answer's cuts are clipped by the evaluated length, lengthen it on "
                   "the clipped side (domainLeadLength, domainLength) and run again, up to " +
                       fixedText(kMaxDomainLength, 0) + " m" + std::string(more));
}

void addResolution(CLI::App& command, CommandValues& values, std::string_view converged) {
  const CLI::Validator level(
      [](std::string& text) {
        if (text == "converged") return std::string();
        const Result<std::int64_t> v = readWhole(text);
        if (!v.ok()) return v.error().message;
        if (*v < 1 || *v > kMaxResolution) {
          return "resolution " + text + " outside 1 to " + std::to_string(kMaxResolution) +
                 " (or converged)";
        }
        return std::string();
      },
      "", "resolution");
  command
      .add_option_function<std::string>(
          "--resolution",
          [&values](const std::string& text) {
            values.resolution = text == "converged" ? 0 : std::stoi(text);
          },
          "Refine the model's grids N times (1, the default, is the base model; up to " +
              std::to_string(kMaxResolution) +
              "): the outlet history, the strand's nodes and time step N times finer, its tables "
              "and the points along the product finer to match; converged " +
              std::string(converged))
      ->type_name("N|converged")
      ->check(level);
}

void addCounterAtOpen(CLI::App& command, CommandValues& values) {
  command
      .add_option("--counter-at-open", values.counterAtOpen,
                  "The strand's cast-length counter at the meniscus at ladle open (m), in place "
                  "of the deck's counterAtOpen line: the cuts are also given as counter readings")
      ->type_name("X")
      ->check(decimalOption())
      ->check(CLI::NonNegativeNumber);
}

void addWorkersOption(CLI::App& command, int& workers) {
  command
      .add_option("-j,--jobs", workers, "Worker threads (default: one per CPU korva may run on)")
      ->type_name("N")
      ->check(wholeOption())
      ->check(CLI::Range(1, 1000000));
}

void addRunOptions(CLI::App& command, CommandValues& values) {
  command.add_flag("--force", values.runForce,
                   "Replace the job's existing result files and its stored tundish result, and "
                   "reuse a stored tundish result as it stands");
  addExtendDomain(command, values);
  addResolution(command, values, kOneCaseLevel);
  addCounterAtOpen(command, values);
}

void addCheckOptions(CLI::App& command, CommandValues& values) {
  addExtendDomain(command, values);
  addResolution(command, values, kOneCaseLevel);
}

int runCommand(const Invocation& call) {
  const JobLocation* job = &call.job;
  std::ostream& out = call.out;
  std::ostream& err = call.err;
  // The domain's extension (found at resolution 1) and the level of the run.
  DomainExtension extension;
  ConvergedResolution found;
  int resolution = call.values.resolution;
  if (call.values.extendDomain || resolution == 0) {
    CaseInput input{job->jobId, {}, {}, job->folder};
    std::string unread;
    if (readWholeFile(jobFile(*job, ".inp"), job->jobId + ".inp", &input.deckText, &unread)) {
      extension = extensionFor(call, input);
      resolution = resolutionFor(call, input, extension, &found);
    }
  }
  resolution = std::max(resolution, 1);
  if (!call.values.runForce) {
    std::vector<std::string> existing;
    // The results of an earlier complete run are not replaced; what a run
    // that stopped left (no file a complete run writes last) is.
    bool complete = false;
    for (const JobFile& f : jobFiles()) {
      complete = complete || (leftOnlyByCompleteRun(f) && present(jobFile(*job, f.extension)));
    }
    for (const JobFile& f : jobFiles()) {
      if (complete && guardedByRun(f) && present(jobFile(*job, f.extension))) {
        existing.push_back(job->jobId + std::string(f.extension));
      }
    }
    // Whether the stored tundish result would be replaced is up to the deck:
    // the case run in memory tells, writing nothing.
    std::string deck;
    std::string unread;
    if (present(jobFile(*job, ".tun")) &&
        readWholeFile(jobFile(*job, ".inp"), job->jobId + ".inp", &deck, &unread)) {
      CaseInput input{job->jobId, deck, {}, job->folder};
      input.resolution = resolution;
      if (runCaseInMemory(input).files.contains(job->jobId + ".tun")) {
        existing.push_back(job->jobId + ".tun");
      }
    }
    if (!existing.empty()) {
      err << call.lead << "job '" << job->jobId << "' already has results in " << folderName(*job)
          << ":";
      for (const std::string& name : existing) err << ' ' << name;
      err << '\n' << call.lead << "nothing was changed; --force replaces them\n";
      return kExitStopped;
    }
  }

  // A case that stops leaves the earlier results as they were: it is run
  // again in memory, with the console and the messages of a run in the
  // folder, and no file is created, truncated or removed.
  JobLock lock;
  std::string refused;
  const bool stops = stopsInMemory(call, extension, resolution, &lock, &refused);
  if (!refused.empty()) {
    err << call.lead << refused << '\n';
    return kExitStopped;
  }

  auto store = newCaseStore(resolution);
  std::istringstream noInput;
  RunStreams rs;
  rs.consoleIn = &noInput;
  rs.consoleSource.in = &noInput;
  rs.consoleSource.name = "console";
  rs.console = call.values.shared.quiet ? nullptr : &out;
  // Standard error repeats what the console shows, unless both are one screen.
  rs.diagnostics = call.errCopy();
  rs.standardError = call.errCopy();  // a failed write is reported there too
  rs.folder = job->folder;
  rs.inMemory = stops;
  rs.storedTundishMustFit = !call.values.runForce;
  RunOptions run;
  run.jobId = job->jobId;
  run.downgradedLine = true;
  if (extension.extended) {
    run.edit = &extension.edit;
    run.domainLine = extensionText(extension);
    run.domainExtended = true;
  }
  run.convergence = found.levels;
  run.converged = found.converged;
  run.counterAtOpen = call.values.counterAtOpen;
  const int status = runJob(*store, rs, run);
  out.flush();
  if (status != 0) return kExitStopped;
  const Verdict verdict = decideVerdict(*store);
  printExtension(call.errCopy(), call.lead, extension);
  printConvergence(&err, call.lead, found);
  if (std::ostream* errCopy = call.errCopy()) printDoesNotHold(*errCopy, call.lead, verdict);
  return completeStatus(call, verdict, rs.warnings);
}

int checkCommand(const Invocation& call) {
  const JobLocation* job = &call.job;
  std::ostream& out = call.out;
  std::ostream& err = call.err;
  const std::filesystem::path deckPath = jobFile(*job, ".inp");
  CaseInput input;
  input.jobId = job->jobId;
  input.folder = job->folder;
  input.storedTundishMustFit = true;
  std::string why;
  if (!readWholeFile(deckPath, deckPath.string(), &input.deckText, &why)) {
    err << call.lead << "cannot read the deck: " << why << '\n';
    return kExitStopped;
  }
  const DomainExtension extension = extensionFor(call, input);
  ConvergedResolution found;
  input.resolution = resolutionFor(call, input, extension, &found);
  if (extension.extended) input.edit = &extension.edit;
  const CaseOutcome outcome = runCaseInMemory(input);

  // The findings on standard output, and each warning, note, reason the
  // answer does not hold and the fatal error on standard error too, as
  // korva run writes them (once, when both are one screen).
  std::ostream* errCopy = call.errCopy();
  for (const RunWarning& w : outcome.warnings) {
    printWarning(out, w);
    if (errCopy) printWarning(*errCopy, w);
  }
  const std::string deckName = job->jobId + ".inp";
  const std::size_t noteCount = notes(outcome.warnings);
  const std::string said =
      count(outcome.warnings.size() - noteCount, "warning") + " and " + count(noteCount, "note");
  if (outcome.status != 0) {
    const std::string fatal = stopDiagnostic(outcome.stopMessage, outcome.stopWhere);
    out << fatal << '\n';
    out << deckName << ": stops before its end, after " << said << '\n';
    if (errCopy) *errCopy << fatal << '\n';
    return kExitStopped;
  }
  const Verdict& verdict = outcome.result->verdict;
  printExtension(&out, "", extension);
  printExtension(errCopy, call.lead, extension);
  printConvergence(&out, "", found);
  printConvergence(errCopy, call.lead, found);
  printDoesNotHold(out, "", verdict);
  if (errCopy) printDoesNotHold(*errCopy, call.lead, verdict);
  out << deckName << ": runs to its end, with " << said
      << (verdict.holds ? "" : "; its answer does not hold") << '\n';
  return completeStatus(call, verdict, outcome.warnings);
}

int reportCommand(const Invocation& call) {
  const JobLocation& job = call.job;
  // The page is one of the run's files: drawn under the job lock, so that
  // it cannot be replaced while a run or another command writes the job.
  JobLock lock;
  std::vector<std::string> notes;
  std::string refused;
  const bool locked = lockJobForResults(jobFile(job, ".inp"), job.jobId + ".inp", {}, false, &lock,
                                        &notes, &refused);
  for (const std::string& note : notes) call.err << call.lead << note << '\n';
  if (!locked) {
    call.err << call.lead << refused << '\n';
    return kExitStopped;
  }
  const std::string error = report::redrawReport(job.folder, job.jobId, call.values.counterAtOpen);
  if (!error.empty()) {
    call.err << call.lead << folderName(job) << "/" << error << '\n';
    return kExitStopped;
  }
  call.out << jobFile(job, ".html").string() << '\n';
  return kExitComplete;
}

}  // namespace korva
