// The run sequence: one straight pass from the job dialogue to the final
// summary box.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "run/deck_edit.h"
#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// The run once the job's files are open (rs.deck at the deck's first line),
// in two steps. readCase: the run tag and the deck, with the edit when one is
// given. runStages: the curves, the tundish stage, the cut levels, the header
// lines, the slab and intermix stage, the limit files, the final summary and
// the closing line. A fatal error ends either with FatalStop.
void readCase(CaseStore& store, RunStreams& rs, const DeckEdit* edit = nullptr);
void runStages(CaseStore& store, RunStreams& rs);

// Runs one job with the given console, in the given folder (empty: the
// current one). Returns the exit status: 0 for a complete run, 1 for a fatal
// stop.
int runProgram(std::istream& consoleIn, std::ostream& console,
               const std::filesystem::path& folder = {});

}  // namespace korva
