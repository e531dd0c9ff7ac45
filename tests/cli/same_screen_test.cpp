// One screen: standard output and standard error on the same terminal, and
// the cases that are not.
#include "cli/same_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace korva {
namespace {

// A terminal of its own: the controlling side and the path of its screen.
struct Pty {
  int control = -1;
  std::string screen;  // copied: ptsname's buffer is the next call's too
  Pty() {
    control = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (control >= 0 && ::grantpt(control) == 0 && ::unlockpt(control) == 0) {
      if (const char* name = ::ptsname(control)) screen = name;
    }
  }
  ~Pty() {
    if (control >= 0) ::close(control);
  }
};

TEST(SameScreen, OnlyTheSameTerminalOnBoth) {
  Pty a, b;
  if (a.screen.empty() || b.screen.empty()) GTEST_SKIP() << "no pseudo-terminal here";
  const int a1 = ::open(a.screen.c_str(), O_RDWR | O_NOCTTY);
  const int a2 = ::open(a.screen.c_str(), O_RDWR | O_NOCTTY);  // opened again: the same screen
  const int b1 = ::open(b.screen.c_str(), O_RDWR | O_NOCTTY);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ASSERT_GE(a1, 0);
  ASSERT_GE(a2, 0);
  ASSERT_GE(b1, 0);

  EXPECT_TRUE(sameScreen(a1, a2));
  EXPECT_TRUE(sameScreen(a1, a1));
  EXPECT_FALSE(sameScreen(a1, b1));                    // two terminals
  EXPECT_FALSE(sameScreen(a1, pipeEnds[1]));           // standard error piped away
  EXPECT_FALSE(sameScreen(pipeEnds[1], a1));           // standard output piped away
  EXPECT_FALSE(sameScreen(pipeEnds[1], pipeEnds[1]));  // the same pipe is no screen
  EXPECT_FALSE(sameScreen(-1, a1));
  for (int fd : {a1, a2, b1, pipeEnds[0], pipeEnds[1]}) ::close(fd);
}

}  // namespace
}  // namespace korva
