// The table of deck quantities: each row reaches its own value of the case,
// the deck documentation names every quantity as the commands take it, with
// its unit, and the command help lists them all.
#include "run/deck_quantities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run/case_in_memory.h"
#include "run/case_input_support.h"
#include "temp_folder.h"

namespace korva {
namespace {

std::string sourceText(const std::string& relative) {
  return testing::readFile(testing::sourcePath(relative));
}

// The example deck slb1.inp as a case to run in memory.
CaseInput exampleInput() {
  CaseInput input;
  input.jobId = "slb1";
  input.deckText = sourceText("examples/slb1.inp");
  return input;
}

bool scalar(const DeckQuantity& q) { return q.kind == EditKind::Real || q.kind == EditKind::Whole; }

double storedValue(const DeckQuantity& q, const CaseStore& s) {
  return q.real != nullptr ? static_cast<double>(s.*q.real) : static_cast<double>(s.*q.whole);
}

// An edit of one scalar changes that value of the case as read, to the value
// given, and no other; the deck's place of it is noted under its name (a
// row pointing at another quantity's field, of the edit or of the store,
// fails here).
TEST(DeckQuantities, AnEditOfEachScalarReachesItsOwnValueAndNoOther) {
  CaseInput input = exampleInput();
  const std::unique_ptr<CaseStore> asRead = readDeckInMemory(input);
  ASSERT_TRUE(asRead);
  for (const DeckQuantity& q : deckQuantities()) {
    if (!scalar(q)) continue;
    SCOPED_TRACE(std::string(q.name));
    ASSERT_EQ(q.real == nullptr, q.kind == EditKind::Whole);
    ASSERT_EQ(q.whole == nullptr, q.kind == EditKind::Real);
    const double was = storedValue(q, *asRead);
    const double value = q.kind == EditKind::Whole
                             ? (q.name == "nstrand" ? was + 1 : double(int(was) % 5 + 1))
                             : (was == 0 ? 0.5 : was * 1.25);
    DeckEdit edit;
    edit.*q.field = value;
    input.edit = &edit;
    const std::unique_ptr<CaseStore> edited = readDeckInMemory(input);
    ASSERT_TRUE(edited);
    EXPECT_EQ(storedValue(q, *edited), q.real ? double(float(value)) : value);
    for (const DeckQuantity& other : deckQuantities()) {
      if (scalar(other) && &other != &q) {
        EXPECT_EQ(storedValue(other, *edited), storedValue(other, *asRead)) << other.name;
      }
    }
    const auto& places = edited->readPlaces;
    EXPECT_TRUE(std::any_of(places.begin(), places.end(),
                            [&](const CaseStore::ReadPlace& p) { return p.name == q.name; }));
  }
}

// A deck's first tundish-content line (its ladle opening, slb1.inp line
// 23, 10:30) with another clock time typed in.
std::string withLadleOpenAt(const std::string& deck, const std::string& clock) {
  const std::string line = ">  1030.0   55.0   new ladle opens\n";
  const std::size_t at = deck.find(line);
  EXPECT_NE(at, std::string::npos);
  std::string edited = deck;
  edited.replace(at + 3, 6, clock);
  return edited;
}

// The console without the echo of each time line as read ("hour,min,sec"):
// a shift moves the ladle opening after its line is read and echoed.
std::string consoleBesideTheEcho(const std::string& console) {
  std::istringstream in(console);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.find("hour,min,sec") == std::string::npos) kept += line + '\n';
  return kept;
}

// A shift of the ladle-open time is the deck with its ladle opening typed
// that many seconds later, where the deck's clock text holds the time
// exactly: every file and every cut the same to the bit, from the first
// casting-speed line to the second tundish-content line (the ends of the
// shifts slb1.inp takes).
TEST(DeckQuantities, AShiftOfTheLadleOpenIsTheDeckWithItsOpeningTypedLater) {
  const std::string deck = exampleInput().deckText;
  const struct {
    double shift;
    const char* clock;
  } cases[] = {{60, "1031.0"}, {-90, "1028.5"}, {-1800, "1000.0"}, {240, "1034.0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    DeckEdit edit;
    edit.openTime = c.shift;
    CaseInput shifted = exampleInput();
    shifted.edit = &edit;
    CaseInput typed = exampleInput();
    typed.deckText = withLadleOpenAt(deck, c.clock);
    const CaseOutcome a = runCaseInMemory(shifted), b = runCaseInMemory(typed);
    ASSERT_EQ(a.status, 0) << a.stopMessage;
    ASSERT_EQ(b.status, 0) << b.stopMessage;
    EXPECT_EQ(a.files, b.files);
    EXPECT_EQ(consoleBesideTheEcho(a.console), consoleBesideTheEcho(b.console));
    for (int k = 0; k < kCriteria; ++k) {
      EXPECT_EQ(a.result->criteria[k].dold, b.result->criteria[k].dold) << k;
      EXPECT_EQ(a.result->criteria[k].dnew, b.result->criteria[k].dnew) << k;
    }
  }
  // The shift moves the cuts: a minute later, the new steel comes later.
  DeckEdit later;
  later.openTime = 60;
  CaseInput input = exampleInput();
  const CaseOutcome asWritten = runCaseInMemory(input);
  input.edit = &later;
  const CaseOutcome moved = runCaseInMemory(input);
  ASSERT_TRUE(asWritten.result && moved.result);
  EXPECT_NE(moved.result->dnew, asWritten.result->dnew);
}

// A shift that takes the ladle opening past the second tundish-content line
// or before the first casting-speed line is refused at the ladle-open line,
// with the shifts the deck takes; the band and the sweep take the same range.
TEST(DeckQuantities, AShiftOutOfTheListsIsRefusedWithTheDecksRange) {
  CaseInput input = exampleInput();
  const std::unique_ptr<CaseStore> asRead = readDeckInMemory(input);
  ASSERT_TRUE(asRead);
  const Accepted shifts = editableValues(deckQuantity("openTime"), *asRead);
  EXPECT_EQ(shifts.lo, -1800.0f);
  EXPECT_FALSE(shifts.loOpen);
  EXPECT_EQ(shifts.hi, 240.0f);
  EXPECT_EQ(editableValues(deckQuantity("rho"), *asRead).hi, 20000.0f);
  // A speed list that ends before the second content line bounds the
  // shifts by its end, in the case as read and in the case run (its times
  // counted from ladle open, the ladle-open row among the speeds).
  testing::DeckBuilder shortSpeeds;
  shortSpeeds.speeds.back() = "*  1035 1.1";
  CaseInput early = exampleInput();
  early.deckText = shortSpeeds.deck();
  early.keepStore = true;
  const std::unique_ptr<CaseStore> earlyRead = readDeckInMemory(early);
  const CaseOutcome earlyRun = runCaseInMemory(early);
  ASSERT_TRUE(earlyRead && earlyRun.store);
  ASSERT_EQ(earlyRun.status, 0) << earlyRun.stopMessage;
  for (const CaseStore* s : {earlyRead.get(), earlyRun.store.get()}) {
    const Accepted range = editableValues(deckQuantity("openTime"), *s);
    EXPECT_EQ(range.lo, -1800.0f);
    EXPECT_EQ(range.hi, 300.0f);
  }
  for (const double shift : {240.5, -1800.5, 1e30}) {
    SCOPED_TRACE(shift);
    DeckEdit edit;
    edit.openTime = shift;
    input.edit = &edit;
    const CaseOutcome out = runCaseInMemory(input);
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.stopMessage.find("Input error: slb1.inp line 23: the shift of the ladle-open "
                                   "time must be -1800 to 240 s for this deck"),
              std::string::npos)
        << out.stopMessage;
  }
}

// A range as the deck page's "accepted" column words it: "above 0, at most
// 5", "1000 to 20000", "0 or above" (a count: "1 or more").
std::string acceptedWords(const DeckQuantity& q) {
  const Accepted r = *q.range;
  const auto shown = [](float v) {
    std::ostringstream o;
    o << v;
    return o.str();
  };
  const bool bounded = r.hi != std::numeric_limits<float>::infinity();
  if (r.loOpen) return "above " + shown(r.lo) + (bounded ? ", at most " + shown(r.hi) : "");
  if (bounded) return shown(r.lo) + " to " + shown(r.hi);
  return shown(r.lo) + (q.kind == EditKind::Whole ? " or more" : " or above");
}

// The backticked name of a line, as `name`.
std::string quoted(std::string_view name) { return "`" + std::string(name) + "`"; }

// docs/deck.md names every scalar on its line of the deck's tables, with the
// unit the row gives and the range it accepts, and names the quantities on the curves in the
// sentence that introduces them: no more, no fewer.
TEST(DeckQuantities, DeckDocumentationNamesEachWithItsUnitAndRange) {
  const std::string doc = sourceText("docs/deck.md");
  std::vector<std::string> tableLines;
  std::istringstream in(doc);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("| ")) tableLines.push_back(line);
  }
  for (const DeckQuantity& q : deckQuantities()) {
    SCOPED_TRACE(std::string(q.name));
    if (!scalar(q)) continue;
    const auto line = std::find_if(tableLines.begin(), tableLines.end(), [&](const std::string& l) {
      return l.find(quoted(q.name)) != std::string::npos;
    });
    ASSERT_NE(line, tableLines.end());
    std::vector<std::string> cells;  // the first is the text before the first bar
    std::istringstream row(*line);
    for (std::string cell; std::getline(row, cell, '|');) {
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    // | line | quantity | unit | accepted | ...
    ASSERT_GT(cells.size(), 4u);
    if (!q.unit.empty()) {
      EXPECT_EQ(cells[3], q.unit);
    }
    if (q.range) {
      EXPECT_TRUE(cells[4].starts_with(acceptedWords(q))) << cells[4];
    }
  }

  const std::string intro = "The names that act on the curves:";
  const std::size_t at = doc.find(intro);
  ASSERT_NE(at, std::string::npos);
  const std::string sentence = doc.substr(at, doc.find("\n\n", at) - at);
  std::set<std::string> named;
  for (std::size_t b = sentence.find('`'); b != std::string::npos;) {
    const std::size_t e = sentence.find('`', b + 1);
    named.insert(sentence.substr(b + 1, e - b - 1));
    b = sentence.find('`', e + 1);
  }
  std::set<std::string> curves;
  for (const DeckQuantity& q : deckQuantities()) {
    if (!scalar(q)) curves.emplace(q.name);
  }
  EXPECT_EQ(named, curves);
}

// The help names every quantity, says what each curve quantity does
// and which take whole values only, in lines of at most 88 columns.
TEST(DeckQuantities, HelpNamesEveryQuantityWithinItsWidth) {
  const std::string help = deckQuantityHelp();
  ASSERT_TRUE(help.ends_with("\n"));
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) EXPECT_LE(line.size(), 88u) << line;
  std::string flat = help;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  for (const DeckQuantity& q : deckQuantities()) {
    const std::string name(q.name);
    EXPECT_NE(flat.find(name), std::string::npos) << name;
    if (!scalar(q)) {
      EXPECT_NE(flat.find(name + " (" + std::string(q.about) + ")"), std::string::npos);
    }
  }
  EXPECT_NE(flat.find("nstrand and criterionChoice take whole values only."), std::string::npos)
      << flat;
}

}  // namespace
}  // namespace korva
