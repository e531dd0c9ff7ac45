// The run sequence: one straight pass from the job set-up to the final
// summary box, then the result files for programs (JOB.json, JOB.csv) and
// the report page drawn from JOB.json (JOB.html).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result/run_result.h"
#include "result/verdict.h"
#include "run/deck_edit.h"
#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// How a run gets its job.
struct RunOptions {
  // Empty: the console dialogue asks for the identifier and for permission to
  // overwrite. Otherwise the job's identifier: nothing is asked, nothing is
  // read from the console, an existing stored tundish result is replaced
  // (rs.askBeforeReplacing is set to false).
  std::string jobId;
  // One line under the summary box with the downgraded tonnes of the
  // selected criterion: "Downgraded: 58.8 t (2 strands x 13.83 m x 2.13 t/m)",
  // and under it a line for each reason the answer does not hold.
  bool downgradedLine = false;
  // With downgradedLine: a line under it telling the evaluated length the
  // run was given in place of the deck's ("evaluated length extended to
  // 60.0 m (lead 20.0 m)"); empty: none.
  std::string domainLine;
  // The evaluated length was lengthened (--extend-domain): JOB.json tells
  // the lengths the run used in "domain".
  bool domainExtended = false;
  // --resolution converged: the levels the search ran and whether they
  // agreed, for JOB.json's "convergence" (empty: no search).
  std::vector<ResolutionLevel> convergence;
  bool converged = false;
  // Values written into the case in place of the deck's as it is read
  // (run/deck_edit.h); null: the deck as written.
  const DeckEdit* edit = nullptr;
  // The strand's cast-length counter (m) at the meniscus at ladle open, in
  // place of the deck's counterAtOpen line (--counter-at-open).
  std::optional<double> counterAtOpen;
  // false: the result files are opened but receive nothing (their streams
  // are left out once the job is set up) and JOB.json and JOB.csv are not
  // made, so that only what reaches the console is rendered; the warnings,
  // the stop message and the store are the same. For runs whose answer is
  // taken from the store alone, like a sweep's variants.
  bool writeFiles = true;
};

// Runs one job over the given store and streams: the dialogue or the given
// job, every stage, the summary box, JOB.json, JOB.csv and JOB.html (through
// Dest::Json, Dest::Csv and Dest::Html), "Stop - Program terminated.". Returns the exit
// status: 0 for a complete run, 1 for a fatal stop. Afterwards the store
// holds the whole case and rs.warnings / rs.stopMessage what the run said.
int runJob(CaseStore& store, RunStreams& rs, const RunOptions& options);

// The dialogue: runs one job with the given console, in the given folder
// (empty: the current one). A failed write is reported on the console and
// on standardError (when given). Returns the exit status of runJob.
int runProgram(std::istream& consoleIn, std::ostream& console,
               const std::filesystem::path& folder = {}, std::ostream* standardError = nullptr);

// The fatal message of a stopped run, led by the input line it is about
// ("slb1.inp line 25") when the message names no line of that file already.
std::string stopDiagnostic(std::string_view message, std::string_view where);

// The line under the summary box of a run without the dialogue, with its
// line end.
std::string downgradedLine(const CaseStore& store);

// The lines under it when the answer does not hold, one per reason of the
// answer, with what mends a clipped cut: "The answer does not hold: the
// mixing runs past the new end of the evaluated length (7.06 m); lengthen
// domainLength". Empty when it holds.
std::string doesNotHoldLines(const Verdict& verdict);

// The line under the summary box when the counter at ladle open is known:
// "Old cut at counter 1234.56 m, new cut at counter 1240.12 m", with its
// line end; empty otherwise.
std::string counterLine(const CaseStore& store);

}  // namespace korva
