#include "run/console_answer.h"

namespace korva {

std::string readConsoleAnswer(RunStreams& rs, std::string_view endMessage) {
  flushConsole(rs);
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
