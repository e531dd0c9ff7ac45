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
// identifier (free format, cut or padded to four characters; a longer one
// cut with a console line saying so), the deck test, the job lock on the
// deck (rs.jobLock), and, when any of .av1 .av2 .cct .csf .ech .cob .ckb .dst
// .rcb .thc .out exists, the list of them and the overwrite question: "y",
// "Y" or "yes" replaces them, "n", "N" or "no" lets go of the lock and starts
// the dialogue again, and any other answer asks again (askYesNo). Then
// stores the identifier in store.jobId, reads the deck whole (rs.deck, named
// by its file name) and creates or replaces .av1 .av2 .cct .csf .cob .dst
// .rcb .out in rs.folder, in that order; from then on the earlier .min .max
// .json .csv .html of the job are removed unless the run writes them
// (replacesLater). The run stops (message on the console, then stopRun)
// before any file is created for: an identifier that would name anything but
// a file of the folder (checkJobId; the dialogue does not ask again), a
// missing deck, a deck another run holds locked, a deck beyond the input
// bounds, the end of the console input during the dialogue; and, after them,
// for a result file that cannot be created. The deck's first line is kept
// in store.deckTitle.
void setUpJob(CaseStore& store, RunStreams& rs);

// The job set-up of a run without the dialogue: the identifier is given (cut
// or padded to four characters; refused as the dialogue refuses it),
// nothing is read from the console and no question is asked. The deck test,
// the job lock, the deck read whole, the eight result files and the earlier
// files this run replaces later, as setUpJob has them. With rs.inMemory the
// deck may be given as text (rs.givenFiles) and no lock is taken.
void setUpGivenJob(CaseStore& store, RunStreams& rs, std::string_view jobId);

// The eight-character name of a job file: identifier plus extension (".inp").
std::string jobFileName(const CaseStore& store, std::string_view extension);

// Creates the job's file written through `d` (store/job_files.h) into its
// stream; one that cannot be created stops the run with "Error: Can not
// create output file NAME: reason".
void createJobFile(const CaseStore& store, RunStreams& rs, Dest d);

// The header lines of .dst, .av1, .av2, .cct, .csf and .cob (both of its
// lines, the tundish one first), in that order, each with store.runTag and
// followed by an empty line. Files not open are skipped.
void writeHeaderLines(const CaseStore& store, RunStreams& rs);

}  // namespace korva
