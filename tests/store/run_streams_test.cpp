// Warnings and the fatal message kept as text by the run streams, beside
// what they write.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "store/run_streams.h"
#include "support/memory_streams.h"
#include "textio/layout.h"

namespace korva {
namespace {

using testing::MemoryStreams;

TEST(RunStreamsWarnings, WrittenAsBeforeAndKeptOnceAsTextWithTheirLine) {
  MemoryStreams m;
  std::ostringstream diagnostics;
  m.rs.diagnostics = &diagnostics;
  static const Layout kBox = parseLayout(
      R"((/,' =====',/,' |WARNING: range exceeds domain, ',F6.2,' m   |',/,' ====='))");
  const MessageCode past = MessageCode::MixingPastDomain;
  const MessageCode always = MessageCode::ElementAlwaysInSpec;
  warnRecord(m.rs, past, {Dest::Out, Dest::Console}, kBox, {1.5f});
  warnRecord(m.rs, past, {Dest::Out, Dest::Console}, kBox, {1.5f});  // the same again: kept once
  // The next two calls differ only in the place given, and that is enough for both to be kept.
  warnLine(m.rs, always, {Dest::Dst}, {"Element 'Mn' in old heat", " is always in spec"},
           "x.inp line 8");
  warnLine(m.rs, always, {Dest::Dst}, {"Element 'Mn' in old heat", " is always in spec"},
           "x.inp line 9");

  // What the streams receive is what writeRecord and writeLine write.
  const std::string box = renderLayout(kBox, {1.5f});
  EXPECT_EQ(m.out(), box + box);
  EXPECT_EQ(m.console(), box + box);
  // The written line starts with a blank that the kept text does not have.
  EXPECT_EQ(m.dst(), " Element 'Mn' in old heat is always in spec\n"
                     " Element 'Mn' in old heat is always in spec\n");

  ASSERT_EQ(m.rs.warnings.size(), 3u);
  // F6.2 turns 1.5 into two blanks and 1.50, which after the blank ending the literal makes three;
  // the rules, the bars and the padding before the closing bar are gone.
  EXPECT_EQ(m.rs.warnings[0].text, "WARNING: range exceeds domain,   1.50 m");
  // warnRecord was given no place, so this stays empty and the diagnostic line below has no place
  // prefix.
  EXPECT_EQ(m.rs.warnings[0].where, "");
  EXPECT_EQ(m.rs.warnings[1].where, "x.inp line 8");
  EXPECT_EQ(m.rs.warnings[2].where, "x.inp line 9");
  // Each keeps its code; the code's kind leads its diagnostic line.
  EXPECT_EQ(m.rs.warnings[0].codeName(), "mixing_past_domain");
  EXPECT_FALSE(m.rs.warnings[0].isNote());
  EXPECT_EQ(m.rs.warnings[1].codeName(), "element_always_in_spec");
  EXPECT_TRUE(m.rs.warnings[1].isNote());
  // One line for each kept warning, not for each call: the repeated box adds none, so four calls
  // give three lines.
  EXPECT_EQ(diagnostics.str(),
            "warning: WARNING: range exceeds domain,   1.50 m\n"
            "note: x.inp line 8: Element 'Mn' in old heat is always in spec\n"
            "note: x.inp line 9: Element 'Mn' in old heat is always in spec\n");
}

// The errorLine texts gather in stopMessage in call order, whatever their destinations, and
// stopWith adds its own text before it throws.
TEST(RunStreamsWarnings, FatalMessageKeepsEveryLineOfIt) {
  MemoryStreams m;
  errorLine(m.rs, {Dest::Console, Dest::Dst}, {"Input Error: speed data does not", " bracket"});
  errorLine(m.rs, {Dest::Console}, {"first time: ", 10.0f, " s"});
  EXPECT_THROW(stopWith(m.rs, {Dest::Console}, {"ladle open time= ", 5.0f, " s"}), FatalStop);
  // Newlines join the lines, with none at the end. Each number fills 15 columns with six decimals,
  // so 10 brings six blanks of its own after the one in the literal.
  EXPECT_EQ(m.rs.stopMessage,
            "Input Error: speed data does not bracket\n"
            "first time:       10.000000 s\n"
            "ladle open time=        5.000000 s");
  EXPECT_EQ(m.dst(), " Input Error: speed data does not bracket\n");
  // The closing notice reaches the console but is no part of stopMessage.
  EXPECT_NE(m.console().find("Stop - Program terminated."), std::string::npos);
  EXPECT_TRUE(m.rs.warnings.empty());
}

// Lines of only blanks and equals signs vanish, as do empty ones. The others lose their side bars
// and outer blanks, while blanks inside stay, so the padded 'C     ' survives.
TEST(RunStreamsWarnings, MessageTextDropsTheFrame) {
  const struct {
    const char* rendered;
    const char* text;
  } cases[] = {
      {"\n ====\n Element 'C     ' is the same\n ====\n", "Element 'C     ' is the same"},
      {" |WARNING: a,      |\n |   (b)   |\n", "WARNING: a,\n(b)"},
      {" one\n\n two  \n", "one\ntwo"},
      {"", ""},
      {" ==== \n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(messageText(c.rendered), c.text) << c.rendered;
}

}  // namespace
}  // namespace korva
