// On one screen (standard output and standard error the same terminal)
// every message of korva run and korva check is shown once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/korva_process.h"

namespace korva::testing {
namespace {

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(OneScreen, EachMessageIsShownOnce) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  TempFolder dir;
  // Without the tundish stage the example's answer does not hold: a note, a
  // warning and a reason the answer does not hold, each said once.
  std::string deck = readFile(sourcePath("examples/slb1.inp"));
  const std::string compute = " -1        tundish stage switch\n";
  ASSERT_NE(deck.find(compute), std::string::npos);
  deck.replace(deck.find(compute), compute.size(), " 0         tundish stage switch\n");
  writeFile(dir.path / "nt01.inp", deck);
  for (const std::string command : {"run", "check"}) {
    const std::string cmd = "cd " + shellWord(dir.path.string()) + " && script -qec " +
                            shellWord(shellWord(KORVA_BINARY) + " " + command + " nt01") +
                            " /dev/null > screen.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()) == -1, false);
    const std::string screen = readFile(dir.path / "screen.txt");
    EXPECT_EQ(occurrences(screen, "in old heat is always in spec"), 1u) << command << screen;
    EXPECT_EQ(occurrences(screen, "Mixing range exceeds simulation domain"), 1u) << command;
    EXPECT_EQ(occurrences(screen, "does not hold: the mixing runs past the old end"), 1u)
        << command << screen;
  }
}

}  // namespace
}  // namespace korva::testing
