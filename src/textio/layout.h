// The record layout writer: renders a layout string such as
// "(A6,3X,3(3X,F8.3,3X),3X,A6)" with the values of one write statement.
//
// Grammar of a layout string (parsed once, by parseLayout):
//   layout     := '(' items ')'
//   items      := item (',' item)*
//   item       := 'text'            quoted text; '' inside stands for '
//               | [n] 'X'           n blanks (n defaults to 1)
//               | [n] '/'           ends the line, starts a new one (n times)
//               | [r] 'A' [w]       text in full length, or in w columns
//               | [r] 'I' w         integer right-justified in w columns
//               | [r] 'F' w '.' d   fixed point, d digits after the point
//               | [r] 'E' w '.' d   mantissa .d1..dd, E, sign, two digits
//               | [sign] k 'P'      scale factor (1P) for the E that follow
//               | [r] '(' items ')' group repeated r times
// Descriptor letters may be upper or lower case; blanks between items are
// ignored; the comma may be left out before and after a '/' and after a kP
// ("1PE15.6", "'text'/"). A text may also be enclosed in double quotes (""
// inside stands for "). Counts and widths are at least 1, d at most 40, and
// groups nest at most 15 deep.
//
// A value too wide for its numeric field fills it with asterisks; no zero is
// written before the point, except a single zero in a field that would
// otherwise hold no digit ("0." for 0.3 in F3.0). A negative value that
// rounds to zero, like a negative zero, keeps its minus sign ("-.00"). nX
// writes its blanks even at the end of a line. When values remain after the
// last descriptor, a new line starts and the layout is reused from its last
// top-level group (with that group's repeat count), or from its beginning if
// it has none. When no values remain, writing stops at the next descriptor
// that needs a value, or at the closing parenthesis.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "textio/value.h"

namespace korva {

struct LayoutProgram;  // the parsed form

// A parsed layout string. Cheap to copy (shares the parsed form).
struct Layout {
  std::shared_ptr<const LayoutProgram> program;
  std::string source;  // the layout string as given
};

// Parses a layout string. A malformed string is a fault of the program, not of
// its input: it throws std::invalid_argument naming the string and the place.
Layout parseLayout(std::string_view text);

// Renders one write statement: the lines it produces, each ending in '\n'.
// A value whose kind does not fit its descriptor (a text for an F) is a fault
// of the program: it throws std::invalid_argument.
std::string renderLayout(const Layout& layout, std::span<const Value> values);
std::string renderLayout(const Layout& layout, std::initializer_list<Value> values);

// The digits of a non-negative value rounded to d places after the point,
// exactly as std::to_chars(..., std::chars_format::fixed, d) gives them for
// the value as a double ("0.5000", "12"): the F descriptor's digits.
// Returns their count, or -1 when they do not fit in size characters.
int fixedDigits(char* buf, std::size_t size, float ax, int d);

// Renders and writes to the stream.
void writeLayout(std::ostream& out, const Layout& layout,
                 std::initializer_list<Value> values = {});

}  // namespace korva
