// One value of a write statement: an integer, a real or a text.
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
