// Program entry: with no arguments, the console dialogue runs one job from
// the job identifier to the final summary; with arguments, a command.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "run/run_sequence.h"
#include "calibrate/calibrate_command.h"
#include "sweep/sweep_command.h"

int main(int argc, char** argv) {
  if (argc <= 1) return korva::runProgram(std::cin, std::cout);

  CLI::App app("korva: intermixed product of a continuous caster's grade change");
  app.require_subcommand(1);
  korva::SweepOptions sweep;
  CLI::App* sweepCmd = korva::addSweepCommand(app, sweep);
  korva::CalibrateOptions calibrate;
  CLI::App* calibrateCmd = korva::addCalibrateCommand(app, calibrate);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e, std::cout, std::cerr);
    return status == 0 ? 0 : 2;
  }
  if (sweepCmd->parsed()) {
    sweep.progress = ::isatty(STDERR_FILENO) != 0;
    return korva::runSweep(sweep, std::cout, std::cerr);
  }
  if (calibrateCmd->parsed()) return korva::runCalibrate(calibrate, std::cout, std::cerr);
  return 2;
}
