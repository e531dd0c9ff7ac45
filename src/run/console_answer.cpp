/*
 * Reads what the user types and turns it into a yes or no. askYesNo loops over readConsoleAnswer
 * and yesNoOf until the answer is clear; the caller must have written the question once
 * beforehand, since the loop writes it only after an unclear line.
 */
#include "run/console_answer.h"

#include <cctype>

namespace korva {

std::string readConsoleAnswer(RunStreams& rs, std::string_view endMessage) {
  // The question is seen, and the files hold what the run wrote so far, while
  // the run waits (it may be ended there).
  flushAll(rs);
  std::string line;
  if (!readRawLine(rs.consoleSource, &line)) {
    // A failed read has two causes; the over-long line is told apart first, so that it is not
    // reported as the end of input.
    if (rs.consoleSource.lineTooLong) {
      stopWith(rs, {Dest::Console},
               {"Error: " + rs.consoleSource.where() + ": line longer than " +
                std::to_string(kMaxLineLength) + " characters (64 KiB)"});
    }
    stopWith(rs, {Dest::Console}, {endMessage});
  }
  return line;
}

YesNo yesNoOf(std::string_view line) {
  const std::size_t b = line.find_first_not_of(" \t");
  if (b == std::string_view::npos) return YesNo::Unclear;
  const std::size_t e = line.find_last_not_of(" \t");
  // Both positions are inclusive, hence the + 1: "  Yes " has b = 2 and e = 4, which gives three
  // characters.
  std::string word(line.substr(b, e + 1 - b));
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word == "y" || word == "yes") return YesNo::Yes;
  if (word == "n" || word == "no") return YesNo::No;
  return YesNo::Unclear;
}

bool askYesNo(RunStreams& rs, std::string_view question, std::string_view endMessage) {
  for (;;) {
    const YesNo a = yesNoOf(readConsoleAnswer(rs, endMessage));
    if (a != YesNo::Unclear) return a == YesNo::Yes;
    writeLine(rs, {Dest::Console}, {"Please answer y (yes) or n (no)."});
    writeLine(rs, {Dest::Console}, {question});
  }
}

}  // namespace korva
