// `korva sweep JOB --vary NAME=FROM:TO:N [--vary ...] [-j N] [--shard K/N]
// [--force]` and `korva sweep JOB --merge`: the options of the command; the
// work is the sweep room's (sweep/sweep_job.h).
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
  std::string job;                  // the JOB argument (cli/job_argument.h)
  std::filesystem::path directory;  // -C
  std::vector<std::string> vary;
  int workers = 0;
  std::string shard;
  bool merge = false;
  bool force = false;
};

// Adds the "sweep" subcommand to the command line, filling `options`.
CLI::App* addSweepCommand(CLI::App& app, SweepOptions& options);

// Runs the parsed command: locates the job, then the sweep. The progress
// line goes to `err` only when `err` is standard error and that is a
// terminal.
int sweepCommand(const SweepOptions& options, std::ostream& out, std::ostream& err);

}  // namespace korva
