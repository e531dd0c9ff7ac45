// A caster's level-2 log around a ladle change: a CSV table of the casting
// speed and the tundish content over time, read for a deck's curves.
//
// The columns are found by the header's names. Without --columns they are
// `time`, `speed_m_per_min` or `speed_m_per_s`, `tundish_t` or
// `tundish_kg`, and optionally `counter_m` (the strand's cast-length counter
// in m) and `ladle_open` (the ladle-open event); `--columns
// time=NAME,speed=NAME[:UNIT],content=NAME[:UNIT][,counter=NAME][,open=NAME]`
// names the plant's own columns, the speed in m/min (default) or m/s, the
// content in t (default) or kg.
//
// The time column holds one kind of time throughout: ISO 8601 date-times
// ("2026-03-04T10:30:00", a blank for the T, seconds optional and may carry
// decimals, "Z" or an offset "+01:00" optional), clock times hh:mm[:ss]
// (a clock that goes back by more than twelve hours is on the next day), or
// seconds. The ladle-open event is the row where the event column turns
// marked (a cell neither empty nor 0) from unmarked; a log holding two such
// rises is refused.
//
// Refused, each with the file, the row's line and the value: a time, speed
// or content that is no number, a repeated or backward time, a gap (a step
// longer than kGapSteps times the log's usual step, the median of its
// steps), a speed or content a deck does not accept (speeds 0 to 20 m/min,
// contents above 0: run/deck_ranges.h), and a ladle-open time outside the
// log. A speed of 0 (the caster stopped) is kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/error.h"

namespace korva {

// A step of the log longer than this many of its usual steps is a gap.
inline constexpr double kGapSteps = 5.0;

enum class LogTimeKind { DateTime, Clock, Seconds };

// The columns of a log and the units of its values.
struct LogColumns {
  std::string time = "time";
  std::string speed;    // empty: speed_m_per_min or speed_m_per_s, by the header
  std::string content;  // empty: tundish_t or tundish_kg, by the header
  std::string counter;  // empty: counter_m when the header has it
  std::string open;     // empty: ladle_open when the header has it
  double speedToMetresPerMinute = 1.0;
  double contentToTonnes = 1.0;
  bool named = false;  // given by --columns: counter and open only when named
};

// The columns of `--columns SPEC`; the error names the part that is wrong.
Result<LogColumns> parseLogColumns(std::string_view spec);

// What the log is read for: its columns, and the times (as the log writes
// them, or a clock time hh:mm[:ss] on a log of date-times) of the window
// kept and of the ladle opening when the log has no event column.
struct LogRequest {
  LogColumns columns;
  std::string from, to;  // empty: the log's first and last row
  std::string open;      // empty: from the event column
};

struct PlantLog {
  LogTimeKind kind = LogTimeKind::Seconds;
  // The rows of the window, in order: the time in s on the log's own axis,
  // the speed in m/min, the content in t, the counter in m (empty without
  // its column), the row's line in the file (0 for the ladle-open point
  // placed between two rows).
  std::vector<double> time, speed, content, counter;
  std::vector<int> line;
  // The row of the ladle opening: a row of the log, or a point placed
  // between two rows at the time given, its values on the line between them.
  std::size_t openRow = 0;
  // The wall clock of the first row in seconds after midnight (date-times
  // and clock times); nothing for a log of seconds.
  std::optional<double> firstClock;
};

// Reads the log text of the file `name` for the request.
Result<PlantLog> readPlantLog(std::string_view text, const std::string& name,
                              const LogRequest& request);

}  // namespace korva
