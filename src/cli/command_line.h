// The command line of korva, parsed with CLI11:
//   korva                 the console dialogue (no arguments at all)
//   korva run JOB         a run without the dialogue
//   korva check JOB       the case in memory, no file written
//   korva --help, korva run --help, korva check --help, korva --version
// Usage errors (an unknown option, a missing argument) end with status 2,
// the message on standard error.
#pragma once

#include <iosfwd>

namespace korva {

// Parses argv and runs the command; returns the exit status. Help and the
// version go to `out`, usage errors to `err`.
int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace korva
