// Program entry: with no arguments, the console dialogue, from the job
// identifier to the final summary; with arguments, the command line
// (korva run, korva check, --help, --version).
#include <iostream>

#include "cli/command_line.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  if (argc <= 1) return korva::runProgram(std::cin, std::cout);
  return korva::runCommandLine(argc, argv, std::cout, std::cerr);
}
