// A run held in memory: the whole case of a job, exactly as the dialogue runs
// it once the job is named, with every file read from and written to memory
// and the console kept as text. It asks nothing and touches no file, so many
// run at once (a sweep), one case store each.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "run/deck_edit.h"
#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

struct MemoryRun {
  int status = 0;           // 0 complete, 1 stopped by an error
  std::string stopMessage;  // the message that stopped it, as written
  std::unique_ptr<CaseStore> store;
  std::string console;
  MemoryFiles files;        // what it read (when gathered) and wrote
};

// What a run held in memory reads.
struct MemoryJob {
  std::string jobId;  // the identifier, cut or padded to four characters
  // The case's input files by name (deck "slb1.inp", second data file,
  // stored tundish result). Null: they are read from `folder` and copies
  // are kept in the run's files.read, to serve as the inputs of later runs.
  const FileTexts* inputs = nullptr;
  std::filesystem::path folder;
  // Whether the result files' texts are kept (false: dropped as written).
  bool keepFiles = false;
};

// Runs the job's case in memory with the edit (none: the deck as written).
MemoryRun runInMemory(const MemoryJob& job, const DeckEdit* edit = nullptr);

}  // namespace korva
