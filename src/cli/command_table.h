// The table of korva's commands: one row per command with its name, its
// one-line summary, the shared options it takes, its own options, the text
// of its help footer, the exit statuses it can end with and the function
// that runs it. The command line (command_line.cpp) is built from the table
// and dispatches through it; the help footers and the man page's EXIT
// STATUS section are rendered from the same rows.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "band/band_job.h"
#include "calibrate/calibrate_job.h"
#include "cli/job_argument.h"
#include "fit/fit_job.h"
#include "history/history_job.h"
#include "plan/plan_job.h"
#include "plantlog/deck_from_log.h"
#include "sweep/sweep_job.h"
#include "textio/error.h"

namespace CLI {
class App;
}

namespace korva {

// The options several commands take, each defined once. A command's row
// says which of them it takes.
enum SharedOption : unsigned {
  kTakesJob = 1u << 0,     // the JOB argument, located relative to -C
  kTakesFolder = 1u << 1,  // -C DIR
  kTakesQuiet = 1u << 2,   // -q, --quiet: nothing on standard output
  kTakesStrict = 1u << 3,  // --strict: warnings end with status 3
  kTakesJson = 1u << 4,    // --json: the report as JSON
};

struct SharedValues {
  std::string job;                  // JOB as typed
  std::filesystem::path directory;  // -C DIR (empty: the current folder)
  bool quiet = false;
  bool strict = false;
  bool json = false;
};

// Every value the command line can give; the command that was parsed reads
// the shared ones and its own.
struct CommandValues {
  SharedValues shared;
  bool runForce = false;      // korva run --force
  bool extendDomain = false;  // korva run/check/sweep/calibrate --extend-domain
  int resolution = 1;         // --resolution N of the commands that run the model; 0: converged
  std::optional<double> counterAtOpen;  // --counter-at-open X (m) of korva run and report
  SweepRequest sweep;         // korva sweep's own options
  FitJob fit;                 // korva fit's own options
  std::string fitDeck;        // korva fit --deck JOB, as typed
  CalibrateJob calibrate;     // korva calibrate's own options
  PlanJob plan;               // korva plan's own options
  HistoryJob history;         // korva history's own options
  std::string historyJob;     // korva history's JOB, as typed
  BandJob band;               // korva band's own options
  DeckJob deck;               // korva deck's own options
};

// What a command's run function is handed: the values, the job located
// (when the command takes JOB), and the streams (`out` discards everything
// under --quiet).
struct Invocation {
  const CommandValues& values;
  JobLocation job;
  std::ostream& out;
  std::ostream& err;
  std::string_view lead;  // what each message of the command starts with
  // Standard output is shown on the same terminal as standard error: a
  // message written to `out` is not written to `err` again.
  bool oneScreen = false;

  // Where the copy on standard error of a message shown on `out` goes:
  // `err`, or null on one screen.
  std::ostream* errCopy() const { return oneScreen ? nullptr : &err; }

  // Writes lead + the error's text on `err`; returns status 1.
  int refuse(const Error& error) const;
};

// One status a command can end with and what it means for that command.
// Lines of the meaning are broken where the help footer breaks them.
struct ExitCase {
  int status;
  std::string meaning;
};

struct Command {
  std::string name{};
  // The line in `korva --help`.
  std::string summary{};
  // The shared options it takes (SharedOption bits).
  unsigned shared = 0;
  // What JOB may also be, after the deck's path; and a further file of the
  // job that JOB may name (".json": the job is the one of that file).
  std::string jobAlso{};
  std::string jobExtension{};
  // What -C DIR takes from DIR.
  std::string fromFolder{};
  // What each of its messages starts with ("korva sweep: ").
  std::string lead{};
  // Its own options, after the shared ones (--json comes last).
  void (*options)(CLI::App&, CommandValues&) = nullptr;
  // The help footer above the exit statuses.
  std::string about{};
  // Every status it can end with, in order.
  std::vector<ExitCase> statuses{};
  int (*run)(const Invocation&) = nullptr;
  // Whether these values leave JOB out (korva calibrate --history); null:
  // JOB is required.
  bool (*withoutJob)(const CommandValues&) = nullptr;
};

// The commands in the order `korva --help` lists them.
std::span<const Command> commandTable();

// Adds the command of row `c` to `app`: the shared options the row takes,
// in one order (JOB, -C, --quiet, --strict), then its own, then --json,
// and its help footer; the parsed values go to `values`.
CLI::App* addCommand(CLI::App& app, const Command& c, CommandValues& values);

// The statuses of `korva` itself, the general meaning of each.
std::span<const ExitCase> programStatuses();

// "Exit status:" and one line per status, as a help footer ends.
std::string exitStatusHelp(std::span<const ExitCase> statuses);

// The man page's EXIT STATUS section (from ".SH EXIT STATUS" to the end of
// its last status), rendered from the table.
std::string exitStatusManSection();

// A variable of the environment that korva reads, and what it does.
struct EnvironmentCase {
  std::string name;
  std::string meaning;
};

// Every variable korva reads.
std::span<const EnvironmentCase> environmentVariables();

// "Environment:" and each variable with its meaning, as the program's help
// footer gives them.
std::string environmentHelp();

// The man page's ENVIRONMENT section (from ".SH ENVIRONMENT" to the end of
// its last variable), rendered from the table.
std::string environmentManSection();

}  // namespace korva
