#include "plantlog/deck_from_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run/case_in_memory.h"
#include "temp_folder.h"

namespace korva {
namespace {

using testing::readFile;
using testing::sourcePath;

std::unique_ptr<CaseStore> readDeck(const std::string& text) {
  CaseInput input;
  input.jobId = "slb1";
  input.deckText = text;
  return readDeckInMemory(input);
}

TEST(DeckFromLog, ClockTimesAsTheDeckWritesThem) {
  for (const auto& [seconds, text] :
       std::vector<std::pair<double, std::string>>{{37680, "1028.0"},
                                                   {37710, "1028.5"},
                                                   {37697, "1028.2833"},
                                                   {0, "0.0"},
                                                   {86399.999, "0.0"},
                                                   {86399, "2359.9833"},
                                                   {33900, "925.0"}}) {
    EXPECT_EQ(deckClockText(seconds), text) << seconds;
  }
}

TEST(DeckFromLog, ALogAcrossMidnightReadsAsTheNextDay) {
  // A steady caster from 23:00 to 03:00, the ladle opening at 00:30: the
  // rows on either side of midnight and the first of each hour after it are
  // kept, so that the deck reads four hours of speeds, and the content list
  // starts at the ladle opening.
  std::string log = "time,speed_m_per_min,tundish_t,ladle_open\n";
  for (int s = 23 * 3600; s <= 27 * 3600; s += 10) {
    const int c = s % 86400;
    const auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    log += two(c / 3600) + ":" + two(c / 60 % 60) + ":" + two(c % 60) + ",1.1,50," +
           (s == 24 * 3600 + 1800 ? "1" : "0") + "\n";
  }
  const Result<PlantLog> read = readPlantLog(log, "night.csv", {});
  ASSERT_TRUE(read.ok()) << read.error().text();
  const std::string deck = readFile(sourcePath("examples/slb1.inp"));
  const std::unique_ptr<CaseStore> asRead = readDeck(deck);
  ASSERT_TRUE(asRead);
  const Result<LogDeck> made = deckFromLog(deck, *asRead, *read, {});
  ASSERT_TRUE(made.ok()) << made.error().text();
  EXPECT_EQ(made->speedLines, 7u);
  EXPECT_EQ(made->contentLines, 4u);
  EXPECT_DOUBLE_EQ(made->openClock, 1800);
  EXPECT_NE(made->text.find(">  2300.0   1.1\n>  2359.8333   1.1\n>  0.0   1.1\n>  30.0   1.1\n"
                            ">  100.0   1.1\n>  200.0   1.1\n*  300.0   1.1\n"),
            std::string::npos)
      << made->text;
  const std::unique_ptr<CaseStore> copy = readDeck(made->text);
  ASSERT_TRUE(copy);
  // The list holds a row more for the ladle-open point a run inserts.
  EXPECT_FLOAT_EQ(copy->speed(copy->speed.count - 1, 1) - copy->speed(1, 1), 4 * 3600.0f);
}

TEST(DeckFromLog, TheCounterAtTheLadleOpeningAsTheDecksCounterLine) {
  // The ladle opens between two rows (10:30:00.5): the counter there is on
  // the line between them, as the ladle-open point is.
  const auto logOf = [](bool counter) {
    std::string log =
        std::string("time,speed_m_per_min,tundish_t") + (counter ? ",counter_m" : "") + "\n";
    for (int s = 0; s <= 600; s += 1) {
      log += "10:" + std::to_string(25 + s / 60) + ":" + (s % 60 < 10 ? "0" : "") +
             std::to_string(s % 60) + ",1.1,50" +
             (counter ? "," + std::to_string(1000 + s) + ".25" : "") + "\n";
    }
    return log;
  };
  LogRequest open;
  open.open = "10:30:00.5";
  const std::string example = readFile(sourcePath("examples/slb1.inp"));
  const std::string lastLine = " -1        heat boundary option\n";
  const std::string unended = example.substr(0, example.size() - 1);
  const std::string counted = example + "counterAtOpen 7.5\n";
  const struct {
    const char* what;
    bool counter;
    std::string deck;
    std::string end;  // how the copy ends
  } cases[] = {
      {"added after the last value", true, example, lastLine + "counterAtOpen 1300.75\n"},
      {"added after a last line without its end", true, unended,
       lastLine + "counterAtOpen 1300.75\n"},
      {"added ahead of a line after the last value", true, example + "a note\n",
       lastLine + "counterAtOpen 1300.75\na note\n"},
      {"in place of the deck's", true, counted + "not read\n",
       lastLine + "counterAtOpen 1300.75\nnot read\n"},
      {"the deck's kept without a counter column", false, counted,
       lastLine + "counterAtOpen 7.5\n"},
  };
  for (const auto& c : cases) {
    const Result<PlantLog> log = readPlantLog(logOf(c.counter), "log.csv", open);
    ASSERT_TRUE(log.ok()) << log.error().text();
    const std::unique_ptr<CaseStore> asRead = readDeck(c.deck);
    ASSERT_TRUE(asRead) << c.what;
    const Result<LogDeck> made = deckFromLog(c.deck, *asRead, *log, {});
    ASSERT_TRUE(made.ok()) << made.error().text();
    EXPECT_TRUE(made->text.ends_with(c.end)) << c.what << "\n" << made->text;
    EXPECT_EQ(made->counterLineWritten, c.counter) << c.what;
    const std::unique_ptr<CaseStore> copy = readDeck(made->text);
    ASSERT_TRUE(copy) << c.what;
    EXPECT_TRUE(copy->counterKnown) << c.what;
    EXPECT_EQ(copy->counterAtOpen, c.counter ? 1300.75f : 7.5f) << c.what;
  }

  // A model section of a file of its own holds the counter line: the copy
  // of the deck carries none (the report of korva deck says so).
  CaseInput input;
  input.jobId = "slb2";
  input.deckText = readFile(sourcePath("examples/slb2.inp"));
  input.folder = sourcePath("examples");
  const std::unique_ptr<CaseStore> slb2 = readDeckInMemory(input);
  ASSERT_TRUE(slb2);
  const Result<PlantLog> log = readPlantLog(logOf(true), "log.csv", open);
  ASSERT_TRUE(log.ok()) << log.error().text();
  const Result<LogDeck> made = deckFromLog(input.deckText, *slb2, *log, {});
  ASSERT_TRUE(made.ok()) << made.error().text();
  EXPECT_FALSE(made->counterLineWritten);
  EXPECT_EQ(made->text.find("counterAtOpen"), std::string::npos) << made->text;
}

}  // namespace
}  // namespace korva
