#include "run/memory_run.h"

#include <sstream>

#include "run/job_setup.h"
#include "run/run_sequence.h"

namespace korva {

MemoryRun runInMemory(const MemoryJob& job, const DeckEdit* edit) {
  MemoryRun run;
  run.store = std::make_unique<CaseStore>();
  run.files.inputs = job.inputs;
  run.files.keepWritten = job.keepFiles;
  std::istringstream noAnswers;
  std::ostringstream console;
  RunStreams rs;
  rs.consoleIn = &noAnswers;
  rs.console = &console;
  rs.consoleSource.in = &noAnswers;
  rs.consoleSource.name = "console";
  rs.folder = job.folder;
  rs.memory = &run.files;
  try {
    run.store->jobId.set(job.jobId);
    openJobFiles(*run.store, rs);
    runCase(*run.store, rs, edit);
  } catch (const FatalStop& stop) {
    run.status = stop.status;
    run.stopMessage = stop.message;
  }
  run.console = console.str();
  return run;
}

}  // namespace korva
