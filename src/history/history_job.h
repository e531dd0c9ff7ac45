// `korva history DB ACTION ...` as the command line asks for it: the actions
// on a transition history (history_db.h), each reporting on `out` as text or,
// with json, as one JSON document.
//   add JOB      records the job's run: its deck and model-section file, its
//                JOB.json, korva's version and resolution, the verdict
//   samples JOB SAMPLES.csv
//                attaches plant samples to a recorded job, replacing its
//                earlier ones
//   list         every recorded job: {job, caster, at, holds, samples}
//   show JOB     one recorded job
//   remove JOB   forgets a job and its samples
//   report       the accuracy of the recorded predictions against their
//                samples (history_report.h), with -o its page
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "textio/error.h"

namespace korva {

struct HistoryJob {
  std::filesystem::path base;      // -C: DB and SAMPLES are relative to it (empty: current)
  std::filesystem::path database;  // DB
  std::string action;              // add, samples, list, show, remove
  std::filesystem::path folder;    // the job's folder (add)
  std::string jobId;               // four characters; empty when no JOB was given
  std::filesystem::path samples;   // SAMPLES.csv (samples)
  std::string caster;              // --caster (empty: from the deck's title)
  std::string at;                  // --at ISO-8601 (empty: the ladle opening today)
  std::string tag;                 // --tag
  std::string since;               // --since ISO-8601 (report; empty: every transition)
  std::filesystem::path page;      // -o PAGE.html (report; empty: none)
  bool json = false;
};

// The actions in the order help lists them.
inline constexpr const char* kHistoryActions[] = {"add",  "samples", "list",
                                                  "show", "remove",  "report"};

// Whether text is a time of day or a date and time as --at takes it:
// YYYY-MM-DD, optionally followed by THH:MM or THH:MM:SS and by Z or
// +HH:MM / -HH:MM. Empty when it is; else why not.
std::string isoTimeProblem(const std::string& text);

Status runHistoryJob(const HistoryJob& job, std::ostream& out);

}  // namespace korva
