#include "run/run_sequence.h"

#include <istream>
#include <memory>
#include <ostream>

#include "run/case_store.h"
#include "run/run_streams.h"

namespace korva {

int runProgram(std::istream& consoleIn, std::ostream& console,
               const std::filesystem::path& folder) {
  auto store = std::make_unique<CaseStore>();
  RunStreams rs;
  rs.consoleIn = &consoleIn;
  rs.console = &console;
  rs.folder = folder;
  rs.consoleSource.in = &consoleIn;
  rs.consoleSource.name = "console";
  try {
    // The stages are called here in their order as they land.
    (void)store;
  } catch (const FatalStop& stop) {
    return stop.status;
  }
  return 0;
}

}  // namespace korva
