// The answers a user types at the console during the dialogue.
#pragma once

#include <string>
#include <string_view>

#include "store/run_streams.h"

namespace korva {

// Flushes the console, so that the question is seen, and every open file, so
// that they hold what the run wrote while it waits; then reads the next line
// typed, as it stands. The end of the console input leaves nothing to decide
// with: endMessage goes to the console as one free-format line and the run
// stops.
std::string readConsoleAnswer(
    RunStreams& rs, std::string_view endMessage = "Error: console input ended before an answer");

// What a typed line answers to a yes-or-no question, blanks around it aside:
// "y", "Y" or "yes" is yes; "n", "N" or "no" is no (either word in any mix
// of cases); anything else, the empty line included, is no answer.
enum class YesNo { Yes, No, Unclear };
YesNo yesNoOf(std::string_view line);

// Reads lines until one answers yes or no and returns whether it was yes.
// After a line that answers neither, the console gets
// "Please answer y (yes) or n (no)." and `question` again, each as one
// free-format line. The end of the console input stops as readConsoleAnswer
// does.
bool askYesNo(RunStreams& rs, std::string_view question, std::string_view endMessage);

}  // namespace korva
