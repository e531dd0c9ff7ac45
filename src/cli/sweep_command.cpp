#include "cli/sweep_command.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>

#include "cli/exit_status.h"
#include "cli/job_argument.h"
#include "cli/number_option.h"
#include "store/checked_file.h"
#include "sweep/sweep_job.h"

namespace korva {

CLI::App* addSweepCommand(CLI::App& app, SweepOptions& o) {
  CLI::App* cmd = app.add_subcommand(
      "sweep", "Run a job's deck over ranges of its values, in memory and on every core");
  cmd->add_option("JOB", o.job,
                  "The job: its four-character identifier (the deck JOB.inp in the folder), or "
                  "the path of its deck")
      ->required();
  cmd->add_option("-C", o.directory, "Work in folder DIR: JOB is taken from there")
      ->type_name("DIR");
  cmd->add_option("--vary", o.vary,
                  "N values from FROM to TO inclusive, evenly spaced (N = 1 takes FROM); "
                  "two or more --vary give the full grid")
      ->type_name("NAME=FROM:TO:N")
      ->take_all();
  cmd->add_option("-j,--jobs", o.workers, "Worker threads (default: one per core)")
      ->type_name("N")
      ->check(wholeOption())
      ->check(CLI::Range(1, 1000000));
  cmd->add_option("--shard", o.shard,
                  "Run only the variants K, K+N, K+2N, ... (numbered from 1 in grid order) and "
                  "write JOB-sweep-K-of-N.csv and .json")
      ->type_name("K/N");
  cmd->add_flag("--merge", o.merge,
                "Join the shard files JOB-sweep-K-of-N.json of the folder into JOB-sweep.csv and "
                ".json");
  cmd->add_flag("--force", o.force, "Replace existing sweep files");
  cmd->footer(
      "NAME is a scalar of the deck by its name (nstrand, sectionDim1, sectionDim2, tendbm,\n"
      "boxLen1, boxLen2, initialFillLength, akshll, expn1, expn2, fracsh, domainLeadLength,\n"
      "domainLength, baseDispersion, rho, criterionChoice), or tundishScale (every tundish\n"
      "content times the value), openContent (the tundish content at ladle open in tonnes,\n"
      "by the same scaling) or speedScale (every casting speed times the value), each in the\n"
      "deck's unit. nstrand and criterionChoice take whole values only. A variant is the run\n"
      "of the deck with its values typed in; no per-run file is written.\n"
      "Each row of JOB-sweep.csv and .json: the variant number, the varied values, dold,\n"
      "dnew, dist and the downgraded tonnes of every criterion, the selected criterion's,\n"
      "the heat boundary offset, the status (\"ok\" or the error that stopped the variant)\n"
      "and the warnings. A progress line goes to standard error when it is a terminal.\n\n"
      "Exit status:\n"
      "  0  at least one variant ran to its end (--merge: the files were joined)\n"
      "  1  no variant ran to its end, or the sweep was refused (a quantity that cannot\n"
      "     change this deck's answer, no deck, sweep files exist and no --force), or\n"
      "     the shard files do not make one whole sweep\n"
      "  2  usage error: an unknown option, a malformed or contradictory argument\n");
  return cmd;
}

int sweepCommand(const SweepOptions& o, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<JobLocation> job = locateJob(o.job, o.directory, &error);
  if (!job) {
    err << "korva sweep: " << error << '\n';
    return kExitUsage;
  }
  SweepRequest r;
  r.folder = job->folder;
  r.jobId = job->jobId;
  r.vary = o.vary;
  r.workers = o.workers;
  r.shard = o.shard;
  r.merge = o.merge;
  r.force = o.force;
  // A progress line only when standard error is a terminal: the program's
  // standard error is a checked stream over its descriptor.
  const auto* errStream = dynamic_cast<const CheckedStream*>(&err);
  r.progress = errStream != nullptr && errStream->isTerminal();
  return runSweep(r, out, err);
}

}  // namespace korva
