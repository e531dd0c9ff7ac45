#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "cli/calibrate_command.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/fit_command.h"
#include "cli/sweep_command.h"
#include "version/version.h"

namespace korva {

namespace {

constexpr const char* kExitStatuses =
    "Exit status:\n"
    "  0  complete: the run (or check) went to its end\n"
    "  1  an input error or a stopped run (the message says why), or results\n"
    "     of the job exist and --force was not given\n"
    "  2  usage error: an unknown option, a missing or malformed argument\n"
    "  3  --strict only: complete, but the run gave warnings\n";

constexpr const char* kJobHelp =
    "The job: its four-character identifier (the deck JOB.inp in the folder), or the path of "
    "its deck (the folder is the deck's, the identifier its stem)";

void addCommonOptions(CLI::App& command, CommandOptions& options) {
  command.add_option("JOB", options.job, kJobHelp)->required();
  command.add_option("-C", options.directory, "Work in folder DIR: JOB is taken from there")
      ->type_name("DIR");
  command.add_flag("-q,--quiet", options.quiet, "Write nothing to standard output");
  command.add_flag("--strict", options.strict,
                   "End with status 3 when the case ran to its end with warnings");
}

}  // namespace

int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "korva predicts the intermixed product of a continuous caster's grade change.\n"
      "Without arguments it asks for the job at the console, as it always has.",
      "korva"};
  app.set_version_flag("--version", versionLine(), "Show the program's and the model's version");
  app.require_subcommand(1);
  app.footer(kExitStatuses);

  CommandOptions options;
  CLI::App* run = app.add_subcommand("run", "Run a job without the dialogue");
  addCommonOptions(*run, options);
  run->add_flag("--force", options.force,
                "Replace the job's existing result files and its stored tundish result");
  run->footer(std::string(
                  "Runs the job as the dialogue would, reading nothing from standard input,\n"
                  "and writes every result file beside the deck, with JOB.json and JOB.csv.\n"
                  "The console goes to standard output, every warning and error also to\n"
                  "standard error. If any result file of the job exists (or the stored\n"
                  "tundish result that the deck asks to compute), nothing is changed and\n"
                  "the status is 1, unless --force is given.\n\n") +
              kExitStatuses);

  CLI::App* check =
      app.add_subcommand("check", "Run a case in memory and show its warnings and errors");
  addCommonOptions(*check, options);
  check->footer(std::string(
                    "Runs the whole case in memory, exactly as a run would, but writes no\n"
                    "file at all. Prints every warning and the first fatal error, each with\n"
                    "the file and line it is about where it has one. Status 0 when the deck\n"
                    "would run to its end, 1 otherwise. Every warning and the error also go\n"
                    "to standard error, with --quiet too.\n\n"
                    "Exit status:\n"
                    "  0  the case would run to its end\n"
                    "  1  it would stop (the message says why), or the deck cannot be read\n"
                    "  2  usage error: an unknown option, a missing or malformed argument\n"
                    "  3  --strict only: it would run to its end, with warnings\n"));

  CLI::App* report = app.add_subcommand("report", "Draw a job's report page again from its JOB.json");
  report->add_option("JOB", options.job,
                     std::string(kJobHelp) + ", or the path of its JOB.json")
      ->required();
  report->add_option("-C", options.directory, "Work in folder DIR: JOB is taken from there")
      ->type_name("DIR");
  report->add_flag("-q,--quiet", options.quiet, "Write nothing to standard output");
  report->footer(std::string(
                     "Draws the report page JOB.html again from the job's JOB.json, which a\n"
                     "complete run writes (the run writes the page too), without running the\n"
                     "job. The page replaces the one beside JOB.json and its path is printed.\n"
                     "A missing or broken JOB.json is an error (status 1) and leaves the page\n"
                     "that is there as it was.\n\n"
                     "Exit status:\n"
                     "  0  the page was drawn\n"
                     "  1  JOB.json is missing or broken, or the page cannot be written\n"
                     "  2  usage error: an unknown option, a missing or malformed argument\n"));

  SweepOptions sweepOptions;
  CLI::App* sweep = addSweepCommand(app, sweepOptions);
  FitOptions fitOptions;
  CLI::App* fit = addFitCommand(app, fitOptions);
  CalibrateOptions calibrateOptions;
  CLI::App* calibrate = addCalibrateCommand(app, calibrateOptions);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e, out, err);
    return status == 0 ? kExitComplete : kExitUsage;
  }
  if (run->parsed()) return runCommand(options, out, err);
  if (fit->parsed()) return runFit(fitOptions, out, err);
  if (report->parsed()) return reportCommand(options, out, err);
  if (sweep->parsed()) return sweepCommand(sweepOptions, out, err);
  if (calibrate->parsed()) return runCalibrate(calibrateOptions, out, err);
  return checkCommand(options, out, err);
}

}  // namespace korva
