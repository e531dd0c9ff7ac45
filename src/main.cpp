// Program entry: runs one job from the console dialogue to the final summary.
#include <unistd.h>

#include <iostream>

#include "run/run_sequence.h"
#include "store/checked_file.h"

int main() {
  // Standard output and standard error through checked streams: a console
  // that cannot be written (korva > /dev/full) ends the run with status 1.
  // A terminal sees each line as it is written.
  korva::CheckedStream console(STDOUT_FILENO, "standard output", ::isatty(STDOUT_FILENO) == 1);
  korva::CheckedStream errors(STDERR_FILENO, "standard error", true);
  return korva::runProgram(std::cin, console, {}, &errors);
}
