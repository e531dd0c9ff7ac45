// The sweep of one job: checks the ranges against the deck, runs every
// variant of the grid (or of one shard) in memory on worker threads, and
// writes JOB-sweep.csv and JOB-sweep.json (a shard's: JOB-sweep-K-of-N.*)
// from the rows its progress file kept as they finished (sweep_progress.h);
// or joins the shard files of the job's folder into the whole sweep's.
// `korva sweep` (the cli room) calls it once the job is located.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace korva {

struct SweepRequest {
  std::filesystem::path folder;   // the job's folder (empty: the current one)
  std::string jobId;              // four characters
  std::vector<std::string> vary;  // NAME=FROM:TO:N, in order
  int workers = 0;                // 0: one per CPU the process may run on
  std::string shard;              // K/N, empty for the whole sweep
  bool merge = false;             // join the shard files instead
  bool force = false;             // replace existing sweep files, discard a progress file
  bool resume = false;            // keep the rows of the progress file, run the rest
  bool progress = false;          // the progress line on `err` (a terminal)
  bool extendDomain = false;      // run clipped variants again on a longer domain
  int resolution = 1;             // the grids' level of every variant; 0: one converged level
};

// Returns the exit status: 0 when at least one variant ran to its end (or
// the merge succeeded), 1 when none did, or the sweep was refused (a quantity
// that cannot change this deck's answer, a missing deck, sweep files that
// exist already, a progress file without --resume or --force, or one of
// another sweep with --resume), or the merge failed, 2 for malformed or contradictory
// arguments. A summary line goes to `out`, every refusal to `err`.
int runSweep(const SweepRequest& request, std::ostream& out, std::ostream& err);

}  // namespace korva
