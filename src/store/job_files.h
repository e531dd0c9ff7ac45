// The files of a job, one row each (stem = the job identifier, "slb1.dst"):
// the extension, what the file holds, the run stream it is written through,
// whether the dialogue's overwrite question lists it, and when a run writes
// it, which says what a stop leaves of it. The dialogue's question, the
// result files opened at set-up, the files replaced later, the names a typed
// tundish file may not take and the files `korva run` will not replace
// without --force all come from this table, in its order.
//
// The model section of a deck follows in the deck itself or comes from the
// file the deck names (modelSectionFile).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

// When a run writes a file of the job.
enum class Written {
  Read,       // the deck: read, never written
  AtSetUp,    // created when the job's files are set up, before the deck is read; a
              // stop keeps it, holding what the run wrote up to its message
  Later,      // created only late in a complete run: a stop before it removes the
              // earlier run's file (replacesLater), so that none stands beside this run's
  WhenWhole,  // put in place only once complete (replaceFile): a stop leaves the
              // earlier one as it was
  Never,      // only a name the overwrite question asks about, or a name the model
              // formed and never used
};

struct JobFile {
  std::string_view extension;  // ".dst"
  std::string_view what;
  std::ostream* RunStreams::*slot = nullptr;  // its stream; null when no run writes it
  Dest dest = Dest::Console;                  // its destination; Console when no run writes it
  bool asked = false;  // the dialogue's overwrite question lists it when it exists
  Written written = Written::Never;
};

inline constexpr JobFile kJobFiles[] = {
    {".inp", "the case deck", nullptr, Dest::Console, false, Written::Read},
    {".av1", "profile, 16-point average", &RunStreams::av1, Dest::Av1, true, Written::AtSetUp},
    {".av2", "profile, centreline/surface average", &RunStreams::av2, Dest::Av2, true,
     Written::AtSetUp},
    {".cct", "centreline compositions", &RunStreams::cct, Dest::Cct, true, Written::AtSetUp},
    {".csf", "surface compositions", &RunStreams::csf, Dest::Csf, true, Written::AtSetUp},
    {".ech", "asked about only", nullptr, Dest::Console, true, Written::Never},
    {".cob", "intermediate results", &RunStreams::cob, Dest::Cob, true, Written::AtSetUp},
    {".ckb", "asked about only", nullptr, Dest::Console, true, Written::Never},
    {".dst", "intermixing report and messages", &RunStreams::dst, Dest::Dst, true,
     Written::AtSetUp},
    {".rcb", "dimensionless profiles", &RunStreams::rcb, Dest::Rcb, true, Written::AtSetUp},
    {".thc", "asked about only", nullptr, Dest::Console, true, Written::Never},
    {".out", "run log of messages", &RunStreams::out, Dest::Out, true, Written::AtSetUp},
    {".min", "lower limit line for plotting", &RunStreams::minFile, Dest::Min, false,
     Written::Later},
    {".max", "upper limit line for plotting", &RunStreams::maxFile, Dest::Max, false,
     Written::Later},
    {".json", "the result of a complete run for programs", &RunStreams::json, Dest::Json, false,
     Written::Later},
    {".csv", "profiles as a table", &RunStreams::csv, Dest::Csv, false, Written::Later},
    {".html", "the report page of a complete run, drawn from .json", &RunStreams::html, Dest::Html,
     false, Written::Later},
    {".tun", "stored tundish history", &RunStreams::tun, Dest::Tun, false, Written::WhenWhole},
    {".chk", "formed and never used", nullptr, Dest::Console, false, Written::Never},
};

// Every file of a job, in the order of the table.
std::span<const JobFile> jobFiles();

// The file written through `d` (a destination other than the console).
const JobFile& jobFileOf(Dest d);

// The files that hold the results of a complete run, which `korva run` will
// not replace without --force: those every run writes. Files the run never
// writes are left alone and guard nothing; whether the stored tundish result
// is replaced is up to the deck, and is asked apart.
bool guardedByRun(const JobFile& f);

// Whether a file of the job is there only after a complete run: a stop
// removes the earlier run's (replacesLater), so that the files set up by a
// run that stopped (its .dst and .out holding the error) stand without it,
// and are not results.
bool leftOnlyByCompleteRun(const JobFile& f);

// Whether a file is the job's own deck or one of the result files every run
// writes: no other file (such as the stored tundish result) may be given its
// name.
bool ownFileOfRun(const JobFile& f);

// Whether the model section follows in the deck itself: the deck's data-file
// name is exactly "no".
bool modelSectionInDeck(const CaseStore& asRead);

// The name of the file the model section is read from, without the padding
// of its field; empty when it follows in the deck.
std::string modelSectionFile(const CaseStore& asRead);

}  // namespace korva
