// A shell command run to its end, its standard output and standard error
// caught together: for the tests of the project's scripts.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace korva::testing {

struct ShellRun {
  int status = -1;     // exit status; -1 when it did not exit
  std::string output;  // standard output and standard error
};

inline ShellRun runShell(const std::string& command) {
  const std::string cmd = "{ " + command + "; } 2>&1";
  ShellRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
  const int raw = ::pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

}  // namespace korva::testing
