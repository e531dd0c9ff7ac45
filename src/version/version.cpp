/*
 * Assembles the one-line version text by appending its parts in order.
 */
#include "version/version.h"

namespace korva {

std::string versionLine() {
  std::string line = "korva ";
  line += programVersion();
  // An empty revision drops the parentheses too, giving "korva 0.3.0, model 2.3d".
  if (!buildRevision().empty()) {
    line += " (";
    line += buildRevision();
    line += ")";
  }
  line += ", model ";
  line += kModelVersion;
  return line;
}

}  // namespace korva
