// The checker script tests/e2e/check_results.py, run from a test: reads a
// file for programs back as a program would (JSON against its schema, CSV).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "e2e/korva_process.h"

// Runs the checker script; skips the test when python3 or a module it needs
// is missing.
#define EXPECT_PYTHON_CHECK(args)                                                                \
  do {                                                                                           \
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {                                \
      GTEST_SKIP() << "python3 is not installed: the read-back is not checked";                  \
    }                                                                                            \
    const std::string cmd = "python3 " +                                                         \
                            shellWord(sourcePath("tests/e2e/check_results.py").string()) + " " + \
                            (args) + " 2>&1";                                                    \
    const int raw = std::system(cmd.c_str());                                                    \
    const int code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;                                     \
    if (code == 77) GTEST_SKIP() << "python3 lacks a module the read-back needs";                \
    EXPECT_EQ(code, 0) << cmd;                                                                   \
  } while (0)
