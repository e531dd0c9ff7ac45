// Program entry: with no arguments, the console dialogue, from the job
// identifier to the final summary; with arguments, the command line
// (korva run, korva check, --help, --version).
#include <unistd.h>

#include <iostream>

#include "cli/command_line.h"
#include "run/run_sequence.h"
#include "store/checked_file.h"

int main(int argc, char** argv) {
  // Standard output and standard error through checked streams: a console
  // that cannot be written (korva > /dev/full) ends the run with status 1.
  // A terminal sees each line as it is written.
  korva::CheckedStream console(STDOUT_FILENO, "standard output", ::isatty(STDOUT_FILENO) == 1);
  korva::CheckedStream errors(STDERR_FILENO, "standard error", true);
  if (argc <= 1) return korva::runProgram(std::cin, console, {}, &errors);
  return korva::runCommandLine(argc, argv, console, errors);
}
