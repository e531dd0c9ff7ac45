/*
 * Takes one job through opening, deck reading and the stages over streams local to the call,
 * turning a FatalStop into a status.
 */
#include "run/memory_run.h"

#include <sstream>

#include "run/job_setup.h"
#include "run/run_sequence.h"

namespace korva {

MemoryRun runInMemory(const MemoryJob& job, const DeckEdit* edit) {
  MemoryRun run;
  run.store = std::make_unique<CaseStore>();
  // Stays empty, so a console read meets end of input instead of waiting.
  std::istringstream noAnswers;
  std::ostringstream console;
  RunStreams rs;
  rs.consoleIn = &noAnswers;
  rs.console = &console;
  rs.consoleSource.in = &noAnswers;
  rs.consoleSource.name = "console";
  rs.folder = job.folder;
  rs.inMemory = true;
  rs.givenFiles = job.inputs;
  rs.askBeforeReplacing = false;
  try {
    run.store->jobId.set(job.jobId);
    openJobFiles(*run.store, rs);
    // Placed after openJobFiles, so console text from the opening is still kept.
    if (!job.keepOutput) {
      for (std::ostream** f : {&rs.console, &rs.av1, &rs.av2, &rs.cct, &rs.csf, &rs.cob, &rs.dst,
                               &rs.rcb, &rs.out}) {
        *f = nullptr;
      }
    }
    readCase(*run.store, rs, edit);
    // Not reached when readCase throws, so a stop with this true came from runStages.
    run.deckRead = true;
    runStages(*run.store, rs);
  } catch (const FatalStop& stop) {
    run.status = stop.status;
    run.stopMessage = rs.stopMessage;
  }
  // Outside the try, so a stopped run also hands over what it gathered.
  run.warnings = std::move(rs.warnings);
  run.files = std::move(rs.memoryFiles);
  run.console = console.str();
  return run;
}

}  // namespace korva
