/*
 * Declares the options of the sweep command, builds its help footer and passes a completed
 * SweepRequest to runSweep. The sweep's own options are parsed into values.sweep; the located job,
 * the domain extension and the resolution come from the rest of the invocation and are added in
 * sweepCommand. Whether a progress line is wanted is decided here too, from the kind of error
 * stream the call carries.
 */
#include "cli/sweep_command.h"

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/name_option.h"
#include "cli/number_option.h"
#include "run/deck_quantities.h"
#include "store/checked_file.h"
#include "sweep/sweep_runner.h"

namespace korva {

void addSweepOptions(CLI::App& command, CommandValues& values) {
  SweepRequest& o = values.sweep;
  // take_all keeps the values of repeated --vary options together instead of refusing the repeat.
  // Two of them with 3 and 4 values make a grid of 12 variants.
  command
      .add_option("--vary", o.vary,
                  "N values from FROM to TO inclusive, evenly spaced (N = 1 takes FROM); "
                  "two or more --vary give the full grid")
      ->type_name("NAME=FROM:TO:N")
      ->check(nameOption())
      ->take_all();
  addWorkersOption(command, o.workers);
  // With 2/3 on a grid of 7 variants, this shard runs variants 2 and 5, and the other two shards
  // run 1, 4, 7 and 3, 6.
  command
      .add_option("--shard", o.shard,
                  "Run only the variants K, K+N, K+2N, ... (numbered from 1 in grid order) and "
                  "write JOB-sweep-K-of-N.csv and .json")
      ->type_name("K/N");
  command.add_flag("--merge", o.merge,
                   "Join the shard files JOB-sweep-K-of-N.json of the folder into JOB-sweep.csv "
                   "and .json");
  command.add_flag("--force", o.force,
                   "Replace existing sweep files; discard the progress file of a sweep that did "
                   "not finish");
  command.add_flag("--resume", o.resume,
                   "Go on with the sweep a kill stopped: keep the variants of its progress file "
                   ".JOB-sweep.partial and run the rest");
  addExtendDomain(command, values);
  addResolution(command, values, kSetLevel);
}

std::string sweepAbout() {
  // The list of quantities comes from deckQuantityHelp and the number of waiting rows from its
  // constant, so those parts of the footer follow the code; the column names are written by hand
  // and do not.
  return deckQuantityHelp() +
         "A variant is the run of the deck with its values typed in; no per-run file is written.\n"
         "Each row of JOB-sweep.csv and .json: the variant number, the varied values, dold,\n"
         "dnew, dist and the downgraded tonnes of every criterion, the selected criterion's,\n"
         "the heat boundary offset, the status (\"ok\", \"does not hold\" when the variant ran to\n"
         "its end but its answer does not hold, or the error that stopped the variant), the\n"
         "warnings and the reasons (codes such as mixing_past_new_end, separated by \";\").\n"
         "A variant whose answer does not hold keeps its numbers (a clipped cut is a bound).\n"
         "With --extend-domain a clipped variant is run again on a longer evaluated length, as\n"
         "korva run --extend-domain runs its deck, and its row is that run's; two more columns,\n"
         "domain_lead_m and domain_length_m, give the length used (empty when not extended).\n"
         "Rows go as they finish to the progress file .JOB-sweep.partial, whose rows --resume\n"
         "keeps after a kill; memory does not grow with the variants (" +
         std::to_string(kRowsWaitingPerWorker) +
         " rows per worker wait).\n"
         "A progress line goes to standard error when it is a terminal.";
}

int sweepCommand(const Invocation& call) {
  SweepRequest r = call.values.sweep;
  r.folder = call.job.folder;
  r.jobId = call.job.jobId;
  r.extendDomain = call.values.extendDomain;
  r.resolution = call.values.resolution;
  // A progress line only when standard error is a terminal: the program's
  // standard error is a checked stream over its descriptor.
  const auto* errStream = dynamic_cast<const CheckedStream*>(&call.err);
  // The cast gives null when err is some other kind of stream, such as a string stream. The null
  // test must come first, and such a stream gets no progress line.
  r.progress = errStream != nullptr && errStream->isTerminal();
  // The result of runSweep is the exit status as it stands; unlike the plan and history commands,
  // nothing is translated here.
  return runSweep(r, call.out, call.err);
}

}  // namespace korva
