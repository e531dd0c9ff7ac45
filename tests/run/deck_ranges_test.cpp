/*
 * Exercises the two range checks applied to deck values, checkRange for a single value and
 * checkElementRanges for one element's composition and limits. Both tests walk a table of cases,
 * each on new in-memory streams whose deck name and line number are set by hand, because a refusal
 * quotes them. An accepted value must return without a throw, and a refused one must throw
 * FatalStop after its message is written.
 */
#include "run/deck_ranges.h"

#include <gtest/gtest.h>

#include <string>

#include "memory_streams.h"

namespace korva {
namespace {

using testing::MemoryInput;
using testing::MemoryStreams;

// The bounds themselves are accepted, the values just beyond them refused,
// each refusal worded by the kind of range.
TEST(DeckRanges, BoundsAreInsideAndTheMessageSaysWhichRange) {
  // The three parts are the lower bound, whether that bound itself is refused, and the upper
  // bound. Both kSpeed and kSection start at 0, but 0 passes for kSpeed (false) and is refused for
  // kSection (true).
  constexpr Accepted kSpeed{0.0f, false, 20.0f};
  constexpr Accepted kSection{0.0f, true, 5.0f};
  constexpr Accepted kDensity{1000.0f, false, 20000.0f};
  const struct {
    Accepted range;
    float value;
    const char* says;  // empty: accepted
  } cases[] = {
      {kSpeed, 0.0f, ""},
      {kSpeed, 20.0f, ""},
      {kSpeed, 20.01f, "the q must lie within 0 to 20 u (h); read 20.01"},
      {kSpeed, -0.01f, "the q must lie within 0 to 20 u (h); read -0.01"},
      {kSection, 5.0f, ""},
      {kSection, 0.0f, "the q must be above 0 and at most 5 u (h); read 0"},
      {kSection, 5.001f, "the q must be above 0 and at most 5 u (h); read 5.001"},
      {kDensity, 1000.0f, ""},
      {kDensity, 20000.0f, ""},
      {kDensity, 999.9f, "the q must lie within 1000 to 20000 u (h); read 999.9"},
      {kPositive, 1e-30f, ""},
      {kPositive, 0.0f, "the q must be above 0 u (h); read 0"},
      {kNotNegative, 0.0f, ""},
      {kNotNegative, -1e-30f, "the q must not be negative (h); read -1e-30"},
      {Accepted{2.0f, false}, 1.0f, "the q must be at least 2 u (h); read 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    MemoryStreams m({.deckName = "case.inp"});
    m.rs.deck.lineNo = 12;
    const std::string says = c.says;
    if (says.empty()) {
      checkRange(m.rs, m.rs.deck, "the q", c.value, c.range, "u", "h");
      EXPECT_EQ(m.console(), "");
      continue;
    }
    EXPECT_THROW(checkRange(m.rs, m.rs.deck, "the q", c.value, c.range, "u", "h"), FatalStop);
    // The error line goes to the console, dst and out, the closing stop line to the console alone.
    // Whole texts are compared, so one extra character in any of them fails the case.
    const std::string full = " Input error: case.inp line 12: " + says + "\n";
    EXPECT_EQ(m.console(), full + "Stop - Program terminated.\n");
    EXPECT_EQ(m.dst(), full);
    EXPECT_EQ(m.out(), full);
  }
}

// A grade limit may be any number (a negative minimum for no lower limit);
// only a minimum above its maximum and a negative composition are refused.
TEST(DeckRanges, ElementLimitsMayBeAnyNumberInOrder) {
  // Equal limits pass, since only a minimum strictly above its maximum is refused: 0.20 with 0.20
  // is accepted, 0.21 with 0.20 is not.
  const struct {
    float cOld, oldMin, oldMax, cNew, newMin, newMax;
    const char* says;
  } cases[] = {
      {0.18f, -1.0f, 0.20f, 0.06f, -99.0f, 0.08f, ""},
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, ""},
      {0.18f, 0.20f, 0.20f, 0.06f, 0.04f, 0.08f, ""},
      {0.18f, 0.21f, 0.20f, 0.06f, 0.04f, 0.08f,
       "the old-grade minimum of element 3 (Cr) lies above its maximum; read 0.21 above 0.2"},
      {0.18f, 0.16f, 0.20f, 0.06f, 0.09f, 0.08f,
       "the new-grade minimum of element 3 (Cr) lies above its maximum; read 0.09 above 0.08"},
      {-0.18f, 0.16f, 0.20f, 0.06f, 0.04f, 0.08f,
       "the old-heat composition of element 3 (Cr) must not be negative; read -0.18"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    MemoryStreams m({.deckName = "case.inp"});
    m.rs.deck.lineNo = 9;
    auto store = newCaseStore();
    // The message gives both number and name, "element 3 (Cr)", so the row filled here must be the
    // one passed to the check.
    ElementSpec& e = store->elements(3);
    e.name.set("Cr");
    e.cOld = c.cOld, e.oldMin = c.oldMin, e.oldMax = c.oldMax;
    e.cNew = c.cNew, e.newMin = c.newMin, e.newMax = c.newMax;
    if (*c.says == '\0') {
      checkElementRanges(*store, m.rs, m.rs.deck, 3);
      continue;
    }
    EXPECT_THROW(checkElementRanges(*store, m.rs, m.rs.deck, 3), FatalStop);
    EXPECT_NE(m.console().find(std::string(" Input error: case.inp line 9: ") + c.says + "\n"),
              std::string::npos)
        << m.console();
  }
}

}  // namespace
}  // namespace korva
