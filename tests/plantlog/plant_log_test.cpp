/*
 * Checks how a plant's log, given as CSV text, is read into curves of time, speed and content, and
 * how unusable logs are refused. The tests build their logs in memory and pass them through one
 * helper to readPlantLog, whose result holds either the curves or an error with a file, a line and
 * a message. They go from the accepted notations through columns named by the plant and refusals
 * to a window and a ladle opening set by the request. Row indices count data rows from 0, while
 * line numbers count the text from 1 with the header included.
 */
#include "plantlog/plant_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva {
namespace {

const std::string kHeader = "time,speed_m_per_min,tundish_t,ladle_open\n";

// A log of `rows` rows one second apart from 10:00:00, speed 1.1, content
// 50, the ladle opening at row `open` (from 0).
std::string clockLog(int rows, int open) {
  std::string s = kHeader;
  for (int i = 0; i < rows; ++i) {
    s += "10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ",1.1,50," +
         (i == open ? "1" : "0") + "\n";
  }
  return s;
}

// The default request names no columns, window or opening, so everything comes from the log
// itself. The file name is only a label that errors repeat.
Result<PlantLog> read(const std::string& text, const LogRequest& request = {}) {
  return readPlantLog(text, "log.csv", request);
}

TEST(PlantLog, EachKindOfTimeAndEachUnit) {
  struct Case {
    std::string text;
    // Given relative to the first row, so the test does not fix where the log's own time axis
    // starts.
    std::vector<double> time;  // s from the first row
    // Expected after conversion: 0.02 m/s times 60 is 1.2 m/min, and 50000 kg is 50 t.
    double speed, content;     // of the first row, m/min and t
    // Seconds after midnight, as 36000 for 10:00:00 and 86398 for 23:59:58. Empty where the log
    // counts plain seconds, which tell no time of day.
    std::optional<double> firstClock;
  } cases[] = {
      {"time,speed_m_per_min,tundish_t,ladle_open\n2026-03-04T10:00:00,1.2,50,1\n"
       "2026-03-04 10:00:01.5,1.2,50,0\n2026-03-04T10:00:03,1.2,50,0\n",
       {0, 1.5, 3},
       1.2,
       50,
       36000},
      // An offset: the instants ordered in UTC, the clock the first row's.
      {"time,speed_m_per_min,tundish_t,ladle_open\n2026-03-04T10:00:00+01:00,1.2,50,1\n"
       "2026-03-04T09:00:02Z,1.2,50,0\n2026-03-04T09:00:04Z,1.2,50,0\n",
       {0, 2, 4},
       1.2,
       50,
       36000},
      {"time,speed_m_per_s,tundish_kg,ladle_open\n10:00,0.02,50000,1\n10:01,0.02,50000,0\n"
       "10:02,0.02,50000,0\n",
       {0, 60, 120},
       1.2,
       50,
       36000},
      {"time,speed_m_per_min,tundish_t,ladle_open\n100,1.2,50,1\n101,1.2,50,0\n102,1.2,50,0\n",
       {0, 1, 2},
       1.2,
       50,
       std::nullopt},
      // Clock times across midnight: the day rolls over.
      {"time,speed_m_per_min,tundish_t,ladle_open\n23:59:58,1.2,50,1\n23:59:59,1.2,50,0\n"
       "00:00:00,1.2,50,0\n00:00:01,1.2,50,0\n",
       {0, 1, 2, 3},
       1.2,
       50,
       86398},
      // Semicolons and decimal commas, as spreadsheets in much of Europe write them.
      {"time;speed_m_per_min;tundish_t;ladle_open\n0;1,2;50,0;1\n1;1,2;50;0\n2;1,2;50;0\n",
       {0, 1, 2},
       1.2,
       50,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const Result<PlantLog> log = read(c.text);
    ASSERT_TRUE(log.ok()) << c.text << log.error().text();
    // Stops the test on a wrong row count, since the loop below indexes the log by the expected
    // length.
    ASSERT_EQ(log->time.size(), c.time.size()) << c.text;
    for (std::size_t i = 0; i < c.time.size(); ++i) {
      EXPECT_DOUBLE_EQ(log->time[i] - log->time[0], c.time[i]) << c.text;
    }
    EXPECT_DOUBLE_EQ(log->speed[0], c.speed) << c.text;
    EXPECT_DOUBLE_EQ(log->content[0], c.content) << c.text;
    EXPECT_EQ(log->firstClock, c.firstClock) << c.text;
    EXPECT_EQ(log->openRow, 0u) << c.text;
  }
}

TEST(PlantLog, ThePlantsOwnColumnsWithTheirUnits) {
  const std::string text =
      "Zeit;V_Giess [m/s];ZW Gewicht;Laenge;Pfanne auf\n"
      "10:00:00;0,02;50000;1200,0;0\n10:00:01;0;49990;1200,02;1\n10:00:02;0,02;49980;1200,04;1\n";
  // Commas part the entries, and a unit may follow the name after a colon. The brackets in
  // "V_Giess [m/s]" belong to the column's name, so the unit is still given separately.
  const Result<LogColumns> cols = parseLogColumns(
      "time=Zeit,speed=V_Giess [m/s]:m/s,content=ZW Gewicht:kg,counter=Laenge,open=Pfanne auf");
  ASSERT_TRUE(cols.ok()) << cols.error().text();
  // The members are, in order, the columns, the start and end of the window, and the opening time.
  const Result<PlantLog> log = read(text, LogRequest{*cols, {}, {}, {}});
  ASSERT_TRUE(log.ok()) << log.error().text();
  EXPECT_DOUBLE_EQ(log->speed[0], 1.2);
  EXPECT_DOUBLE_EQ(log->speed[1], 0.0);  // a caster stop is kept
  EXPECT_DOUBLE_EQ(log->content[2], 49.98);
  EXPECT_DOUBLE_EQ(log->counter[1], 1200.02);
  // The column stays at 1 on the following row without counting as another event. A 1 that comes
  // back after a 0 is refused as a second one in the next test.
  EXPECT_EQ(log->openRow, 1u);  // where the event column turns marked
  EXPECT_EQ(log->line[1], 3);

  for (const auto& [spec, message] : std::vector<std::pair<std::string, std::string>>{
           {"time=t,speed=v", "no content=NAME"},
           {"time=t,speed=v:km/h,content=c", "the unit 'km/h' is none of m/min or m/s"},
           {"time=t,speed=v,content=c,colour=x", "'colour' is no column of a log"},
           {"time=t,speed=v,content=c,speed=w", "speed is named twice"},
           {"time=t,speed,content=c", "'speed' is not KEY=NAME"}}) {
    const Result<LogColumns> bad = parseLogColumns(spec);
    ASSERT_FALSE(bad.ok()) << spec;
    // Matches a part of the message, so the text around it may change freely.
    EXPECT_NE(bad.error().message.find(message), std::string::npos) << bad.error().message;
  }
}

// A clock time that goes back by one second is refused, whereas the drop from 23:59:59 to 00:00:00
// in the first test is read as the next day. The gap is judged against the log's usual step: 2 s
// to 8 s is 6 s where the other rows lie 1 s apart.
TEST(PlantLog, RefusesWithTheRowAndTheValue) {
  const std::string h = kHeader;
  struct Case {
    std::string text;
    LogRequest request;
    int line;  // 0: the error names no line
    std::string message;
  } cases[] = {
      {h + "0,1.1,50,1\n1,1.1,50,0\n1,1.1,50,0\n",
       {},
       4,
       "the time 1 repeats the time 1 of line 3"},
      {h + "0,1.1,50,1\n2,1.1,50,0\n1,1.1,50,0\n",
       {},
       4,
       "the time 1 goes back from the time 2 of line 3"},
      {h + "10:00:05,1.1,50,1\n10:00:04,1.1,50,0\n10:00:06,1.1,50,0\n", {}, 3, "goes back"},
      {h + "0,1.1,50,1\n1,1.1,50,0\n2,1.1,50,0\n8,1.1,50,0\n",
       {},
       5,
       "a gap of 6 s after line 4 (the log's usual step is 1 s"},
      {h + "0,1.1,50,1\n1,fast,50,0\n2,1.1,50,0\n",
       {},
       3,
       "the casting speed (column speed_m_per_min): 'fast'"},
      {h + "0,1.1,50,1\n1,1.1,,0\n2,1.1,50,0\n", {}, 3, "the tundish content (column tundish_t)"},
      {h + "0,1.1,50,1\n1 s,1.1,50,0\n2,1.1,50,0\n", {}, 3, "the time: '1 s' is no time"},
      {h + "0,1.1,50,1\n10:00:01,1.1,50,0\n", {}, 3, "a log holds one kind of time"},
      {h + "2026-02-30T10:00:00,1.1,50,1\n2026-03-01T10:00:00,1.1,50,0\n",
       {},
       2,
       "is not an ISO 8601 date-time"},
      {h + "0,1.1,50,1\n1,25,50,0\n2,1.1,50,0\n",
       {},
       3,
       "the casting speed 25 m/min is outside what a deck accepts (0 to 20 m/min)"},
      {h + "0,1.1,50,1\n1,-0.1,50,0\n2,1.1,50,0\n", {}, 3, "the casting speed -0.1 m/min"},
      {h + "0,1.1,50,1\n1,1.1,0,0\n2,1.1,50,0\n",
       {},
       3,
       "the tundish content 0 t is outside what a deck accepts (above 0 t)"},
      {h + "0,1.1,50,0\n1,1.1,50,0\n2,1.1,50,0\n", LogRequest{{}, {}, {}, "5"}, 0,
       "--open 5 at 5 s lies outside the log (0 s to 2 s)"},
      {clockLog(5, 1), LogRequest{{}, "10:00:02", {}, {}}, 0,
       "the ladle-open event of line 3 at 10:00:01 lies outside the log (10:00:02 to 10:00:04)"},
      {h + "0,1.1,50,1\n1,1.1,50,0\n2,1.1,50,1\n", {}, 4, "a second ladle-open event"},
      {h + "0,1.1,50,0\n1,1.1,50,0\n2,1.1,50,0\n", {}, 0, "marks no ladle-open event"},
      {"time,speed_m_per_min,tundish_t\n0,1.1,50\n1,1.1,50\n", {}, 0, "no ladle-open time"},
      {"time,speed,tundish_t\n0,1.1,50\n1,1.1,50\n",
       {},
       1,
       "no column speed_m_per_min or speed_m_per_s"},
      {clockLog(5, 1), LogRequest{{}, {}, {}, "7"}, 0,
       "--open 7 is seconds, the log's times are a clock time"},
      {clockLog(5, 1), LogRequest{{}, "10:00:03", "10:00:02", {}}, 0,
       "--from 10:00:03 is not before --to"},
  };
  for (const Case& c : cases) {
    const Result<PlantLog> log = read(c.text, c.request);
    ASSERT_FALSE(log.ok()) << c.text;
    if (c.line > 0) {
      EXPECT_EQ(log.error().file, "log.csv") << c.text;
    }
    EXPECT_EQ(log.error().line, c.line) << log.error().text();
    EXPECT_NE(log.error().message.find(c.message), std::string::npos) << log.error().text();
  }
}

TEST(PlantLog, WindowAndLadleOpeningGivenByTime) {
  // --from/--to keep a window; --open between two rows places a point on
  // the line between them; a clock time on a log of date-times.
  std::string text = "time,speed_m_per_min,tundish_t\n";
  // The speed equals the last digit of the second, so a kept speed tells which row it came from.
  // More than ten rows would break the time text.
  for (int i = 0; i < 10; ++i) {
    text += "2026-03-04T23:59:5" + std::to_string(i) + "," + std::to_string(i) + ",50\n";
  }
  const Result<PlantLog> log = read(text, LogRequest{{}, "23:59:52", "23:59:57", "23:59:54.5"});
  ASSERT_TRUE(log.ok()) << log.error().text();
  // Both ends of the window are kept: seconds 52 to 57 are six rows, and the point placed at 54.5
  // makes seven.
  ASSERT_EQ(log->time.size(), 7u);
  EXPECT_EQ(log->openRow, 3u);
  // Halfway between the speeds 4 and 5 of the neighbouring rows.
  EXPECT_DOUBLE_EQ(log->speed[3], 4.5);
  // The placed point stands on no line of the text, hence 0.
  EXPECT_EQ(log->line[3], 0);
  // Lines still count from the top of the whole text, not of the window: second 52 is the third
  // row, below the header.
  EXPECT_EQ(log->line[0], 4);
  // The clock of the first row kept, 23:59:52, and not of the log's first row at 23:59:50.
  EXPECT_DOUBLE_EQ(*log->firstClock, 86392);
  // A gap outside the window is no gap of the curves.
  const Result<PlantLog> gapBefore =
      read(kHeader + "0,1.1,50,0\n100,1.1,50,0\n101,1.1,50,1\n102,1.1,50,0\n",
           LogRequest{{}, "100", {}, {}});
  EXPECT_TRUE(gapBefore.ok()) << gapBefore.error().text();
}

}  // namespace
}  // namespace korva
