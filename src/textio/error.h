// The one error value of everything outside a run: what went wrong, with the
// file and the line it concerns when there is one. Readers and commands
// return it (in a Result when they make a value, as a Status when they do
// not); a run's own stop goes through the run streams instead.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace korva {

struct Error {
  std::string file;  // empty when the error concerns no file
  int line = 0;      // 0 when it concerns no single line
  std::string message;

  // An error of no file, of a whole file, or of one line of a file.
  static Error plain(std::string message) { return Error{"", 0, std::move(message)}; }
  static Error inFile(std::string file, std::string message) {
    return Error{std::move(file), 0, std::move(message)};
  }
  static Error at(std::string file, int line, std::string message) {
    return Error{std::move(file), line, std::move(message)};
  }

  // "FILE line N: message", "FILE: message" or "message".
  std::string text() const {
    if (file.empty()) return message;
    if (line > 0) return file + " line " + std::to_string(line) + ": " + message;
    return file + ": " + message;
  }
};

// A value or the error that kept it from being made.
template <class T>
class Result {
 public:
  Result(T v) : value_(std::move(v)) {}
  Result(Error e) : error_(std::move(e)) {}
  bool ok() const { return value_.has_value(); }
  const T& operator*() const& { return *value_; }
  T& operator*() & { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  const Error& error() const { return error_; }

 private:
  std::optional<T> value_;
  Error error_;
};

// The outcome of a call that makes no value: fine, or the error.
class Status {
 public:
  Status() = default;
  Status(Error e) : error_(std::move(e)) {}
  static Status fine() { return Status(); }
  bool ok() const { return !error_.has_value(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace korva
