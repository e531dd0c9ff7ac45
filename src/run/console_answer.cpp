#include "run/console_answer.h"

namespace korva {

std::string readConsoleAnswer(RunStreams& rs, std::string_view endMessage) {
  // The question is seen, and the files hold what the run wrote so far, while
  // the run waits (it may be ended there).
  flushAll(rs);
  std::string line;
  if (!readRawLine(rs.consoleSource, &line)) {
    if (rs.consoleSource.lineTooLong) {
      stopWith(rs, {Dest::Console},
               {"Error: " + rs.consoleSource.where() + ": line longer than " +
                std::to_string(kMaxLineLength) + " characters (64 KiB)"});
    }
    stopWith(rs, {Dest::Console}, {endMessage});
  }
  return line;
}

}  // namespace korva
