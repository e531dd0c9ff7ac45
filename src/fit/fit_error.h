// Errors of the fit as values: what went wrong, with the file and the line
// it concerns when there is one.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace korva {

struct FitError {
  std::string file;  // empty when the error concerns no file
  int line = 0;      // 0 when it concerns no single line
  std::string message;

  // "FILE line N: message", "FILE: message" or "message".
  std::string text() const {
    if (file.empty()) return message;
    if (line > 0) return file + " line " + std::to_string(line) + ": " + message;
    return file + ": " + message;
  }
};

// A value or the error that kept it from being made.
template <class T>
struct Result {
  std::optional<T> value;
  FitError error;

  Result(T v) : value(std::move(v)) {}
  Result(FitError e) : error(std::move(e)) {}
  bool ok() const { return value.has_value(); }
  const T& operator*() const { return *value; }
  const T* operator->() const { return &*value; }
};

}  // namespace korva
