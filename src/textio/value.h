// One value of a write statement: an integer, a real or a text.
//
// A text Value borrows the characters it shows: it holds a view, not a copy.
// Render it within the statement that makes it, as in
//   writeLine(rs, {Dest::Console}, {"file " + name});
// where the temporary string lives to the end of the call; a Value kept past
// that statement points at freed text.
#pragma once

#include <string>
#include <string_view>

#include "textio/fixed_text.h"

namespace korva {

struct Value {
  enum Kind { Int, Real, Text };
  Kind kind;
  int i = 0;
  float r = 0;
  std::string_view s;

  Value(int v) : kind(Int), i(v) {}
  Value(float v) : kind(Real), r(v) {}
  Value(double v) : kind(Real), r(static_cast<float>(v)) {}
  Value(std::string_view v) : kind(Text), s(v) {}
  Value(const char* v) : kind(Text), s(v) {}
  Value(const std::string& v) : kind(Text), s(v) {}
  template <int N>
  Value(const FixedText<N>& v) : kind(Text), s(v.view()) {}
};

}  // namespace korva
