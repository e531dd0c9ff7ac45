// A run held in memory: the whole case of a job, exactly as the dialogue runs
// it once the job is named, with every file read from and written to memory
// and the console kept as text. It asks nothing and touches no file, so many
// run at once (a sweep), one case store each.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "run/deck_edit.h"
#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

struct MemoryRun {
  int status = 0;           // 0 complete, 1 stopped by an error
  bool deckRead = false;    // the whole deck was read and accepted
  std::string stopMessage;  // the message that stopped it, without its frame
  std::vector<RunWarning> warnings;
  std::unique_ptr<CaseStore> store;
  std::string console;
  // The files it wrote, by name (those it opened, when the output is not
  // kept).
  std::map<std::string, std::unique_ptr<std::ostringstream>> files;
};

// What a run held in memory reads.
struct MemoryJob {
  std::string jobId;  // the identifier, cut or padded to four characters
  // The case's input files as text, by name (the deck "slb1.inp", a second
  // data file, a stored tundish result); a file not among them is read from
  // `folder`.
  std::map<std::string, std::string> inputs;
  std::filesystem::path folder;
  // Whether the console and the result files are kept. Without them the run
  // renders only what reaches more than one stream, and its warnings and
  // stop message are still kept: what a sweep's variant needs.
  bool keepOutput = true;
};

// Runs the job's case in memory with the edit (none: the deck as written).
MemoryRun runInMemory(const MemoryJob& job, const DeckEdit* edit = nullptr);

}  // namespace korva
