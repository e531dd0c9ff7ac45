// Names given as arguments or option values (JOB, -C, a curve, a table of
// samples, -o, the quantities of --fit and --vary), refused before anything
// is looked up when they hold a control character (store/file_names.h), so
// that no message or file name ever carries one raw. The validator adds
// nothing to the help.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "store/file_names.h"

namespace korva {

inline CLI::Validator nameOption() {
  return CLI::Validator([](std::string& text) { return controlByteProblem(text); }, "", "name");
}

}  // namespace korva
