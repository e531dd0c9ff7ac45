#include "run/run_sequence.h"

#include <istream>
#include <memory>
#include <ostream>

#include "kinematics/kinematics.h"
#include "report/report_json.h"
#include "result/result_csv.h"
#include "result/result_json.h"
#include "result/run_result.h"
#include "run/curves.h"
#include "run/cut_levels.h"
#include "run/deck.h"
#include "run/deck_quantities.h"
#include "run/job_setup.h"
#include "run/tundish_choice.h"
#include "slab/slab_stage.h"
#include "store/case_store.h"
#include "store/job_files.h"
#include "store/run_streams.h"
#include "textio/layout.h"
#include "textio/number_text.h"

namespace korva {

namespace {

// The final results box, to the console only. A new cut before the old one
// means nothing needs downgrading: the total is then 0.
void writeFinalSummary(const CaseStore& store, RunStreams& rs) {
  static const Layout kSummary = parseLayout(
      R"((/,' ==========================================================',/,' | Final simulation results are:                          |',/,' |                                                        |',/,' | Mixing length is        From old cut= ',F7.2,' m',6X,'  |',/,' | ',F7.3,' m (total)         To new cut= ',F7.2,' m',6X,'  |',/,' |                                                        |',/,' | relative to transition point                           |',/,' =========================================================='))");
  float total = store.dnew - store.dold;
  if (total < 0) total = 0;
  writeRecord(rs, {Dest::Console}, kSummary, {store.dold, total, store.dnew});
}

// JOB.json and JOB.csv, the result of the complete run for programs, and
// JOB.html, the report page drawn from the JSON value written to JOB.json, as
// `korva report` draws it again later from the file.
void writeResultFiles(const CaseStore& store, RunStreams& rs, const RunOptions& options) {
  RunResult result = makeRunResult(store, rs.warnings, store.deckTitle);
  result.domainExtended = options.domainExtended;
  result.convergence = options.convergence;
  result.converged = options.converged;
  createJobFile(store, rs, Dest::Json);
  const ResultJson json = resultToJson(result);
  writeText(rs, {Dest::Json}, resultJsonText(json));
  createJobFile(store, rs, Dest::Csv);
  writeText(rs, {Dest::Csv}, resultCsvText(result));
  createJobFile(store, rs, Dest::Html);
  const std::string jsonName = jobFileName(store, jobFileOf(Dest::Json).extension);
  const Result<std::string> page = report::reportPageFromValue(json, jsonName);
  if (!page.ok()) inputError(rs, "Error: Can not draw the report page " + page.error().text());
  writeText(rs, {Dest::Html}, *page);
}

// The run, stage by stage. Every fatal error on the way ends it inside the step
// where it is found (FatalStop).
void runSteps(CaseStore& store, RunStreams& rs, const RunOptions& options) {
  // Job set-up, the deck, the curves on the ladle-open axis, the cast length
  // table and the echo of the curves.
  if (options.jobId.empty()) {
    setUpJob(store, rs);
  } else {
    rs.askBeforeReplacing = false;
    setUpGivenJob(store, rs, options.jobId);
  }
  if (!options.writeFiles) {
    for (const JobFile& f : jobFiles()) {
      if (f.written == Written::AtSetUp) rs.*f.slot = nullptr;
    }
  }
  store.runTag.set("KORVA");
  try {
    readCaseDeck(store, rs, options.edit);
  } catch (const FatalStop&) {
    // A stop while reading is about the line last read, of the second data
    // file once the deck has handed over to it.
    const TextSource& src = rs.dataFile.in ? rs.dataFile : rs.deck;
    if (src.lineNo > 0) rs.stopWhere = src.where();
    throw;
  }
  if (options.counterAtOpen) {
    store.counterKnown = true;
    store.counterAtOpen = static_cast<float>(*options.counterAtOpen);
  }
  setUpSpeedCurve(store, rs);
  buildCastLengthTable(store);
  setUpTundishCurve(store);
  echoCurves(store, rs);
  // The names of the .min and .max files are formed when they are written
  // (writeCutLevels).

  // The tundish stage, as tundishMode chooses it.
  runTundishStage(store, rs);

  // Dimensionless limits and critical elements.
  computeCutLevels(store);

  // Header lines of the result files.
  writeHeaderLines(store, rs);

  // The slab and intermix stage, the limit files, the final summary, the
  // result files for programs, the end.
  runSlabAndIntermix(store, rs);
  writeCutLevels(store, rs);
  // Every file closed and checked before the summary: a run whose files
  // could not be written whole ends without one, and without the files for
  // programs, which say the run was complete. Those are then written, closed
  // and checked in turn.
  finishFiles(rs);
  if (options.writeFiles) writeResultFiles(store, rs, options);
  finishFiles(rs);
  writeFinalSummary(store, rs);
  if (options.downgradedLine) {
    writeText(rs, {Dest::Console}, downgradedLine(store));
    writeText(rs, {Dest::Console}, counterLine(store));
    if (!options.domainLine.empty()) writeText(rs, {Dest::Console}, options.domainLine + "\n");
    writeText(rs, {Dest::Console}, doesNotHoldLines(decideVerdict(store)));
  }
  writeText(rs, {Dest::Console}, "Stop - Program terminated.\n");
}

}  // namespace

std::string stopDiagnostic(std::string_view message, std::string_view where) {
  // A message that names a line of the same file already says where.
  const std::string_view file = where.substr(0, where.rfind(" line ") + 6);
  if (where.empty() || message.find(file) != std::string_view::npos) return std::string(message);
  return std::string(where) + ": " + std::string(message);
}

std::string downgradedLine(const CaseStore& store) {
  float total = store.dnew - store.dold;
  if (total < 0) total = 0;
  const float perStrand = total * store.strandWeight;
  const float tonnes = perStrand * store.rnstrand;
  return "Downgraded: " + fixedText(tonnes, 1) + " t (" + std::to_string(store.nstrand) +
         " strand" + (store.nstrand == 1 ? "" : "s") + " x " + fixedText(total, 2) + " m x " +
         fixedText(store.strandWeight, 2) + " t/m)\n";
}

std::string counterLine(const CaseStore& store) {
  if (!store.counterKnown) return {};
  return "Old cut at counter " +
         fixedText(counterReading(store.dold, store.heatb, store.counterAtOpen), 2) +
         " m, new cut at counter " +
         fixedText(counterReading(store.dnew, store.heatb, store.counterAtOpen), 2) + " m\n";
}

std::string doesNotHoldLines(const Verdict& verdict) {
  std::string lines;
  for (const VerdictReason& why : verdict.reasons) {
    if (!why.ofAnswer) continue;
    lines += "The answer does not hold: " + why.text;
    // What mends a clipped cut: a longer evaluated length on its side.
    if (why.code == VerdictCode::MixingPastOldEnd) {
      lines += "; lengthen " + std::string(deckQuantity("domainLeadLength").name);
    } else if (why.code == VerdictCode::MixingPastNewEnd) {
      lines += "; lengthen " + std::string(deckQuantity("domainLength").name);
    }
    lines += '\n';
  }
  return lines;
}

int runJob(CaseStore& store, RunStreams& rs, const RunOptions& options) {
  try {
    runSteps(store, rs, options);
    // The console's own last flush is checked too.
    flushConsole(rs);
  } catch (const FatalStop& stop) {
    if (rs.diagnostics && !rs.stopMessage.empty()) {
      *rs.diagnostics << stopDiagnostic(rs.stopMessage, rs.stopWhere) << '\n';
    }
    return stop.status;
  }
  return 0;
}

int runProgram(std::istream& consoleIn, std::ostream& console, const std::filesystem::path& folder,
               std::ostream* standardError) {
  auto store = newCaseStore();
  RunStreams rs;
  rs.consoleIn = &consoleIn;
  rs.console = &console;
  rs.standardError = standardError;
  rs.folder = folder;
  rs.consoleSource.in = &consoleIn;
  rs.consoleSource.name = "console";
  return runJob(*store, rs, RunOptions{});
}

}  // namespace korva
