// Runs the real korva program in a folder of its own, with the console
// answers on standard input, as a user at a terminal would.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korva::testing {

namespace fs = std::filesystem;

// A fresh empty folder under the system's temporary folder, removed at the end
// of its scope.
struct TempFolder {
  fs::path path;
  TempFolder() {
    static std::atomic<int> counter{0};
    path = fs::temp_directory_path() /
           ("korva-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

inline fs::path sourcePath(const std::string& relative) {
  return fs::path(KORVA_SOURCE_DIR) / relative;
}

struct ProgramResult {
  int status = -1;      // exit status
  std::string console;  // standard output
  std::string errors;   // standard error, when kept apart by runKorvaApart
};

// Runs build/korva in `folder` with `answers` on standard input.
inline ProgramResult runKorva(const fs::path& folder, const std::string& answers) {
  writeFile(folder / ".answers", answers);
  std::string cmd = "cd '" + folder.string() + "' && '" + std::string(KORVA_BINARY) +
                    "' < .answers > .console 2>&1";
  int raw = std::system(cmd.c_str());
  ProgramResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.console = readFile(folder / ".console");
  fs::remove(folder / ".answers");
  fs::remove(folder / ".console");
  return r;
}

// Runs build/korva as runKorva does, keeping standard error apart from the
// console.
inline ProgramResult runKorvaApart(const fs::path& folder, const std::string& answers) {
  writeFile(folder / ".answers", answers);
  std::string cmd = "cd '" + folder.string() + "' && '" + std::string(KORVA_BINARY) +
                    "' < .answers > .console 2> .errors";
  int raw = std::system(cmd.c_str());
  ProgramResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.console = readFile(folder / ".console");
  r.errors = readFile(folder / ".errors");
  for (const char* f : {".answers", ".console", ".errors"}) fs::remove(folder / f);
  return r;
}

// A word for the shell, in single quotes.
inline std::string shellWord(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct CommandResult {
  int status = -1;  // exit status
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs build/korva with `args` in the folder `cwd`, standard input from
// `input`; what it writes to standard output and standard error is caught
// outside `cwd`, so that the folder holds only what korva left there.
inline CommandResult runKorvaCommand(const fs::path& cwd, const std::vector<std::string>& args,
                                     const std::string& input = "") {
  TempFolder capture;
  writeFile(capture.path / "in", input);
  std::string cmd = "cd " + shellWord(cwd.string()) + " && " + shellWord(KORVA_BINARY);
  for (const std::string& a : args) cmd += " " + shellWord(a);
  cmd += " < " + shellWord((capture.path / "in").string()) + " > " +
         shellWord((capture.path / "out").string()) + " 2> " +
         shellWord((capture.path / "err").string());
  int raw = std::system(cmd.c_str());
  CommandResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = readFile(capture.path / "out");
  r.err = readFile(capture.path / "err");
  return r;
}

}  // namespace korva::testing
