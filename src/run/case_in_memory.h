// One case run fully in memory: the deck as text in, the result and every
// stream out, no file written, nothing read from the console, no question
// asked. `korva check` runs a deck this way; a sweep runs many cases this way
// at once (each call has a store and streams of its own and touches no
// shared state).
//
// Example:
//   CaseInput in;
//   in.jobId = "slb1";
//   in.deckText = deckText;
//   in.folder = "examples";  // where slb2model.dat or slb1.tun would be read
//   CaseOutcome out = runCaseInMemory(in);
//   if (out.status == 0) use(out.result->criteria[2].dist);
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "result/run_result.h"
#include "run/deck_edit.h"
#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

struct CaseInput {
  // The job identifier (cut or padded to four characters): it names the
  // deck and the files the run would write ("slb1.dst").
  std::string jobId;
  // The deck's text.
  std::string deckText;
  // Other input files by name, given as text: the second data file the deck
  // names, the stored tundish result "JOB.tun" of a reuse run.
  std::map<std::string, std::string> files;
  // Where an input file not given above is read from (empty: the current
  // folder). Nothing is ever written there.
  std::filesystem::path folder;
  // Values written into the case in place of the deck's as it is read
  // (run/deck_edit.h); null: the deck as written.
  const DeckEdit* edit = nullptr;
  // false: neither the console nor any file is kept (CaseOutcome::console
  // and ::files stay empty) and only what several streams receive is
  // rendered; the result, the warnings and the stop are the same. A sweep's
  // variants run this way.
  bool keepOutput = true;
  // true: CaseOutcome::store keeps the whole case after the run (its
  // profiles, its cuts), for a caller that compares the model with
  // measurements.
  bool keepStore = false;
  // true: a stored tundish result reused must be the deck's own history
  // (RunStreams::storedTundishMustFit), as korva check asks.
  bool storedTundishMustFit = false;
  // The resolution of the model's grids (store/case_store.h, RunGrid): 1 is
  // the base model.
  int resolution = 1;
};

struct CaseOutcome {
  int status = 1;  // 0: the case ran to its end; 1: it stopped
  // The run's result; set only when status is 0.
  std::optional<RunResult> result;
  // Every warning, in order, and the fatal message (empty when none).
  std::vector<RunWarning> warnings;
  std::string stopMessage;
  std::string stopWhere;  // the input line being read at the stop, if any
  // What the console received, and every file the run would have written
  // (".dst", ".out", ..., ".json", ".csv", ".html", ".tun"), by file name.
  std::string console;
  std::map<std::string, std::string> files;
  // The case after the run, complete or stopped; set only with keepStore.
  std::unique_ptr<CaseStore> store;
};

CaseOutcome runCaseInMemory(const CaseInput& input);

// Reads the case's deck (and the second data file it names) in memory, as a
// run does, and stops there: the store as read when the whole deck was
// accepted, null when the reading stopped. Tells what the deck is, before
// anything runs.
std::unique_ptr<CaseStore> readDeckInMemory(const CaseInput& input);

}  // namespace korva
