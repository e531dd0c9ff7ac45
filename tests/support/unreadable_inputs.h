// The inputs every command refuses before reading a byte: a path that is not
// a regular file (a named pipe, a folder, a link to an endless device) or a
// file over the 16 MiB input bound (in place, or behind a link). A command's
// test makes each of them where the command looks for an input and checks
// the refusal the message gives.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

#include "support/temp_folder.h"

namespace korva::testing {

// One byte over the bound; the file is sparse, so it costs no disk.
inline constexpr std::uintmax_t kOverTheBound = 16u * 1024 * 1024 + 1;

inline void makeOverTheBound(const fs::path& at) {
  writeFile(at, "over the bound\n");
  fs::resize_file(at, kOverTheBound);
}

struct UnreadableInput {
  const char* name;
  void (*make)(const fs::path& at, const fs::path& big);  // `big`: a file over the bound
  bool overTheBound;  // refused for its size, else for not being a regular file
};

inline constexpr UnreadableInput kUnreadableInputs[] = {
    {"named pipe",
     [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }, false},
    {"folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, false},
    {"link to an endless device",
     [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); }, false},
    {"file over 16 MiB", [](const fs::path& at, const fs::path&) { makeOverTheBound(at); }, true},
    {"link to a file over 16 MiB",
     [](const fs::path& at, const fs::path& big) { fs::create_symlink(big, at); }, true},
};

// What a message says of an unreadable input that it names `shown`.
inline std::string refusalOf(const UnreadableInput& input, const std::string& shown) {
  return shown + (input.overTheBound ? " is larger than 16 MiB (16777216 bytes)"
                                     : " is not a regular file; an input must be a regular file");
}

// Makes `at` into each unreadable input in turn (whatever was there removed
// first) and calls `check` with the refusal a message naming the file `shown`
// gives for it; `at` is gone at the end. The file a link leads to lies in a
// folder of its own, so that `at`'s folder holds nothing else.
inline void forEachUnreadableInput(const fs::path& at, const std::string& shown,
                                   const std::function<void(const std::string& refusal)>& check) {
  TempFolder elsewhere;
  const fs::path big = elsewhere.path / "big";
  makeOverTheBound(big);
  for (const UnreadableInput& input : kUnreadableInputs) {
    SCOPED_TRACE(input.name);
    fs::remove_all(at);
    input.make(at, big);
    check(refusalOf(input, shown));
  }
  fs::remove_all(at);
}

}  // namespace korva::testing
