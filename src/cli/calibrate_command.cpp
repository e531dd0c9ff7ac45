/*
 * Turns the words after `korva calibrate` into a CalibrateJob and hands it to one of two fits: one
 * deck against one sample file, or the transitions of a history database together. The options
 * write into values.calibrate while CLI11 parses, and a callback then checks the one rule that a
 * plain required() cannot express. After parsing, the run function copies that job, adds the
 * located folder, the identifier and the shared flags, and picks the fit by whether a history was
 * named. The options must be added after the shared JOB option, which is looked up here by name.
 */
#include "cli/calibrate_command.h"

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/name_option.h"
#include "cli/number_option.h"
#include "history/history_calibration.h"

namespace korva {

void addCalibrateOptions(CLI::App& command, CommandValues& values) {
  // The options and the --max-runs callback keep referring to this object after the function
  // returns, so values must live until parsing is over.
  CalibrateJob& o = values.calibrate;
  // Not marked required, because --history replaces it; the pointer is kept so that --history can
  // exclude it.
  CLI::Option* samples =
      command
          .add_option("SAMPLES", o.samples,
                      "CSV with a header and columns position_m, element, where (avg16, avgcs, "
                      "centreline, surface), value")
          ->check(nameOption());
  command
      .add_option("--fit", o.fit,
                  "Parameters to fit, comma-separated: NAME, NAME=LOW:HIGH or NAME=LOW:HIGH@START "
                  "(names as for korva sweep; default bounds: scales 0.5 to 2, baseDispersion a "
                  "tenth to ten times the deck's value, others half to twice it)")
      ->type_name("NAME[,NAME...]")
      ->check(nameOption())
      ->required();
  command
      .add_option("-o", o.output,
                  "Write FILE (in DIR with -C): a copy of the deck with the fitted values in "
                  "place, named as korva run takes a deck (JOB.inp, JOB four characters)")
      ->type_name("FILE")
      ->check(nameOption());
  // get_option throws when the command has no JOB, so the table row must keep kTakesJob. Giving
  // --history together with JOB or SAMPLES is a usage error raised by CLI11 itself.
  CLI::Option* history =
      command
          .add_option("--history", o.history,
                      "In place of JOB and SAMPLES: fit the values to the samples of every "
                      "transition of the history DB at once (korva history), each run from its "
                      "own deck, with a leave-one-out check; -o FILE then writes the first "
                      "deck's model section with the fitted values, a file the caster's decks "
                      "can name")
          ->type_name("DB")
          ->check(nameOption())
          ->excludes(samples)
          ->excludes(command.get_option("JOB"));
  // needs() makes --caster without --history a usage error, so the single-deck fit is not reached
  // with a filter it has no use for.
  command
      .add_option("--caster", o.caster,
                  "With --history: the transitions of this caster alone (needed when the "
                  "history holds several)")
      ->type_name("NAME")
      ->needs(history);
  command
      .add_option("--since", o.since,
                  "With --history: the transitions whose ladle change is at DATE or later "
                  "(YYYY-MM-DD[THH:MM[:SS]], compared as written)")
      ->type_name("DATE")
      ->needs(history);
  // JOB and SAMPLES are required unless --history takes their place.
  command.parse_complete_callback([&command, history] {
    // Runs inside app.parse, so the RequiredError is caught with the other parse errors and ends
    // with kExitUsage. `korva calibrate AB12 --fit X` passes JOB with count 1 and throws for
    // SAMPLES with count 0.
    if (history->count() > 0) return;
    for (const char* name : {"JOB", "SAMPLES"})
      if (command.get_option(name)->count() == 0) throw CLI::RequiredError(name);
  });
  // maxRunsGiven tells a typed 400 from the default 400, since with --history the default grows
  // with the number of transitions.
  command
      .add_option("--max-runs", o.maxRuns,
                  "Most runs of the deck the search may make, its coarse stage included (default "
                  "400; with --history every transition's run counts, and the default is 400 for "
                  "each transition); the standard errors, the Gauss-Newton steps from the optimum "
                  "and the fitted run take a few more")
      ->type_name("N")
      ->each([&o](const std::string&) { o.maxRunsGiven = true; })
      ->check(wholeOption())
      ->check(CLI::Range(1, 1000000));
  command.add_flag("--keep-undetermined", o.keepUndetermined,
                   "Write FILE and end with status 0 even when a fitted value is not determined by "
                   "the samples (they place it no better than half its bounds, alone or only "
                   "together with another value); without it such a fit writes no FILE and ends "
                   "with status 1");
  // This and the resolution option take the whole values, not o; calibrateCommand has to copy both
  // results into the job.
  addExtendDomain(command, values,
                  "; the starting run is lengthened so, every run of the fit uses that length "
                  "(the samples keep their positions), a fitted answer still clipped is "
                  "lengthened and fitted again, and the deck of -o carries the length, so that "
                  "korva run on it gives the calibration's answer");
  addResolution(command, values,
                std::string(kCutsConverge) +
                    "; one level for the whole calibration: found at the start values and found "
                    "again at the fitted ones, and when those need a finer level the fit is made "
                    "once more at it");
}

int calibrateCommand(const Invocation& call) {
  CalibrateJob job = call.values.calibrate;
  // base is DIR as typed after -C, while folder is where the deck was located. With --history no
  // deck is located: dispatch passes DIR as the folder and an empty identifier.
  job.base = call.values.shared.directory;
  job.folder = call.job.folder;
  job.jobId = call.job.jobId;
  job.json = call.values.shared.json;
  job.extendDomain = call.values.extendDomain;
  job.resolution = call.values.resolution;
  // Notes go to the error stream, apart from the report on call.out, so that --json output is not
  // mixed with them. The pointer is meant for this run only.
  job.notes = &call.err;
  // This test must agree with withoutJob in the command's table row: were they to differ, the
  // single-deck fit could start with an empty jobId.
  const Status done =
      job.history.empty() ? runCalibrateJob(job, call.out) : runHistoryCalibration(job, call.out);
  return done.ok() ? kExitComplete : call.refuse(done.error());
}

}  // namespace korva
