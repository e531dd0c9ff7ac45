// Program entry: with no arguments, the console dialogue, from the job
// identifier to the final summary; with arguments, the command line, one
// command of the command table (cli/command_table.h), --help or --version.
#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "cli/command_line.h"
#include "cli/same_screen.h"
#include "run/run_sequence.h"
#include "store/checked_file.h"

int main(int argc, char** argv) {
  // A write beyond a file-size limit (ulimit -f) fails with its reason, as
  // on a full disk, instead of ending the program without a word; a signal
  // the program was started to catch or ignore is left as it is.
  struct sigaction fileSize {};
  if (::sigaction(SIGXFSZ, nullptr, &fileSize) == 0 && fileSize.sa_handler == SIG_DFL &&
      (fileSize.sa_flags & SA_SIGINFO) == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
  }
  // Standard output and standard error through checked streams: a console
  // that cannot be written (korva > /dev/full) ends the run with status 1.
  // A terminal sees each line as it is written.
  korva::CheckedStream console(STDOUT_FILENO, "standard output", ::isatty(STDOUT_FILENO) == 1);
  korva::CheckedStream errors(STDERR_FILENO, "standard error", true);
  const int status = argc <= 1
                         ? korva::runProgram(std::cin, console, {}, &errors)
                         : korva::runCommandLine(argc, argv, console, errors,
                                                 korva::sameScreen(STDOUT_FILENO, STDERR_FILENO));
  // Whatever a command wrote to standard output (a report, a path, its help)
  // must have reached it: a write that failed, here at the last flush or
  // earlier, ends with status 1 and the reason, said once (a run says it as
  // it stops).
  if (!console.drain()) {
    if (!console.reported) errors << "korva: " << console.failure() << '\n' << std::flush;
    return 1;
  }
  return status;
}
