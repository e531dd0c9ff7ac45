// Job set-up: the console dialogue for the job identifier and the overwrite
// question, then the deck and the eight result files opened in their order.
//
// File names are the four characters of the identifier (blank-padded when
// fewer were typed) plus the extension: "slb1.inp", "ab  .dst".
#pragma once

#include <string>
#include <string_view>

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// Runs the dialogue on rs.console / rs.consoleSource: six prompt lines, the
// identifier (free format, cut or padded to four characters), the deck test,
// and, when any of .av1 .av2 .cct .csf .ech .cob .ckb .dst .rcb .thc .out
// exists, the list of them and the overwrite question: "y", "Y" or "yes"
// replaces them, "n", "N" or "no" starts the dialogue again, and any other
// answer asks again (askYesNo). Then stores the identifier
// in store.jobId, opens the deck (rs.deck, named by its file name) and
// creates or replaces .av1 .av2 .cct .csf .cob .dst .rcb .out in rs.folder,
// in that order. A missing deck ends the run (message on the console, then
// stopRun) before any file is created; so does the end of the console input
// during the dialogue, and a file that cannot be opened or created. The
// deck's first line is kept in store.deckTitle (the deck is then read from
// its start).
void setUpJob(CaseStore& store, RunStreams& rs);

// The job set-up of a run without the dialogue: the identifier is given (cut
// or padded to four characters), nothing is read from the console and no
// question is asked. A missing deck ends the run as in the dialogue; then
// the deck is opened and the eight result files created, as setUpJob does.
void setUpGivenJob(CaseStore& store, RunStreams& rs, std::string_view jobId);

// The eight-character name of a job file: identifier plus extension (".inp").
std::string jobFileName(const CaseStore& store, std::string_view extension);

// The header lines of .dst, .av1, .av2, .cct, .csf and .cob (both of its
// lines, the tundish one first), in that order, each with store.runTag and
// followed by an empty line. Files not open are skipped.
void writeHeaderLines(const CaseStore& store, RunStreams& rs);

}  // namespace korva
