// The command `korva sweep JOB --vary NAME=FROM:TO:N [--vary ...] [-j N]
// [--shard K/N] [--force]` and `korva sweep JOB --merge`: runs the deck once
// per variant of the grid, in memory and in parallel, and writes the rows
// (sweep_files.h); or joins the shard files of the job's folder.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace korva {

struct SweepOptions {
  std::string job;                // identifier or path of a .inp file
  std::filesystem::path folder;   // -C: the folder of the job (empty: current)
  std::vector<std::string> vary;  // NAME=FROM:TO:N, in order
  int workers = 0;                // 0: one per core
  std::string shard;              // K/N, empty for the whole sweep
  bool merge = false;
  bool force = false;             // replace existing sweep files
  bool progress = false;          // show the progress line (standard error is a terminal)
};

// Exit statuses: 0 when at least one variant ran to its end (or the merge
// succeeded), 1 when none did or the sweep was refused, 2 for a usage error.
int runSweep(const SweepOptions& options, std::ostream& out, std::ostream& err);

// Adds the "sweep" subcommand to the command line, filling `options`.
CLI::App* addSweepCommand(CLI::App& app, SweepOptions& options);

}  // namespace korva
