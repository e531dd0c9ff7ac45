/*
 * Checks the rules a deck's values pass through as they are read: clock times, element
 * compositions against their grades, and volume fractions. Time lines and elements are fed
 * straight to their functions, while the volume-fraction tests build a whole deck and read it
 * through readCaseDeck. Time lines depend on order, because an hour is judged against one read
 * earlier and the tundish list begins from the first speed hour, so each case gets a fresh store.
 * Much of the checking concerns which stream a message reaches, as console, .dst, .out and .cob do
 * not all receive the same text.
 */
#include "run/deck_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/case_input_support.h"
#include "run/deck.h"
#include "support/text_count.h"

namespace korva {
namespace {

using testing::DeckBuilder;
using testing::MemoryRun;

using testing::countOf;

// ---- Time lines ------------------------------------------------------------

struct Step {
  TimeList list;
  // '>' means more lines follow and '*' ends the list.
  char marker;
  // Hours and minutes written as one number, as in the deck: 1150 is 11:50, 5 is 0:05, and 1159.5
  // has 59.5 minutes.
  float clock;
};

struct TimeCase {
  const char* name;
  std::vector<Step> steps;
  bool stops;
  const char* message;  // stop message, or "" when accepted
  // Hours keep counting past midnight, so 1:05 on the next day is 25 * 3600 + 5 * 60 = 90300.
  float lastSeconds;    // clock seconds of the last line when accepted
};

constexpr TimeList S = TimeList::Speed;
constexpr TimeList T = TimeList::Tundish;

// An hour lower than the one before is moved on by 12, or by 24 where 12 is not enough, and may
// then be at most one hour later. After 11:50, 0:05 becomes 12:05 and passes, while 1:05 becomes
// 13:05 and stops. After 22:50, 0:10 becomes 24:10, two hours on, and stops. The one-hour limit
// does not apply to an hour that needed no moving, so 9:00 to 14:00 is accepted.
const TimeCase kTimeCases[] = {
    {"no adjustment within the hour",
     {{S, '>', 1150}, {S, '>', 1159.5f}, {S, '*', 1205}},
     false,
     "",
     12 * 3600 + 5 * 60},
    {"11:50 then 0:05 is 12:05", {{S, '>', 1150}, {S, '*', 5}}, false, "", 12 * 3600 + 5 * 60},
    {"12:50 then 1:05 is 13:05", {{S, '>', 1250}, {S, '*', 105}}, false, "", 13 * 3600 + 5 * 60},
    {"11:50 then 1:05 is two hours",
     {{S, '>', 1150}, {S, '*', 105}},
     true,
     "Input error: more than 1 hour time change",
     0},
    {"forward jump accepted", {{S, '>', 900}, {S, '*', 1400}}, false, "", 14 * 3600},
    {"12:60 rejected", {{S, '*', 1260}}, true, "Input error: Minutes must be <60.", 0},
    {"tundish 0:05 after speed from 11:30 is 12:05, one hour on",
     {{S, '>', 1130}, {S, '*', 1200}, {T, '*', 5}},
     false,
     "",
     12 * 3600 + 5 * 60},
    {"tundish 0:05 after speed from 12:30 is 12:05, the same hour",
     {{S, '>', 1230}, {S, '*', 1300}, {T, '*', 5}},
     false,
     "",
     12 * 3600 + 5 * 60},
    {"tundish 0:05 after speed from 10:30 is two hours on",
     {{S, '>', 1030}, {S, '*', 1100}, {T, '*', 5}},
     true,
     "Input error: more than 1 hour time change",
     0},
    {"tundish list starts from the first speed hour, not its own",
     {{S, '>', 1130}, {S, '*', 1300}, {T, '*', 1140}},
     false,
     "",
     11 * 3600 + 40 * 60},
    {"wrong marker", {{S, 'x', 1000}}, true, "Input error: Expecting data line to begin with >", 0},
    // Midnight: 23:58 then 00:10 reads as 24:10, the next day, and the lines
    // after it stay on that day.
    {"23:58 then 00:10 is 24:10",
     {{S, '>', 2358}, {S, '>', 10}, {S, '*', 105}},
     false,
     "",
     25 * 3600 + 5 * 60},
    {"23:30, 00:10, 00:40 stay on the next day",
     {{S, '>', 2330}, {S, '>', 10}, {S, '*', 40}},
     false,
     "",
     24 * 3600 + 40 * 60},
    {"tundish list after midnight from a speed list before it",
     {{S, '>', 2340}, {S, '*', 30}, {T, '>', 2355}, {T, '*', 5}},
     false,
     "",
     24 * 3600 + 5 * 60},
    {"22:50 then 00:10 is two hours", {{S, '>', 2250}, {S, '*', 10}}, true,
     "Input error: more than 1 hour time change", 0},
    {"13:00 then 00:10 is eleven hours on", {{S, '>', 1300}, {S, '*', 10}}, true,
     "Input error: more than 1 hour time change", 0},
};

// Runs the steps of a case in order until one stops the run or all are read. A stop may come at
// any step, as the case records only that it happens and with which message.
TEST(TimeLine, TableOfRules) {
  for (const TimeCase& c : kTimeCases) {
    SCOPED_TRACE(c.name);
    MemoryRun m;
    int speedLine = 0, tundLine = 0;
    bool stopped = false;
    float last = 0;
    try {
      for (const Step& st : c.steps) {
        const int i = st.list == S ? ++speedLine : ++tundLine;
        readTimeLine(*m.store, m.rs, st.list, i, st.marker, st.clock, 1.0f);
        last = st.list == S ? m.store->speed(i, 1) : m.store->tundVolume(i, 1);
      }
    } catch (const FatalStop& f) {
      stopped = true;
      EXPECT_EQ(f.status, 1);
    }
    // An assertion rather than an expectation: a mismatch here ends the whole test, since the
    // checks below depend on which way the case went.
    ASSERT_EQ(stopped, c.stops);
    if (c.stops) {
      EXPECT_NE(m.console().find(c.message), std::string::npos) << m.console();
      EXPECT_NE(m.dst().find(c.message), std::string::npos);
      EXPECT_NE(m.out().find(c.message), std::string::npos);
      EXPECT_NE(m.console().find("Stop - Program terminated."), std::string::npos);
    } else {
      EXPECT_FLOAT_EQ(last, c.lastSeconds);
    }
  }
}

// The return value tells the caller whether the list is finished: false after '>', true after '*'.
// Speeds are divided by 60 as they are stored, so 1.2 m/min becomes 0.02 m/s, and 10:30 becomes
// 37800 s.
TEST(TimeLine, ConvertsValuesAndCounts) {
  MemoryRun m;
  CaseStore& s = *m.store;
  EXPECT_FALSE(readTimeLine(s, m.rs, S, 1, '>', 1000, 1.2f));
  EXPECT_TRUE(readTimeLine(s, m.rs, S, 2, '*', 1030, 0.6f));
  EXPECT_EQ(s.speed.count, 3);  // the ladle-open row comes later
  EXPECT_FLOAT_EQ(s.speed(1, 2), 0.02f);
  EXPECT_FLOAT_EQ(s.speed(2, 2), 0.01f);
  EXPECT_TRUE(readTimeLine(s, m.rs, T, 1, '*', 1010, 42.0f));
  // The tundish list gets no extra row, so its count equals its number of lines.
  EXPECT_EQ(s.tundVolume.count, 1);
  EXPECT_FLOAT_EQ(s.tundVolume(1, 2), 42.0f);  // tonnes until the set-up
  EXPECT_NE(m.console().find(" hour,min,sec      10.000000      30.000000   37800.000000\n"),
            std::string::npos)
      << m.console();
}

// The hours line is routed differently for the two lists, so each is compared with the full text
// of its streams. Text added to or dropped from one stream fails here even when the wording is
// unchanged.
TEST(TimeLine, HourChangeMessagesGoWhereTheyBelong) {
  {
    MemoryRun m;
    readTimeLine(*m.store, m.rs, S, 1, '>', 1150, 1);
    EXPECT_THROW(readTimeLine(*m.store, m.rs, S, 2, '*', 105, 1), FatalStop);
    const std::string msg = " Input error: more than 1 hour time change\n";
    // The first hour is the one after adjustment: 1:05 following 11:50 is reported as 13 against
    // 11.
    const std::string line = " speed:  thour, thour0=       13.000000      11.000000\n";
    // Then a line naming the deck line, the quantity and the time read.
    const std::string where =
        " Input error: test.inp line 0: the hour of the clock time of casting-speed line 2 moves "
        "on by more than one from the line before, after its pass of noon or midnight; read 105\n";
    EXPECT_NE(m.console().find(msg + line + where), std::string::npos) << m.console();
    // For a speed line the two hours go to .cob and are left out of .dst, while the console and
    // .out get all three lines.
    EXPECT_EQ(m.dst(), msg + where);
    EXPECT_EQ(m.cob(), line);
    EXPECT_EQ(m.out(), msg + line + where);
  }
  {
    MemoryRun m;
    // A single speed line at 10:30 sets the hour that the first tundish line is compared with, so
    // 0:05 becomes 12 against 10 and stops.
    readTimeLine(*m.store, m.rs, S, 1, '*', 1030, 1);
    EXPECT_THROW(readTimeLine(*m.store, m.rs, T, 1, '*', 5, 1), FatalStop);
    const std::string pair =
        " Input error: more than 1 hour time change\n"
        " tundish:  thour, thour0=       12.000000      10.000000\n";
    const std::string where =
        " Input error: test.inp line 0: the hour of the clock time of tundish-content line 1 "
        "moves on by more than one from the line before, after its pass of noon or midnight; "
        "read 5\n";
    // For a tundish line the hours go to .dst as well, and .cob stays empty.
    EXPECT_EQ(m.dst(), pair + where);
    EXPECT_EQ(m.out(), pair + where);
    EXPECT_TRUE(m.cob().empty());
  }
  {
    MemoryRun m;
    // 1260 splits into hour 12 and minute 60. The first message gives the minutes found, the
    // second the number as it was read.
    EXPECT_THROW(readTimeLine(*m.store, m.rs, S, 1, '*', 1260, 1), FatalStop);
    EXPECT_EQ(m.dst(),
              " Input error: Minutes must be <60.      60.000000\n"
              " Input error: test.inp line 0: the minutes of the clock time of casting-speed line 1 "
              "must be below 60; read 1260\n");
  }
}

// ---- Element messages --------------------------------------------------------

struct ElementCase {
  const char* name;
  float cOld, oldMin, oldMax, cNew, newMin, newMax;
  // How many times each message is expected. A never-in-spec count can be 2, because the minimum
  // and the maximum are tested separately and each limit missed gives its own message.
  int oldNever, oldAlways, newNever, newAlways, same;
};

const ElementCase kElementCases[] = {
    {"rising, inside both grades", 0.75f, 0.65f, 0.90f, 1.45f, 1.35f, 1.55f, 0, 0, 0, 0, 0},
    {"rising, old grade covers the new heat", 0.05f, 0.0f, 0.30f, 0.25f, 0.15f, 0.35f, 0, 1, 0, 0,
     0},
    {"rising, new grade covers the old heat", 0.05f, 0.0f, 0.10f, 0.25f, 0.0f, 0.35f, 0, 0, 0, 1,
     0},
    {"rising, old heat outside both old limits", 0.5f, 0.9f, 0.1f, 1.0f, 0.8f, 1.2f, 2, 0, 0, 0, 0},
    {"rising, old heat above its grade, no always", 0.5f, 0.1f, 0.4f, 1.0f, 0.8f, 1.2f, 1, 0, 0, 0,
     0},
    {"rising, new heat below its grade", 0.5f, 0.4f, 0.6f, 1.0f, 1.1f, 1.2f, 0, 0, 1, 0, 0},
    {"rising, new heat outside both new limits", 0.5f, 0.4f, 0.6f, 1.0f, 1.1f, 0.9f, 0, 0, 2, 0, 0},
    {"falling, inside both grades", 0.18f, 0.16f, 0.20f, 0.06f, 0.04f, 0.08f, 0, 0, 0, 0, 0},
    {"falling, old grade covers the new heat", 0.18f, 0.05f, 0.20f, 0.06f, 0.04f, 0.08f, 0, 1, 0, 0,
     0},
    {"falling, new grade covers the old heat", 0.18f, 0.16f, 0.20f, 0.06f, 0.04f, 0.20f, 0, 0, 0, 1,
     0},
    {"falling, old heat outside both old limits", 0.18f, 0.30f, 0.10f, 0.06f, 0.04f, 0.08f, 2, 0, 0,
     0, 0},
    {"falling, new heat outside both new limits", 0.18f, 0.16f, 0.20f, 0.06f, 0.08f, 0.04f, 0, 0, 2,
     0, 0},
    {"equal compositions", 0.3f, 0.2f, 0.4f, 0.3f, 0.2f, 0.4f, 0, 0, 0, 0, 1},
    // A grade limit exactly at the other heat's composition counts as covering it.
    {"rising, old grade ends at the new heat", 0.5f, 0.4f, 1.0f, 1.0f, 0.8f, 1.2f, 0, 1, 0, 0, 0},
    {"rising, new grade starts at the old heat", 0.5f, 0.4f, 0.6f, 1.0f, 0.5f, 1.2f, 0, 0, 0, 1, 0},
    {"falling, old grade starts at the new heat", 0.18f, 0.06f, 0.20f, 0.06f, 0.04f, 0.08f, 0, 1, 0,
     0, 0},
    {"falling, new grade ends at the old heat", 0.18f, 0.16f, 0.20f, 0.06f, 0.04f, 0.18f, 0, 0, 0, 1,
     0},
};

// Each message is counted in all three streams, so a zero also proves that a message which does
// not apply is absent. Names are padded to six characters inside the quotes.
TEST(ElementCheck, TableOfMessages) {
  for (const ElementCase& c : kElementCases) {
    SCOPED_TRACE(c.name);
    MemoryRun m;
    ElementSpec& e = m.store->elements(1);
    e.name.set("Mn");
    e.cOld = c.cOld;
    e.oldMin = c.oldMin;
    e.oldMax = c.oldMax;
    e.cNew = c.cNew;
    e.newMin = c.newMin;
    e.newMax = c.newMax;
    checkElement(*m.store, m.rs, 1);
    for (const std::string& text : {m.console(), m.dst(), m.out()}) {
      EXPECT_EQ(countOf(text, "'Mn    ' in old heat is never in spec."), c.oldNever);
      EXPECT_EQ(countOf(text, "'Mn    ' in old heat is always in spec"), c.oldAlways);
      EXPECT_EQ(countOf(text, "'Mn    ' in new heat is never in spec."), c.newNever);
      EXPECT_EQ(countOf(text, "'Mn    ' in new heat is always in spec"), c.newAlways);
      EXPECT_EQ(countOf(text, "'Mn    ' is the same in old & new heat"), c.same);
    }
  }
}

// The old maximum of 0.3 covers the new heat's 0.25, but the new minimum of 0.15 does not reach
// down to 0.05, so exactly one message is printed and its frame can be compared whole.
TEST(ElementCheck, MessageLayout) {
  MemoryRun m;
  ElementSpec& e = m.store->elements(1);
  e.name.set("Cr");
  e.cOld = 0.05f, e.oldMin = 0, e.oldMax = 0.3f, e.cNew = 0.25f, e.newMin = 0.15f, e.newMax = 0.35f;
  checkElement(*m.store, m.rs, 1);
  const std::string bar = " ==================================================\n";
  EXPECT_EQ(m.console(),
            "\n" + bar + " Element 'Cr    ' in old heat is always in spec\n" + bar);
  EXPECT_EQ(m.dst(), m.console());
  EXPECT_EQ(m.out(), m.console());
}

// ---- Volume fractions --------------------------------------------------------

TEST(VolumeFractions, DerivedTableKeepsEachPairsSum) {
  // The builder's row count of -1 asks for a table derived from its single row of fractions, with
  // one row per content line, here four. Speeds from 10:00 to 11:00 bracket ladle open at 10:30.
  DeckBuilder d;
  d.contents = {">  1030 55", ">  1034 45", ">  1038 35", "*  1050 55"};
  MemoryRun m({.deck = d.deck()});
  readCaseDeck(*m.store, m.rs);
  const CaseStore& s = *m.store;
  ASSERT_EQ(s.vfRowCount, 4);
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    // Column 0 holds seconds since ladle open, while the content times are still clock seconds at
    // this stage; their shift comes later, in the curve set-up.
    EXPECT_FLOAT_EQ(s.vf(i, 0), s.tundVolume(i, 1) - s.ladleOpenTime);
    // As the tundish drains, volume moves between the two fractions of a pair but their sum stays
    // that of the ladle-open row: 0.40 + 0.15, 0.15 + 0.05 and 0.15 + 0.10. The columns are found
    // through the positions read from the deck, not by a fixed order.
    EXPECT_NEAR(s.vf(i, s.posM1) + s.vf(i, s.posM2), 0.55f, 1e-6f);
    EXPECT_NEAR(s.vf(i, s.posP1) + s.vf(i, s.posP2), 0.20f, 1e-6f);
    EXPECT_NEAR(s.vf(i, s.posD1) + s.vf(i, s.posD2), 0.25f, 1e-6f);
  }
  // The second compartment of each kind keeps its volume: at 35 t it holds
  // 55/35 of its ladle-open fraction.
  EXPECT_NEAR(s.vf(3, s.posM2), 0.15f * 55 / 35, 1e-6f);
  EXPECT_NEAR(s.vf(3, s.posD2), 0.10f * 55 / 35, 1e-6f);
  EXPECT_EQ(countOf(m.cob(), "\n"), 4);
  // The second row, four minutes after ladle open at 45 t: 0.15 x 55 / 45 = 0.183 for the second
  // fraction, leaving 0.55 - 0.183 = 0.367 for the first.
  EXPECT_NE(
      m.cob().find("   .240E+03      .367      .183      .139      .061      .128      .122\n"),
      std::string::npos)
      << m.cob();
}

TEST(VolumeFractions, ExplicitRowsInMinutesAndTheirSums) {
  struct Case {
    const char* row;
    bool stops;
  };
  // The first five fractions add up to 0.90, so the last one decides the sum: 0.10 gives 1, 0.08
  // gives 0.98 and 0.12 gives 1.02. Both stopping rows are 0.02 off, one on each side.
  const Case cases[] = {{"2.0  0.40 0.15 0.15 0.05 0.15 0.10", false},
                        {"2.0  0.40 0.15 0.15 0.05 0.15 0.08", true},
                        {"2.0  0.40 0.15 0.15 0.05 0.15 0.12", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    DeckBuilder d;
    d.vfRowCount = "2";
    d.vfRows = {"0.0  0.40 0.15 0.15 0.05 0.15 0.10", c.row};
    MemoryRun m({.deck = d.deck()});
    if (!c.stops) {
      readCaseDeck(*m.store, m.rs);
      EXPECT_EQ(m.store->vfRowCount, 2);
      // Explicit rows give their time in minutes, so 2.0 is stored as 120 s, and the fractions are
      // kept as written instead of being derived from the contents.
      EXPECT_FLOAT_EQ(m.store->vf(2, 0), 120.0f);
      EXPECT_FLOAT_EQ(m.store->vf(2, m.store->posM2), 0.15f);
      // The table is echoed to .cob when it is derived, not when the deck gives it.
      EXPECT_TRUE(m.cob().empty());
      continue;
    }
    EXPECT_THROW(readCaseDeck(*m.store, m.rs), FatalStop);
    const std::string& con = m.console();
    // The offending row is printed under its headings before the error. The text compared ends
    // after five fractions, because the sixth differs between the two stopping cases.
    EXPECT_NE(con.find("\n time (sec)   vf_m1     vf_m2     vf_p1     vf_p2     vf_d1     vf_d2\n"
                       "   .120E+03      .400      .150      .150      .050      .150"),
              std::string::npos)
        << con;
    EXPECT_TRUE(
        con.find(" ERROR: the sum of all volume fractions =     .98\n") != std::string::npos ||
        con.find(" ERROR: the sum of all volume fractions =    1.02\n") != std::string::npos)
        << con;
    EXPECT_NE(con.find(" It must be 1! Please check the input file.\n"), std::string::npos);
    EXPECT_EQ(m.dst().find("ERROR"), std::string::npos);  // console only
  }
}

}  // namespace
}  // namespace korva
