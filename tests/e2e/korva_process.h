// Runs the real korva program in a folder of its own, with the console
// answers on standard input, as a user at a terminal would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace korva::testing {

// Every run of the program here is dated 2026-01-01 (SOURCE_DATE_EPOCH,
// which JOB.json's run_date follows), so that two runs of one deck write
// the same bytes even when a test crosses midnight.
inline const bool kRunDatePinned = [] {
  return ::setenv("SOURCE_DATE_EPOCH", "1767225600", 1) == 0;
}();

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

// How a child run of korva is set up beyond its folder.
struct ChildOptions {
  std::string stdinPath;                     // empty: a pipe the test types into
  std::string stdoutPath;                    // empty: a file of the child's own, read by console()
  rlim_t fileSizeLimit = RLIM_INFINITY;      // RLIMIT_FSIZE; SIGXFSZ is then ignored
  bool fileSizeSignalAsStarted = false;      // true: SIGXFSZ keeps its default action
  rlim_t addressSpaceLimit = RLIM_INFINITY;  // RLIMIT_AS
  std::vector<std::string> args;             // the command line after the program's name
};

// The real program started in `folder` as a process of its own: the test
// types the answers, watches the console, signals it and waits for its end.
// Standard output and standard error go to files outside the folder.
class KorvaChild {
 public:
  explicit KorvaChild(const fs::path& folder, const ChildOptions& options = {}) {
    const std::string out =
        options.stdoutPath.empty() ? (capture_.path / "stdout").string() : options.stdoutPath;
    const std::string err = (capture_.path / "stderr").string();
    const std::string dir = folder.string();
    std::vector<char*> argv = {const_cast<char*>(KORVA_BINARY)};
    for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int in[2] = {-1, -1};
    if (options.stdinPath.empty() && ::pipe2(in, O_CLOEXEC) != 0) return;
    // A child that ended before its answers were typed must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      int inFd = options.stdinPath.empty() ? in[0] : ::open(options.stdinPath.c_str(), O_RDONLY);
      int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (inFd < 0 || outFd < 0 || errFd < 0) ::_exit(126);
      ::dup2(inFd, 0);
      ::dup2(outFd, 1);
      ::dup2(errFd, 2);
      ::signal(SIGPIPE, SIG_DFL);
      if (options.fileSizeLimit != RLIM_INFINITY) {
        if (!options.fileSizeSignalAsStarted) ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit l = {options.fileSizeLimit, options.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &l);
      }
      if (options.addressSpaceLimit != RLIM_INFINITY) {
        struct rlimit l = {options.addressSpaceLimit, options.addressSpaceLimit};
        ::setrlimit(RLIMIT_AS, &l);
      }
      ::execv(KORVA_BINARY, argv.data());
      ::_exit(127);
    }
    if (in[0] >= 0) ::close(in[0]);
    input_ = in[1];
    if (options.stdoutPath.empty()) stdout_ = out;
  }
  ~KorvaChild() {
    endInput();
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  KorvaChild(const KorvaChild&) = delete;
  KorvaChild& operator=(const KorvaChild&) = delete;

  // Types text at the console (no effect once the input is closed).
  void type(const std::string& text) {
    if (input_ >= 0 && ::write(input_, text.data(), text.size()) < 0) endInput();
  }
  void endInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  // Waits until the console holds `text`; false after `seconds`.
  bool waitForConsole(const std::string& text, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (console().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void signal(int sig) {
    if (pid_ > 0 && !ended_) ::kill(pid_, sig);
  }
  // Waits for the end: the exit status, 128 + the signal that ended it, or
  // -1 when it had not ended after `seconds` (it is then killed).
  int wait(double seconds = 60) {
    if (pid_ <= 0) return -1;
    if (ended_) return status_;
    endInput();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int raw = 0;
    for (;;) {
      const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
      if (r == pid_) break;
      if (std::chrono::steady_clock::now() >= end) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ended_ = true;
        status_ = -1;
        return status_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ended_ = true;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
    return status_;
  }
  // What the console received (empty when it went elsewhere).
  std::string console() const { return stdout_.empty() ? std::string() : readFile(stdout_); }
  std::string errors() const { return readFile(capture_.path / "stderr"); }

 private:
  TempFolder capture_;
  fs::path stdout_;
  pid_t pid_ = -1;
  int input_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

struct ChildResult {
  int status = -1;
  std::string console;
  std::string errors;
};

// One whole run with the answers typed at once.
inline ChildResult runKorvaChild(const fs::path& folder, const std::string& answers,
                                 const ChildOptions& options = {}) {
  KorvaChild child(folder, options);
  child.type(answers);
  ChildResult r;
  r.status = child.wait();
  r.console = child.console();
  r.errors = child.errors();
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
