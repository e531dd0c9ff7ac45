/*
 * Runs a case, or only reads its deck, with text streams and maps in place of the console and
 * files. Both functions build a fresh store and RunStreams, register the deck under the job's file
 * name and hand over to the ordinary run code. A stop comes back as a status and message from
 * runCaseInMemory, but as a null pointer from readDeckInMemory.
 */
#include "run/case_in_memory.h"

#include <memory>
#include <sstream>

#include "run/deck.h"
#include "run/job_setup.h"
#include "run/run_sequence.h"
#include "store/case_store.h"

namespace korva {

CaseOutcome runCaseInMemory(const CaseInput& input) {
  auto store = newCaseStore(input.resolution);
  std::istringstream noAnswers;
  std::ostringstream console;
  RunStreams rs;
  // The stream is empty, so a read from the console meets the end of input at once instead of
  // waiting.
  rs.consoleIn = &noAnswers;
  rs.console = input.keepOutput ? &console : nullptr;
  rs.consoleSource.in = &noAnswers;
  rs.consoleSource.name = "console";
  rs.folder = input.folder;
  rs.inMemory = true;
  rs.storedTundishMustFit = input.storedTundishMustFit;
  rs.givenFiles = input.files;
  FixedText<4> id(input.jobId);
  // Set after the given files are copied, so deckText replaces an entry of the same name. The key
  // uses the four-character identifier: "slb12" gives "slb1.inp".
  rs.givenFiles[std::string(id.view()) + ".inp"] = input.deckText;

  RunOptions options;
  options.jobId = std::string(id.view());
  options.edit = input.edit;
  options.writeFiles = input.keepOutput;
  CaseOutcome out;
  out.status = runJob(*store, rs, options);
  // Has to come before the moves below, because it still needs rs.warnings and the store.
  if (out.status == 0) out.result = makeRunResult(*store, rs.warnings, store->deckTitle);
  out.warnings = std::move(rs.warnings);
  out.stopMessage = std::move(rs.stopMessage);
  out.stopWhere = std::move(rs.stopWhere);
  out.console = console.str();
  if (input.keepOutput) {
    for (const auto& [name, stream] : rs.memoryFiles) out.files[name] = stream->str();
  }
  if (input.keepStore) out.store = std::move(store);
  return out;
}

std::unique_ptr<CaseStore> readDeckInMemory(const CaseInput& input) {
  auto store = newCaseStore();
  std::istringstream noAnswers;
  RunStreams rs;
  rs.consoleIn = &noAnswers;
  rs.consoleSource.in = &noAnswers;
  rs.consoleSource.name = "console";
  rs.folder = input.folder;
  rs.inMemory = true;
  rs.askBeforeReplacing = false;
  rs.givenFiles = input.files;
  FixedText<4> id(input.jobId);
  rs.givenFiles[std::string(id.view()) + ".inp"] = input.deckText;
  try {
    setUpGivenJob(*store, rs, id.view());
    readCaseDeck(*store, rs, input.edit);
  } catch (const FatalStop&) {
    // The store is dropped with whatever was read up to the stop, so a caller never gets a
    // half-read case.
    return nullptr;
  }
  return store;
}

}  // namespace korva
