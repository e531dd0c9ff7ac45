// The answers a user types at the console during the dialogue.
#pragma once

#include <string>

#include "store/run_streams.h"

namespace korva {

// Flushes the console, so that the question is seen, and every open file, so
// that they hold what the run wrote while it waits; then reads the next line
// typed, as it stands. The end of the console input leaves nothing to decide
// with: endMessage goes to the console as one free-format line and the run
// stops.
std::string readConsoleAnswer(
    RunStreams& rs, std::string_view endMessage = "Error: console input ended before an answer");

}  // namespace korva
