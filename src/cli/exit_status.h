// The exit statuses of the commands; each means one thing.
#pragma once

namespace korva {

inline constexpr int kExitComplete = 0;  // the run (or check) went to its end
inline constexpr int kExitStopped = 1;   // an input error or a stopped run; nothing was run
inline constexpr int kExitUsage = 2;     // the command line itself is wrong
inline constexpr int kExitWarnings = 3;  // --strict: complete, but with warnings (not notes)
inline constexpr int kExitDoesNotHold = 4;  // complete, but its answer does not hold; above 3

}  // namespace korva
