// The run sequence: one straight pass from the job dialogue to the final
// summary box.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace korva {

// Runs one job with the given console, in the given folder (empty: the
// current one). Returns the exit status: 0 for a complete run, 1 for a fatal
// stop.
int runProgram(std::istream& consoleIn, std::ostream& console,
               const std::filesystem::path& folder = {});

}  // namespace korva
