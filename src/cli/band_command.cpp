#include "cli/band_command.h"

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/name_option.h"
#include "cli/number_option.h"
#include "run/deck_quantities.h"

namespace korva {

void addBandOptions(CLI::App& command, CommandValues& values) {
  BandJob& o = values.band;
  command
      .add_option("--vary", o.vary,
                  "The distribution of a quantity: normal:SD (centred on the deck's value, SD in "
                  "the quantity's unit or SD% of the value), uniform:LOW:HIGH or "
                  "triangular:LOW:MODE:HIGH, truncated to the values the deck accepts")
      ->type_name("NAME=DIST")
      ->check(nameOption())
      ->take_all()
      ->required();
  command.add_option("--samples", o.samples, "Samples of the inputs to run (default 256)")
      ->type_name("N")
      ->check(wholeOption())
      ->check(CLI::Range(std::int64_t{1}, kMaxBandSamples));
  command
      .add_option("--seed", o.seed,
                  "Seed of the Latin hypercube (default 1): the same seed gives the same samples "
                  "on any number of workers")
      ->type_name("S")
      ->check(wholeOption());
  command
      .add_option("--risk", o.risk,
                  "The risk of the cuts (default 0.01): each cut lies inside its grade's "
                  "transition in at most this share of the samples")
      ->type_name("ALPHA")
      ->check(decimalOption());
  command
      .add_option("--margin", o.margin,
                  "A fixed safety margin in m on each side of the deck's cuts, reported with "
                  "the risk it carries")
      ->type_name("M")
      ->check(decimalOption());
  addWorkersOption(command, o.workers);
  command.add_flag("--force", o.force, "Replace existing band files");
  addResolution(command, values, kSetLevel);
}

std::string bandAbout() {
  return deckQuantityHelp() +
         "Every sample is a run of the deck in memory with its values typed in, drawn from a\n"
         "Latin hypercube before any runs, so the same command gives the same files on any\n"
         "number of workers. A sample whose answer does not hold, or that stopped, is counted\n"
         "and left out of the statistics. The old cut at risk ALPHA is the ALPHA point of the\n"
         "samples' old cuts, the new cut the 1 - ALPHA point of their new cuts, each with its\n"
         "sampling error. JOB-band.csv holds one row per sample (its values, status and the\n"
         "selected criterion's cuts), JOB-band.json the statistics of every criterion\n"
         "(docs/band.md).";
}

int bandCommand(const Invocation& call) {
  BandJob job = call.values.band;
  job.folder = call.job.folder;
  job.jobId = call.job.jobId;
  job.json = call.values.shared.json;
  job.resolution = call.values.resolution;
  job.notes = &call.err;
  const Status done = runBandJob(job, call.out);
  return done.ok() ? kExitComplete : call.refuse(done.error());
}

}  // namespace korva
