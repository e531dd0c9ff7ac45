// Numbers given as option values, held to korva's one number rule
// (textio/number_parse.h) before CLI11 converts them, which would take
// hexadecimal ("0x1p3"), "inf" and "nan" too. The validators add nothing to
// the help.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "textio/number_parse.h"

namespace korva {

inline CLI::Validator decimalOption() {
  return CLI::Validator(
      [](std::string& text) {
        const Result<double> v = readDecimal(text);
        return v.ok() ? std::string() : v.error().message;
      },
      "", "decimal");
}

inline CLI::Validator wholeOption() {
  return CLI::Validator(
      [](std::string& text) {
        const Result<std::int64_t> v = readWhole(text);
        return v.ok() ? std::string() : v.error().message;
      },
      "", "whole");
}

}  // namespace korva
