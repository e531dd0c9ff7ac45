/*
 * Defines the band command's options, its help text and the step from parsed values to a run.
 * Parsing writes into the BandJob held in CommandValues; bandCommand later copies that job, adds
 * the settings kept outside it and hands it to runBandJob. The sampling itself happens there, not
 * here.
 */
#include "cli/band_command.h"

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/name_option.h"
#include "cli/number_option.h"
#include "run/deck_quantities.h"

namespace korva {

// CLI11 keeps references to the fields bound here, so values must outlive the parsing. An option
// that is not given leaves its field alone: the defaults quoted in the help (256, 1, 0.01) have to
// agree with what BandJob starts with.
void addBandOptions(CLI::App& command, CommandValues& values) {
  BandJob& o = values.band;
  // take_all keeps every --vary of the command line, so several quantities can be varied in one
  // band.
  command
      .add_option("--vary", o.vary,
                  "The distribution of a quantity: normal:SD (centred on the deck's value, SD in "
                  "the quantity's unit or SD% of the value), uniform:LOW:HIGH or "
                  "triangular:LOW:MODE:HIGH, truncated to the values the deck accepts")
      ->type_name("NAME=DIST")
      ->check(nameOption())
      ->take_all();
  // Both ends of the range are accepted. The first is spelled as std::int64_t because CLI::Range
  // deduces one type from its two arguments.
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
  // At the default risk and 256 samples, the allowed share is 2.56 samples if none is left out, so
  // a smaller risk calls for more samples to resolve it.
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
  command
      .add_option("--fractions", o.fractions,
                  "A korva fit --json report: its six volume fractions drawn together from their "
                  "covariance, each sample summing to 1")
      ->type_name("FIT.json")
      ->check(nameOption());
  command
      .add_option("--calibration", o.calibration,
                  "A korva calibrate --json report: its calibrated values drawn together from "
                  "their covariance")
      ->type_name("CAL.json")
      ->check(nameOption());
  addWorkersOption(command, o.workers);
  // The shards split the samples without overlap: 2/4 takes samples 2, 6, 10 and so on, and the
  // other three shards take the rest.
  command
      .add_option("--shard", o.shard,
                  "Run only the samples K, K+N, K+2N, ... of the same samples and write "
                  "JOB-band-K-of-N.json")
      ->type_name("K/N");
  command.add_flag("--merge", o.merge,
                   "Join the shard files JOB-band-K-of-N.json of the folder, run with the same "
                   "options, into the band's files");
  command.add_flag("--force", o.force, "Replace existing band files");
  addResolution(command, values, kSetLevel);
}

// The quantity list comes from deckQuantityHelp, while the rest is fixed text, wrapped by hand,
// that must be kept in step with the run. By its rule, ALPHA of 0.01 puts the old cut at the 1%
// point and the new cut at the 99% point.
std::string bandAbout() {
  return deckQuantityHelp() +
         "Every sample is a run of the deck in memory with its values typed in, drawn from a\n"
         "Latin hypercube before any runs, so the same command gives the same files on any\n"
         "number of workers. A sample whose answer does not hold, or that stopped, is counted\n"
         "and left out of the statistics. The old cut at risk ALPHA is the ALPHA point of the\n"
         "samples' old cuts, the new cut the 1 - ALPHA point of their new cuts, each with its\n"
         "sampling error. JOB-band.csv holds one row per sample (its values, status and the\n"
         "selected criterion's cuts), JOB-band.json the statistics of every criterion and\n"
         "the deciding profiles' percent points along the product (docs/band.md), and\n"
         "JOB-band.html draws them. The shards of a job array (--shard K/N) each write\n"
         "JOB-band-K-of-N.json; the same command with --merge in place of --shard joins\n"
         "them into the same files as the whole band.";
}

int bandCommand(const Invocation& call) {
  BandJob job = call.values.band;
  // Without one of these three sources nothing would differ between samples. The test holds for
  // --shard and --merge too, which repeat the options of the whole band.
  if (job.vary.empty() && job.fractions.empty() && job.calibration.empty()) {
    call.err << call.lead
             << "give --vary NAME=DIST, --fractions FIT.json or --calibration "
                "CAL.json\n";
    return kExitUsage;
  }
  job.folder = call.job.folder;
  job.jobId = call.job.jobId;
  job.json = call.values.shared.json;
  job.resolution = call.values.resolution;
  // The job only borrows the error stream, which must stay alive until runBandJob returns; the
  // notes thus stay apart from what goes to call.out.
  job.notes = &call.err;
  const Status done = runBandJob(job, call.out);
  return done.ok() ? kExitComplete : call.refuse(done.error());
}

}  // namespace korva
