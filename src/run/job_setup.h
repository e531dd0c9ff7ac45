// Job set-up: the console dialogue for the job identifier and the overwrite
// question, then the deck and the eight result files opened in their order.
#pragma once

#include "run/case_store.h"
#include "run/run_streams.h"

namespace korva {

// Runs the dialogue on rs.console / rs.consoleIn, stores the identifier in
// store.jobId, opens the deck (rs.deck) and the result files (.av1, .av2,
// .cct, .csf, .cob, .dst, .rcb, .out) in rs.folder. A missing deck ends the
// run (stopRun) before any file is created.
void setUpJob(CaseStore& store, RunStreams& rs);

// The eight-character name of a job file: identifier plus extension (".inp").
std::string jobFileName(const CaseStore& store, std::string_view extension);

}  // namespace korva
