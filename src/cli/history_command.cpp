/*
 * Declares the options of the history command and turns their parsed values into one call of
 * runHistoryJob. The parser writes into values.history by reference, apart from TRANSITION, which
 * lands in values.historyJob as typed text. That text is resolved after parsing, when the -C
 * folder is known: historyCommand locates the job and puts its folder and identifier, with the
 * shared settings, into its own HistoryJob.
 */
#include "cli/history_command.h"

#include <CLI/CLI.hpp>

#include "cli/exit_status.h"
#include "cli/name_option.h"

namespace korva {

void addHistoryOptions(CLI::App& command, CommandValues& values) {
  // CLI11 keeps references to these fields and fills them during the parse, so values must outlive
  // the parse and stay where it is.
  HistoryJob& o = values.history;
  command.add_option("DB", o.database, "The history: one SQLite database file (add makes it)")
      ->check(nameOption())
      ->required();
  // A word outside this list is refused while parsing. The help text of ACTION names the actions
  // by hand, so a change of kHistoryActions has to be repeated there.
  std::vector<std::string> actions(std::begin(kHistoryActions), std::end(kHistoryActions));
  command.add_option("ACTION", o.action, "add, samples, list, show, remove or report")
      ->check(CLI::IsMember(actions))
      ->required();
  // Not marked required, so the parser accepts DB and ACTION alone; an absent TRANSITION leaves
  // historyJob empty, which historyCommand tests for.
  command
      .add_option("TRANSITION", values.historyJob,
                  "The transition's job: as korva run takes JOB for add, its identifier for the "
                  "others")
      ->check(nameOption());
  command
      .add_option("SAMPLES", o.samples,
                  "samples: CSV with columns position_m, element, where, value (as korva "
                  "calibrate reads them) and optional slab, time, method")
      ->check(nameOption());
  command
      .add_option("--caster", o.caster,
                  "add: the caster of the transition (default: the deck's title before its "
                  "first ':'); report: that caster's transitions only")
      ->type_name("NAME")
      ->check(nameOption());
  command
      .add_option("--at", o.at,
                  "add: the time of the ladle change, YYYY-MM-DD[THH:MM[:SS]][Z|+HH:MM] "
                  "(default: today, UTC, at the deck's ladle-open clock time)")
      ->type_name("ISO-8601")
      ->check(nameOption());
  command.add_option("--tag", o.tag, "add: a tag kept with the run")
      ->type_name("T")
      ->check(nameOption());
  command
      .add_option("--since", o.since,
                  "report: the transitions whose ladle change is at or after this time only, "
                  "YYYY-MM-DD[THH:MM[:SS]][Z|+HH:MM]")
      ->type_name("DATE")
      ->check(nameOption());
  command.add_option("-o", o.page, "report: also draw the accuracy page to PAGE.html")
      ->type_name("PAGE.html")
      ->check(nameOption());
}

std::string historyAbout() {
  return "Keeps the runs of many transitions and the samples measured along their\n"
         "product in one SQLite database file (WAL mode: it can be read, queried with\n"
         "sqlite3 and backed up while korva writes it; docs/history.md gives its\n"
         "tables). add records the run of the job TRANSITION (run it first: korva run\n"
         "writes JOB.json): its deck and model-section file, JOB.json, korva's version and\n"
         "resolution and the verdict; a job added again has its run replaced and\n"
         "keeps its samples. samples attaches the samples of SAMPLES to a recorded\n"
         "job, replacing its earlier ones. list, show and remove do what they say.\n"
         "report compares the predicted cuts of every transition with samples to the\n"
         "cuts its samples measure (where they cross each grade's limit, with the\n"
         "bracket the sample spacing leaves): the errors, their bias and spread, the\n"
         "share of transitions whose measured mixed product lay inside the predicted\n"
         "cuts, and with -o a page with the errors' drift over time.\n"
         "Each change is one transaction: a failed one changes nothing, and several\n"
         "korva history at once wait for each other. A file that is no korva history,\n"
         "or one of a newer schema version, is refused and left as it is; an older\n"
         "one is migrated.";
}

int historyCommand(const Invocation& call) {
  // The call is const, so the job is completed in a copy.
  HistoryJob job = call.values.history;
  job.base = call.values.shared.directory;
  job.json = call.values.shared.json;
  const std::string& typed = call.values.historyJob;
  // Without TRANSITION nothing is located, and the folder and identifier stay as they were in the
  // copy.
  if (!typed.empty()) {
    std::string error;
    const std::optional<JobLocation> located = locateJob(typed, job.base, &error);
    // A name that cannot be located ends the command here, before runHistoryJob is called.
    if (!located) return call.refuse(Error::plain(error));
    // With -C shop, runs/ab12.inp gives the folder shop/runs and the identifier ab12, while ab12
    // alone gives the folder shop.
    job.folder = located->folder;
    job.jobId = located->jobId;
  }
  const Status done = runHistoryJob(job, call.out);
  return done.ok() ? kExitComplete : call.refuse(done.error());
}

}  // namespace korva
