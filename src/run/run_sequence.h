// The run sequence: one straight pass from the job dialogue to the final
// summary box.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace korva {

// Runs one job with the given console, in the given folder (empty: the
// current one). A failed write is reported on the console and on
// standardError (when given). Returns the exit status: 0 for a complete run,
// 1 for a fatal stop.
int runProgram(std::istream& consoleIn, std::ostream& console,
               const std::filesystem::path& folder = {}, std::ostream* standardError = nullptr);

}  // namespace korva
