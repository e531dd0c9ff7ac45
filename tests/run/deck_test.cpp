/*
 * Runs readCaseDeck on decks composed as text and checks what lands in the case store and what is
 * written to the console, dst and out. DeckBuilder supplies a complete valid deck; a test
 * overrides a few of its fields, turns it into text and hands that to a MemoryRun, which holds the
 * store and the streams for one reading. Good decks are judged by the stored values, bad ones by a
 * FatalStop and its message. Tests with a separate model-section file also write it to a temporary
 * folder and point the run at that folder before reading.
 */
#include "run/deck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "run/case_input_support.h"
#include "support/temp_folder.h"

namespace korva {
namespace {

using testing::DeckBuilder;
using testing::MemoryRun;
using testing::TempFolder;

// The expected numbers are DeckBuilder's defaults, so a changed default there must be changed here
// too. Several are not the typed values but what the reader derives from them.
TEST(CaseDeck, ReadsEveryField) {
  DeckBuilder d;
  MemoryRun m({.deck = d.deck()});
  readCaseDeck(*m.store, m.rs);
  const CaseStore& s = *m.store;
  EXPECT_EQ(s.elementCount, 2);
  EXPECT_EQ(s.elements(2).name, FixedText<6>("Mn"));
  EXPECT_EQ(s.elements(2).marker, '*');
  EXPECT_FLOAT_EQ(s.elements(1).cOld, 0.18f);
  EXPECT_FLOAT_EQ(s.elements(2).newMax, 1.55f);
  EXPECT_EQ(s.speed.count, 4);
  // Speeds are typed per minute and stored per second, so the second row's 1.0 becomes 1/60.
  EXPECT_FLOAT_EQ(s.speed(2, 2), 1.0f / 60);
  EXPECT_EQ(s.tundVolume.count, 3);
  // The clock time 10:30 is held as seconds of the day: 36000 + 1800 = 37800.
  EXPECT_FLOAT_EQ(s.ladleOpenTime, 10 * 3600 + 30 * 60);
  EXPECT_EQ(s.nstrand, 2);
  EXPECT_FLOAT_EQ(s.rnstrand, 2.0f);
  EXPECT_FLOAT_EQ(s.sectionDim1, 0.23f);
  EXPECT_FLOAT_EQ(s.sectionDim2, 1.32f);
  EXPECT_EQ(s.tundishMode, -1);
  EXPECT_EQ(s.ibox, 1);
  EXPECT_FLOAT_EQ(s.initialFillLength, 0.5f);
  EXPECT_EQ(s.criterionChoice, 3);
  EXPECT_FLOAT_EQ(s.tendbm, 3000);
  EXPECT_EQ(s.posM1, 2);
  EXPECT_EQ(s.posD2, 6);
  EXPECT_EQ(s.vfRowCount, 3);
  EXPECT_FLOAT_EQ(s.boxLen1, 1.5f);
  EXPECT_FLOAT_EQ(s.boxLen2, 2.0f);
  EXPECT_FLOAT_EQ(s.akshll, 0.003f);
  EXPECT_FLOAT_EQ(s.fracsh, 0.7f);
  EXPECT_FLOAT_EQ(s.domainLeadLength, 5);
  EXPECT_FLOAT_EQ(s.domainLength, 25);
  EXPECT_FLOAT_EQ(s.baseDispersion, 0.001f);
  EXPECT_FLOAT_EQ(s.rho, 7000);
  EXPECT_FLOAT_EQ(s.heatBoundaryOption, -1);
  // Density over 1000 times the section area: 7 * 1.32 * 0.23 = 2.1252, the tonnes in one metre of
  // strand.
  EXPECT_FLOAT_EQ(s.tperm, 7000.0f / 1000.0f * 1.32f * 0.23f);
  EXPECT_GT(s.heatb, 0);
  // The element echo: row number, marker, name and the six values.
  EXPECT_NE(m.console().find("           2*Mn       7.500000E-01"), std::string::npos)
      << m.console();
}

// A fraction row holds seven numbers, the time and six fractions. Here four stand on the first
// line and three on the next, so the reader must go on to a further line until the row is full,
// and then skip the text left on that line.
TEST(CaseDeck, SplitRowAndCommentsAfterValues) {
  DeckBuilder d;
  d.vfRowCount = "1";
  d.vfRows = {"0.0  0.40 0.15 0.15", "  0.05 0.15 0.10  rest of the row on its own line"};
  d.tendbm = "2500.0  seconds, anything after the value is commentary";
  MemoryRun m({.deck = d.deck()});
  readCaseDeck(*m.store, m.rs);
  EXPECT_EQ(m.store->vfRowCount, 1);
  // 0.10 is the last number of the row, so it is found only if the second line was joined to the
  // first.
  EXPECT_FLOAT_EQ(m.store->vf(1, m.store->posD2), 0.10f);
  EXPECT_FLOAT_EQ(m.store->tendbm, 2500);
  EXPECT_FLOAT_EQ(m.store->akshll, 0.003f);  // the items after the row stay in step
}

TEST(CaseDeck, FractionRowCountsAtTheEndsOfTheTable) {
  // No row and the full table of 100 rows: that many rows read, each time
  // in minutes turned to seconds, and the items after them stay in step.
  for (int count : {0, 100}) {
    SCOPED_TRACE(count);
    DeckBuilder d;
    d.vfRowCount = std::to_string(count);
    d.vfRows.clear();
    // Row i is typed as 0.5 * (i - 1) minutes and expected as 30 * (i - 1) seconds: row 3 is 1.0
    // and becomes 60, row 100 is 49.5 and becomes 2970.
    for (int i = 1; i <= count; ++i) {
      d.vfRows.push_back(std::to_string(0.5 * (i - 1)) + "  0.40 0.15 0.15 0.05 0.15 0.10");
    }
    MemoryRun m({.deck = d.deck()});
    ASSERT_NO_THROW(readCaseDeck(*m.store, m.rs)) << m.console();
    const CaseStore& s = *m.store;
    EXPECT_EQ(s.vfRowCount, count);
    // The loop covers the whole table, not just the rows read, so it also shows that rows beyond
    // the count stay zero. Columns are looked up through posM1 and posD2, because the order on the
    // line is not the column order: 0.40 is the first fraction typed, yet it belongs in column
    // posM1, which is 2 for this deck.
    for (int i = 1; i <= kCurveRows; ++i) {
      EXPECT_FLOAT_EQ(s.vf(i, 0), i <= count ? 30.0f * (i - 1) : 0.0f) << i;
      EXPECT_FLOAT_EQ(s.vf(i, s.posM1), i <= count ? 0.40f : 0.0f) << i;
      EXPECT_FLOAT_EQ(s.vf(i, s.posD2), i <= count ? 0.10f : 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(s.boxLen1, 1.5f);
    EXPECT_FLOAT_EQ(s.boxLen2, 2.0f);
    EXPECT_FLOAT_EQ(s.rho, 7000);
  }
}

// The '*' that ends a list may stand on its first line. If the reader went on past it, it would
// take the speed lines for elements, which the checks on the later lists would show.
TEST(CaseDeck, SingleElementEndsItsListOnItsOwnLine) {
  DeckBuilder d;
  d.elements = {"*  C   0.18 0.16 0.20  0.06 0.04 0.08"};
  MemoryRun m({.deck = d.deck()});
  readCaseDeck(*m.store, m.rs);
  EXPECT_EQ(m.store->elementCount, 1);
  EXPECT_EQ(m.store->elements(1).name, FixedText<6>("C"));
  EXPECT_FLOAT_EQ(m.store->elements(1).newMax, 0.08f);
  // The lists after it are read from their own lines.
  EXPECT_EQ(m.store->speed.count, 4);
  EXPECT_FLOAT_EQ(m.store->speed(1, 2), 1.1f / 60);
  EXPECT_EQ(m.store->tundVolume.count, 3);
}

// The model-section fields of two stores are the same.
void expectSameModel(const CaseStore& a, const CaseStore& b) {
  // Values are compared exactly, not within a tolerance, because the same text read from either
  // place must give the same bits. heatb and tperm are compared as well, so a new field of the
  // model section, typed or derived, should be added here.
  EXPECT_EQ(a.tundishMode, b.tundishMode);
  EXPECT_EQ(a.ibox, b.ibox);
  EXPECT_EQ(a.initialFillLength, b.initialFillLength);
  EXPECT_EQ(a.criterionChoice, b.criterionChoice);
  EXPECT_EQ(a.tendbm, b.tendbm);
  // The positions are copied into arrays for memcmp; EXPECT_EQ on two built-in arrays would
  // compare their addresses, not their contents.
  const int pa[] = {a.posM1, a.posM2, a.posP1, a.posP2, a.posD1, a.posD2};
  const int pb[] = {b.posM1, b.posM2, b.posP1, b.posP2, b.posD1, b.posD2};
  EXPECT_EQ(std::memcmp(pa, pb, sizeof pa), 0);
  EXPECT_EQ(a.vfRowCount, b.vfRowCount);
  EXPECT_EQ(a.vf.v, b.vf.v);
  EXPECT_EQ(a.boxLen1, b.boxLen1);
  EXPECT_EQ(a.boxLen2, b.boxLen2);
  EXPECT_EQ(a.akshll, b.akshll);
  EXPECT_EQ(a.expn1, b.expn1);
  EXPECT_EQ(a.expn2, b.expn2);
  EXPECT_EQ(a.fracsh, b.fracsh);
  EXPECT_EQ(a.domainLeadLength, b.domainLeadLength);
  EXPECT_EQ(a.domainLength, b.domainLength);
  EXPECT_EQ(a.baseDispersion, b.baseDispersion);
  EXPECT_EQ(a.rho, b.rho);
  EXPECT_EQ(a.heatBoundaryOption, b.heatBoundaryOption);
  EXPECT_EQ(a.heatb, b.heatb);
  EXPECT_EQ(a.tperm, b.tperm);
}

TEST(CaseDeck, ModelSectionFromDeckOrFromDataFile) {
  DeckBuilder d;
  MemoryRun inDeck({.deck = d.deck()});
  readCaseDeck(*inDeck.store, inDeck.rs);

  TempFolder tmp;
  testing::writeFile(tmp.path / "model.dat", d.modelSection());
  DeckBuilder split = d;
  split.dataFile = "model.dat";
  // Whatever follows the data-file name in the deck is not read.
  MemoryRun fromFile({.deck = split.firstPart() + "garbage that is never read\n"});
  // The folder must be set before the deck is read, since the data file is looked for there during
  // the reading.
  fromFile.rs.folder = tmp.path;
  readCaseDeck(*fromFile.store, fromFile.rs);
  EXPECT_EQ(fromFile.rs.dataFile.name, "model.dat");
  expectSameModel(*inDeck.store, *fromFile.store);
  // The echo must not depend on where the model section stands, so the two consoles are equal to
  // the character.
  EXPECT_EQ(inDeck.console(), fromFile.console());
}

// The model-section file refuses a decimal comma as the deck does, naming
// its own line.
TEST(CaseDeck, DataFileRefusesADecimalComma) {
  DeckBuilder d;
  // The comma must be set before modelSection() is called, since that call produces the text
  // written to the file. The deck itself holds only the first part and the file's name, so the
  // error can come from model.dat alone.
  d.akshll = "0,003";
  TempFolder tmp;
  testing::writeFile(tmp.path / "model.dat", d.modelSection());
  d.dataFile = "model.dat";
  MemoryRun m({.deck = d.firstPart()});
  m.rs.folder = tmp.path;
  EXPECT_THROW(readCaseDeck(*m.store, m.rs), FatalStop);
  EXPECT_NE(m.dst().find(" Error: model.dat line 56: '0,003' reads as two values, since a comma "
                         "separates values (reading the shell thickness coefficient akshll)"),
            std::string::npos)
      << m.dst();
}

// A model-section file that is not there stops the run; so does a name
// holding a control character, before the folder is looked in, the
// character shown as \xNN.
TEST(CaseDeck, MissingDataFileStops) {
  // "NO" and "No" are looked up as files like other names. Quotes let a name hold a blank and are
  // not part of the name.
  const struct {
    const char* name;
    const char* refusal;  // null: the file is not found
  } cases[] = {
      {"NO", nullptr},
      {"No", nullptr},
      {"'model file.dat'", nullptr},
      {"'mo\x7f.dat'",
       "the model-section file name 'mo\\x7f.dat' holds the control character \\x7f, which no "
       "name given to korva may hold"},
      {"'m\x01.dat'",
       "the model-section file name 'm\\x01.dat' holds the control character \\x01, "
       "which no name given to korva may hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder tmp;
    DeckBuilder d;
    d.dataFile = c.name;
    MemoryRun m({.deck = d.deck()});
    m.rs.folder = tmp.path;
    EXPECT_THROW(readCaseDeck(*m.store, m.rs), FatalStop);
    std::string shown = c.name;
    // The quotes are taken off, because the message shows the bare name. It is then padded to 20
    // characters: "NO" gets 18 blanks, "model file.dat" gets 6. A missing-file name added to the
    // table must not be longer than 20, or the unsigned subtraction wraps round.
    if (shown[0] == '\'') shown = shown.substr(1, shown.size() - 2);
    const std::string line = c.refusal != nullptr ? " Error: " + std::string(c.refusal) + "\n"
                                                  : " Error: Can not find input file " + shown +
                                                        std::string(20 - shown.size(), ' ') + "\n";
    // dst and out hold this one line and nothing else, while the console may hold earlier echo, so
    // there the line is only searched for.
    EXPECT_EQ(m.dst(), line);
    EXPECT_EQ(m.out(), line);
    EXPECT_NE(m.console().find(line + "Stop - Program terminated.\n"), std::string::npos);
  }
}

// Twenty-one list lines that differ by their comment only: none repeats the
// line before it.
std::vector<std::string> distinctLines(const std::string& line) {
  std::vector<std::string> lines;
  // Twenty-one lines are one more than a list may have, so the limit is reached before the lines
  // run out.
  for (int k = 1; k <= 21; ++k) lines.push_back(line + "  line " + std::to_string(k));
  return lines;
}

TEST(CaseDeck, FatalInputErrors) {
  // Each case changes one thing in a valid deck. The change is a plain function pointer, so its
  // lambda can't capture anything and works only on the builder it is given.
  struct Case {
    const char* name;
    void (*change)(DeckBuilder&);
    const char* message;
  };
  const Case cases[] = {
      {"no '*' within 20 element lines",
       [](DeckBuilder& d) { d.elements = distinctLines(">  C   0.18 0.16 0.20  0.06 0.04 0.08"); },
       "no '*' line within 20 element lines"},
      {"no '*' within 20 speed lines",
       [](DeckBuilder& d) { d.speeds = distinctLines(">  1000 1.1"); },
       "no '*' line within 20 casting-speed lines"},
      {"no '*' within 20 content lines",
       [](DeckBuilder& d) { d.contents = distinctLines(">  1030 55"); },
       "no '*' line within 20 tundish-content lines"},
      {"no strand", [](DeckBuilder& d) { d.nstrand = "0"; },
       " Input error: no more than 1 strandcan be stopped!, rnstrand=    0.000000E+00\n"},
      {"criterion 0", [](DeckBuilder& d) { d.criterion = "0"; },
       "the criterion choice must be 1 to 5; read           0"},
      {"criterion 6", [](DeckBuilder& d) { d.criterion = "6"; },
       "the criterion choice must be 1 to 5; read           6"},
      {"position twice", [](DeckBuilder& d) { d.positions = {"2", "5", "1", "4", "3", "5"}; },
       "each once; read           2          5          1          4          3          5"},
      {"position 7", [](DeckBuilder& d) { d.positions = {"2", "5", "1", "4", "3", "7"}; },
       "must be 1 to 6"},
      {"position 0", [](DeckBuilder& d) { d.positions = {"0", "5", "1", "4", "3", "6"}; },
       "must be 1 to 6"},
      {"101 volume-fraction rows", [](DeckBuilder& d) { d.vfRowCount = "101"; },
       "at most 100 volume-fraction rows; vfRowCount=         101"},
      {"not a number", [](DeckBuilder& d) { d.tendbm = "abc"; }, "test.inp line"},
      {"end of file", [](DeckBuilder& d) { d.heatBoundary = ""; }, "test.inp line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckBuilder d;
    c.change(d);
    std::string deck = d.deck();
    // This case needs a cut in the finished text, which a change to the builder can't make: an
    // empty value would still leave its label to be read. The deck therefore ends just before the
    // last "heat boundary".
    if (std::string(c.name) == "end of file") deck = deck.substr(0, deck.rfind("heat boundary"));
    MemoryRun m({.deck = deck});
    EXPECT_THROW(readCaseDeck(*m.store, m.rs), FatalStop);
    EXPECT_NE(m.console().find(c.message), std::string::npos) << m.console();
    EXPECT_NE(m.dst().find(c.message), std::string::npos) << m.dst();
    EXPECT_NE(m.out().find(c.message), std::string::npos);
  }
}

// The line after the last value may give the cast-length counter at ladle
// open, recognised by its label alone; a malformed value refuses the deck
// with its line and the value, and any other line there reads as before.
TEST(CaseDeck, CounterAtOpenLineAfterTheLastValue) {
  // Unlike the deck's other values, this one takes no comment after it: "1234.5   strand 1 counter
  // (m)" is refused. The label must match as a whole word, so "counterAtOpenX 12" is passed over
  // like a comment line. A counter of 0 is valid, and known is what tells it from a line that is
  // not there.
  struct Case {
    const char* line;
    bool known;
    float counter;
    const char* message;  // empty: the deck is read
  };
  const Case cases[] = {
      {"counterAtOpen 1234.5", true, 1234.5f, ""},
      {"  counterAtOpen\t0   ", true, 0.0f, ""},
      {"counterAtOpen 1234.5   strand 1 counter (m)", false, 0, "read '1234.5   strand 1"},
      {"counterAtOpen", false, 0, "read ''"},
      {"counterAtOpen abc", false, 0, "read 'abc'"},
      {"counterAtOpen -3.0", false, 0, "read '-3.0'"},
      {"counterAtOpen 1,5", false, 0, "read '1,5'"},
      {"counterAtOpenX 12", false, 0, ""},
      {"a comment line", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string deck = DeckBuilder().deck();
    // The deck's newlines give its number of lines, so the line appended below is the next one,
    // lastLine + 1, and the message must name it.
    const auto lastLine = std::count(deck.begin(), deck.end(), '\n');
    MemoryRun m({.deck = deck + c.line + "\n"});
    if (*c.message != '\0') {
      EXPECT_THROW(readCaseDeck(*m.store, m.rs), FatalStop);
      const std::string where = "test.inp line " + std::to_string(lastLine + 1) +
                                ": counterAtOpen needs the cast-length counter";
      EXPECT_NE(m.console().find(where), std::string::npos) << m.console();
      EXPECT_NE(m.console().find(c.message), std::string::npos) << m.console();
      continue;
    }
    readCaseDeck(*m.store, m.rs);
    EXPECT_EQ(m.store->counterKnown, c.known);
    EXPECT_EQ(m.store->counterAtOpen, c.counter);
  }
}

// The count must be refused before a row is stored, since 500 rows would run past the end of the
// table.
TEST(CaseDeck, OverlongFractionCountStoresNoRow) {
  DeckBuilder d;
  d.vfRowCount = "500";
  MemoryRun m({.deck = d.deck()});
  EXPECT_THROW(readCaseDeck(*m.store, m.rs), FatalStop);
  for (int i = 1; i <= kCurveRows; ++i) EXPECT_EQ(m.store->vf(i, 1), 0.0f);
}

// One zero among the four coefficients is enough to stop the run. This message goes to the console
// but not to dst, unlike those in FatalInputErrors, which reach all three outputs.
TEST(CaseDeck, SolidificationLawZeroStopsOnTheConsole) {
  DeckBuilder d;
  d.akshll = "0.0";
  MemoryRun m({.deck = d.deck()});
  EXPECT_THROW(readCaseDeck(*m.store, m.rs), FatalStop);
  EXPECT_NE(m.console().find(" ERROR: akshll,expn1,expn2,fracsh cannot = 0!!    0.000000E+00"),
            std::string::npos)
      << m.console();
  EXPECT_EQ(m.dst().find("akshll"), std::string::npos);
}

}  // namespace
}  // namespace korva
