// The one rule for a number given outside the deck: an option value
// ("--vary boxLen2=1:4:3", "--fit boxLen2=1:4") or a cell of a CSV file a
// command reads. The deck's own free-format reals follow the reader's rule
// (textio/reader.h) instead.
//
// A number is decimal: an optional sign, digits with an optional point, and
// an optional exponent ("12", "-3", "+1.5", ".5", "5.", "1e3", "1.5E-03").
// The whole text is the number: no blanks or other characters around it.
// Refused, each with a message quoting the text: hexadecimal ("0x1p2"),
// "inf", "nan" and their spellings, a value beyond the range of a double,
// and an empty text ("''").
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/error.h"

namespace korva {

// The value of a decimal number; the error says why the text is none, e.g.
// "'0x1p2' is not a decimal number (hexadecimal is not read)".
Result<double> readDecimal(std::string_view text);

// A whole number: an optional sign and digits only, within the range of a
// 64-bit integer ("'2.5' is not a whole number").
Result<std::int64_t> readWhole(std::string_view text);

}  // namespace korva
