#include "run/console_answer.h"

namespace korva {

std::string readConsoleAnswer(RunStreams& rs, std::string_view endMessage) {
  flushConsole(rs);
  std::string line;
  if (!readRawLine(rs.consoleSource, &line)) stopWith(rs, {Dest::Console}, {endMessage});
  return line;
}

}  // namespace korva
