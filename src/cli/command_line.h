// The command line of korva, parsed with CLI11 and built from the command
// table (command_table.h):
//   korva                 the console dialogue (no arguments at all; main.cpp)
//   korva COMMAND ...     one row of the table: run, check, report, sweep,
//                         fit, calibrate
//   korva --help, korva COMMAND --help, korva --version
// Usage errors (no command, an unknown option, a missing argument) end with
// status 2, the message on standard error.
#pragma once

#include <iosfwd>

namespace korva {

// Parses argv and runs the command; returns the exit status. Help and the
// version go to `out`, usage errors to `err`. `oneScreen`: both are the same
// terminal (cli/same_screen.h), so a message a command shows on `out` is not
// repeated on `err`.
int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool oneScreen = false);

}  // namespace korva
