/*
 * Reads a plant's CSV log into the curves around one ladle opening, in seconds, m/min and t.
 * parseLogColumns turns the user's column names into a LogColumns with unit factors, which reaches
 * readPlantLog through the request. readPlantLog then works in passes: it finds the columns, puts
 * every row on one rising time axis, places the command-line times on that axis, settles the ladle
 * opening, copies the window and checks it. Last, it adds a point where the opening falls between
 * two rows, so that openRow is a row of the result.
 */
#include "plantlog/plant_log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

#include "run/deck_ranges.h"
#include "textio/csv.h"
#include "textio/number_parse.h"
#include "textio/number_text.h"

namespace korva {

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kHalfDay = kSecondsPerDay / 2;

struct Unit {
  std::string_view suffix;  // of the default column name, and after ':' in --columns
  std::string_view name;    // as --columns writes it
  double factor;            // to m/min or t
};
// The order matters: the first unit is the one assumed when --columns gives none, and the default
// column names are tried from the front.
constexpr Unit kSpeedUnits[] = {{"m_per_min", "m/min", 1.0}, {"m_per_s", "m/s", 60.0}};
constexpr Unit kContentUnits[] = {{"t", "t", 1.0}, {"kg", "kg", 0.001}};

std::string unitList(std::span<const Unit> units) {
  std::string s;
  for (const Unit& u : units) s += (s.empty() ? "" : " or ") + std::string(u.name);
  return s;
}

// "NAME" or "NAME:UNIT" of a speed or content column.
Status nameWithUnit(std::string_view text, std::span<const Unit> units, std::string* name,
                    double* factor, std::string_view key) {
  const std::size_t colon = text.rfind(':');
  *name = std::string(text.substr(0, colon));
  *factor = units.front().factor;
  if (colon != std::string_view::npos) {
    const std::string_view unit = text.substr(colon + 1);
    const auto u =
        std::find_if(units.begin(), units.end(), [&](const Unit& x) { return x.name == unit; });
    if (u == units.end()) {
      return Error::plain("--columns " + std::string(key) + "=" + std::string(text) +
                          ": the unit '" + std::string(unit) + "' is none of " + unitList(units));
    }
    *factor = u->factor;
  }
  return Status::fine();
}

// One time as read from a cell or an option. The axis serves for order and distance, the clock for
// what a reader sees; for a date-time with a zone the two differ by the offset, as the axis is in
// UTC.
struct LogTime {
  LogTimeKind kind;
  double axis;   // s: since 1970 (date-times), after the first midnight (clock), as written
  double clock;  // the wall clock in s after midnight (date-times and clock times)
};

// Days from 1970-01-01 to the civil date (the proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  // January and February count with the year before, so that the year starts in March and the leap
  // day falls at its end.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The era's days and the day within it count from 0000-03-01, and 719468 moves the origin to
  // 1970. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 -
  // 719468 is 0.
  return era * 146097 + doe - 719468;
}

// Run before std::stoi, which would throw on text without a number and accept a sign. The cast is
// needed because std::isdigit is undefined for negative char values.
bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// "YYYY-MM-DD[T ]hh:mm[:ss][Z|+hh[:mm]|-hh[:mm]]"; absent when the text does
// not begin as a date.
std::optional<Result<LogTime>> dateTime(const CsvTable& table, const std::string& text) {
  // Absent lets readLogTime try the other kinds of time. Once the two dashes are in place the text
  // counts as a date, and any later failure is an error, not a fallback.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const Error notDate =
      Error::plain("'" + text + "' is not an ISO 8601 date-time (2026-03-04T10:30:00)");
  const std::string_view v(text);
  if (!allDigits(v.substr(0, 4)) || !allDigits(v.substr(5, 2)) || !allDigits(v.substr(8, 2))) {
    return Result<LogTime>(notDate);
  }
  const int year = std::stoi(text.substr(0, 4)), month = std::stoi(text.substr(5, 2)),
            day = std::stoi(text.substr(8, 2));
  constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The order of the tests protects the accesses: the month is checked before it indexes kDays,
  // and the length before text[10] is read. Sixteen characters are a date, a separator and hh:mm.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
      (month == 2 && day == 29 && !leap) || text.size() < 16 ||
      (text[10] != 'T' && text[10] != ' ')) {
    return Result<LogTime>(notDate);
  }
  std::string clockPart = text.substr(11);
  double offset = 0;
  if (!clockPart.empty() && clockPart.back() == 'Z') {
    clockPart.pop_back();
  } else if (const std::size_t sign = clockPart.find_first_of("+-"); sign != std::string::npos) {
    // The sign was looked for after the date, whose own dashes would match. With the colon
    // removed, "+05:30" and "+0530" read alike.
    std::string zone = clockPart.substr(sign + 1);
    zone.erase(std::remove(zone.begin(), zone.end(), ':'), zone.end());
    if (!allDigits(zone) || (zone.size() != 2 && zone.size() != 4)) return Result<LogTime>(notDate);
    const int hours = std::stoi(zone.substr(0, 2)),
              minutes = zone.size() == 4 ? std::stoi(zone.substr(2)) : 0;
    if (hours > 23 || minutes > 59) return Result<LogTime>(notDate);
    offset = (clockPart[sign] == '-' ? -1.0 : 1.0) * (hours * 3600.0 + minutes * 60.0);
    clockPart.erase(sign);
  }
  const std::optional<Result<double>> clock = csvClockSeconds(table, clockPart);
  if (!clock || !clock->ok()) return Result<LogTime>(notDate);
  // The offset is subtracted to reach UTC while the clock stays as written: 10:30:00+02:00 has the
  // clock 37800 and adds 37800 - 7200 = 30600 to its day. Without a zone the offset is 0.
  const double axis =
      static_cast<double>(daysFromCivil(year, month, day)) * kSecondsPerDay + **clock - offset;
  return Result<LogTime>(LogTime{LogTimeKind::DateTime, axis, **clock});
}

// Tries the most specific form first and plain seconds last. The rows and the options --open,
// --from and --to all come through here, so they accept the same forms. Seconds get the clock 0,
// which is not used.
Result<LogTime> readLogTime(const CsvTable& table, const std::string& text) {
  if (const auto dt = dateTime(table, text)) return *dt;
  if (const auto clock = csvClockSeconds(table, text)) {
    if (!clock->ok()) return clock->error();
    return LogTime{LogTimeKind::Clock, **clock, **clock};
  }
  const Result<double> s = csvNumber(table, text);
  if (!s.ok()) {
    return Error::plain("'" + text +
                        "' is no time (an ISO 8601 date-time, a clock time hh:mm[:ss] or "
                        "seconds): " +
                        s.error().message);
  }
  return LogTime{LogTimeKind::Seconds, *s, 0};
}

std::string_view kindWords(LogTimeKind k) {
  switch (k) {
    case LogTimeKind::DateTime:
      return "an ISO 8601 date-time";
    case LogTimeKind::Clock:
      return "a clock time";
    case LogTimeKind::Seconds:
      break;
  }
  return "seconds";
}

// A cell that marks the ladle-open event: neither empty nor a number 0.
bool marked(const CsvTable& table, const std::string& cell) {
  // Text that is not a number counts as a mark, so "1" and "x" mark the event while "0", "0.0" and
  // an empty cell do not.
  if (cell.empty()) return false;
  const Result<double> v = csvNumber(table, cell);
  return !(v.ok() && *v == 0);
}

// A column of the header by name; for the speed and content without a name,
// the default names with their units.
Status findColumn(const CsvRow& header, const std::string& given, std::string_view stem,
                  std::span<const Unit> units, int* column, double* factor,
                  const std::string& file) {
  // A named column leaves the factor alone: parseLogColumns has already set it from the unit given
  // with the name.
  if (!given.empty()) {
    *column = csvColumn(header, given);
    if (*column < 0) {
      return Error::at(file, header.line, "the header has no column '" + given + "'");
    }
    return Status::fine();
  }
  // Builds each default name from the stem and a unit's suffix, such as speed_m_per_min and then
  // speed_m_per_s, which brings the factor 60. The first one in the header wins; the names tried
  // go into the error.
  std::string tried;
  for (const Unit& u : units) {
    const std::string name = std::string(stem) + "_" + std::string(u.suffix);
    tried += (tried.empty() ? "" : " or ") + name;
    if (const int c = csvColumn(header, name); c >= 0) {
      *column = c;
      *factor = u.factor;
      return Status::fine();
    }
  }
  return Error::at(file, header.line,
                   "the header has no column " + tried + " (--columns names the plant's own)");
}

}  // namespace

Result<LogColumns> parseLogColumns(std::string_view spec) {
  LogColumns c;
  // Tells readPlantLog not to look for the default counter and ladle-open columns. The time is
  // cleared so that the tests for a name given twice or left out work for it too.
  c.named = true;
  c.time.clear();
  std::size_t from = 0;
  // The "<=" gives an empty spec or a trailing comma one more, empty part, which is then refused:
  // in "time=T," the second part starts at 7, the length. After the last part, from is one past
  // the length and the loop ends.
  while (from <= spec.size()) {
    const std::size_t comma = std::min(spec.find(',', from), spec.size());
    const std::string_view part = spec.substr(from, comma - from);
    from = comma + 1;
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos || eq + 1 == part.size()) {
      return Error::plain("--columns: '" + std::string(part) +
                          "' is not KEY=NAME (time, speed, content, counter, open)");
    }
    const std::string_view key = part.substr(0, eq), value = part.substr(eq + 1);
    std::string* target = nullptr;
    Status unit;
    if (key == "time") {
      target = &c.time;
    } else if (key == "speed") {
      target = &c.speed;
    } else if (key == "content") {
      target = &c.content;
    } else if (key == "counter") {
      target = &c.counter;
    } else if (key == "open") {
      target = &c.open;
    } else {
      return Error::plain("--columns: '" + std::string(key) +
                          "' is no column of a log (time, speed, content, counter, open)");
    }
    if (!target->empty()) {
      return Error::plain("--columns: " + std::string(key) + " is named twice");
    }
    if (key == "speed") {
      unit = nameWithUnit(value, kSpeedUnits, target, &c.speedToMetresPerMinute, key);
    } else if (key == "content") {
      unit = nameWithUnit(value, kContentUnits, target, &c.contentToTonnes, key);
    } else {
      *target = std::string(value);
    }
    if (!unit.ok()) return unit.error();
  }
  // Checked after the loop because the keys may come in any order. This also catches a unit
  // without a name, such as "speed=:m/s". The counter and the open column may be missing.
  for (const auto& [key, name] : {std::pair<std::string_view, const std::string&>{"time", c.time},
                                  {"speed", c.speed},
                                  {"content", c.content}}) {
    if (name.empty()) return Error::plain("--columns: no " + std::string(key) + "=NAME");
  }
  return c;
}

Result<PlantLog> readPlantLog(std::string_view text, const std::string& name,
                              const LogRequest& request) {
  const Result<CsvTable> table = readCsv(text, name);
  if (!table.ok()) return table.error();
  if (table->rows.size() < 3) {
    return Error::inFile(name, "a log needs a header row and at least two rows of values");
  }
  const CsvRow& header = table->rows.front();
  LogColumns cols = request.columns;
  int tCol = csvColumn(header, cols.time), vCol = -1, cCol = -1;
  if (tCol < 0) return Error::at(name, header.line, "the header has no column '" + cols.time + "'");
  if (Status s = findColumn(header, cols.speed, "speed", kSpeedUnits, &vCol,
                            &cols.speedToMetresPerMinute, name);
      !s.ok()) {
    return s.error();
  }
  if (Status s = findColumn(header, cols.content, "tundish", kContentUnits, &cCol,
                            &cols.contentToTonnes, name);
      !s.ok()) {
    return s.error();
  }
  // Gives -1 for a column that is not there, which later code tests for. A column named by the
  // user must exist; a default one is looked up only when no --columns was given.
  const auto optional = [&](const std::string& given, std::string_view fallback) -> Result<int> {
    if (given.empty()) return cols.named ? -1 : csvColumn(header, fallback);
    const int c = csvColumn(header, given);
    if (c < 0) return Error::at(name, header.line, "the header has no column '" + given + "'");
    return c;
  };
  const Result<int> counterCol = optional(cols.counter, "counter_m");
  if (!counterCol.ok()) return counterCol.error();
  const Result<int> openCol = optional(cols.open, "ladle_open");
  if (!openCol.ok()) return openCol.error();

  // Every row: its time on the log's axis, its values, whether it marks the
  // ladle opening.
  PlantLog all;
  // Parallel to the rows in all: mark for the search of the ladle opening, timeText to quote a
  // time as the log writes it.
  std::vector<bool> mark;
  std::vector<std::string> timeText;
  int day = 0;
  for (std::size_t r = 1; r < table->rows.size(); ++r) {
    const CsvRow& row = table->rows[r];
    // A row shorter than the header gives an empty cell instead of a read past its fields.
    const auto cell = [&](int c) -> std::string {
      const auto f = static_cast<std::size_t>(c);
      return c >= 0 && f < row.fields.size() ? row.fields[f] : std::string();
    };
    const auto fail = [&](const std::string& what) { return Error::at(name, row.line, what); };
    const std::string tText = cell(tCol);
    const Result<LogTime> t = readLogTime(*table, tText);
    if (!t.ok()) return fail("the time: " + t.error().message);
    if (r == 1) {
      // The first row settles the kind for the whole log, since the axes of two kinds have
      // different origins and cannot be compared.
      all.kind = t->kind;
      if (t->kind != LogTimeKind::Seconds) all.firstClock = t->clock;
    } else if (t->kind != all.kind) {
      return fail("the time " + tText + " is " + std::string(kindWords(t->kind)) +
                  ", the log's first is " + std::string(kindWords(all.kind)) +
                  "; a log holds one kind of time");
    }
    double axis = t->axis;
    // 23:59:30 followed by 00:00:30 is 86370 and then 30, which is below 86370 - 43200, so day
    // becomes 1 and the axis 86430. A smaller step back, such as 10:30 to 10:20, is left for the
    // next test to refuse.
    if (t->kind == LogTimeKind::Clock) {
      // A clock more than twelve hours behind the row before is on the next day.
      if (!all.time.empty() && axis + day * kSecondsPerDay < all.time.back() - kHalfDay) ++day;
      axis += day * kSecondsPerDay;
    }
    // Times must rise strictly: the binary search for the opening needs the order, and the
    // interpolation divides by the step between two rows.
    if (!all.time.empty() && axis <= all.time.back()) {
      return fail("the time " + tText + (axis == all.time.back() ? " repeats" : " goes back from") +
                  " the time " + timeText.back() + " of line " + std::to_string(all.line.back()));
    }
    const auto value = [&](int c, std::string_view what, double factor) -> Result<double> {
      const std::string v = cell(c);
      const Result<double> n = csvNumber(*table, v);
      if (!n.ok()) {
        return fail("the " + std::string(what) + " (column " +
                    header.fields[static_cast<std::size_t>(c)] + "): " + n.error().message);
      }
      return *n * factor;
    };
    const Result<double> speed = value(vCol, "casting speed", cols.speedToMetresPerMinute);
    if (!speed.ok()) return speed.error();
    const Result<double> content = value(cCol, "tundish content", cols.contentToTonnes);
    if (!content.ok()) return content.error();
    // The counter is filled for every row or for none, so an empty vector later means that the log
    // has no counter.
    if (*counterCol >= 0) {
      const Result<double> counter = value(*counterCol, "cast-length counter", 1.0);
      if (!counter.ok()) return counter.error();
      all.counter.push_back(*counter);
    }
    all.time.push_back(axis);
    all.speed.push_back(*speed);
    all.content.push_back(*content);
    all.line.push_back(row.line);
    timeText.push_back(tText);
    mark.push_back(*openCol >= 0 && marked(*table, cell(*openCol)));
  }

  // A time given on the command line, on the log's axis.
  const auto place = [&](const std::string& option, const std::string& given) -> Result<double> {
    const Result<LogTime> t = readLogTime(*table, given);
    if (!t.ok()) return Error::plain(option + " " + given + ": " + t.error().message);
    // A date-time or seconds are taken as they stand when the log has the same kind. A clock time
    // also fits a log of date-times, but not one of seconds, which has no clock to place it on.
    if (t->kind == all.kind && t->kind != LogTimeKind::Clock) return t->axis;
    if (t->kind != LogTimeKind::Clock || all.kind == LogTimeKind::Seconds) {
      return Error::plain(option + " " + given + " is " + std::string(kindWords(t->kind)) +
                          ", the log's times are " + std::string(kindWords(all.kind)));
    }
    // A clock time: the first on the log's clock from twelve hours before
    // its first row on.
    double at = all.time.front() + (t->clock - *all.firstClock);
    while (at < all.time.front() - kHalfDay) at += kSecondsPerDay;
    while (at >= all.time.front() + kHalfDay) at -= kSecondsPerDay;
    // In a log from 23:50 (85800), 00:10 gives 600, below 85800 - 43200, and becomes 87000, twenty
    // minutes after the first row. The result lies less than twelve hours after that row, so a
    // later time in a log of date-times has to be given with its date.
    return at;
  };
  // Writes a time of the axis for messages: seconds for a log of seconds, otherwise hh:mm:ss of
  // the day with fractions cut off. A time before the first row can give a negative remainder,
  // hence the added day.
  const auto shown = [&](double axis) -> std::string {
    if (!all.firstClock) return shortestText(axis) + " s";
    double clock = std::fmod(*all.firstClock + (axis - all.time.front()), kSecondsPerDay);
    if (clock < 0) clock += kSecondsPerDay;
    const auto whole = static_cast<long>(std::floor(clock));
    const auto two = [](long v) {
      std::string t = v < 10 ? "0" : "";
      return t.append(std::to_string(v));
    };
    return two(whole / 3600) + ":" + two(whole / 60 % 60) + ":" + two(whole % 60);
  };

  double lo = all.time.front(), hi = all.time.back();
  if (!request.from.empty()) {
    const Result<double> f = place("--from", request.from);
    if (!f.ok()) return f.error();
    lo = *f;
  }
  if (!request.to.empty()) {
    const Result<double> t = place("--to", request.to);
    if (!t.ok()) return t.error();
    hi = *t;
  }
  // Equal limits are refused as well, since a single instant holds no curve.
  if (!(lo < hi)) {
    return Error::plain("--from " + shown(lo) + " is not before --to " + shown(hi));
  }

  // The ladle opening: --open, or the one rise of the event column.
  std::optional<double> open;
  std::string openWhat;
  if (!request.open.empty()) {
    const Result<double> o = place("--open", request.open);
    if (!o.ok()) return o.error();
    open = *o;
    openWhat = "--open " + request.open;
  } else if (*openCol >= 0) {
    std::optional<std::size_t> rise;
    for (std::size_t i = 0; i < mark.size(); ++i) {
      // A run of marked rows is one event and counts at its first row: the marks 0, 1, 1, 0, 1
      // have rises at rows 1 and 4, and the second is an error. A mark in the very first row is a
      // rise too.
      if (!mark[i] || (i > 0 && mark[i - 1])) continue;
      if (rise) {
        return Error::at(name, all.line[i],
                         "a second ladle-open event, after the one of line " +
                             std::to_string(all.line[*rise]) +
                             ": keep one ladle change with --from and --to, or give --open");
      }
      rise = i;
    }
    if (!rise) {
      return Error::inFile(name, "the column " + header.fields[static_cast<std::size_t>(*openCol)] +
                                     " marks no ladle-open event; give --open TIME");
    }
    open = all.time[*rise];
    openWhat = "the ladle-open event of line " + std::to_string(all.line[*rise]);
  } else {
    return Error::inFile(name,
                         "no ladle-open time: give --open TIME, or a column ladle_open "
                         "(open=NAME in --columns) marking the event");
  }

  // The window.
  PlantLog log;
  log.kind = all.kind;
  // Both limits belong to the window. The vectors are filled together and stay equally long, which
  // the shared row index needs.
  for (std::size_t i = 0; i < all.time.size(); ++i) {
    if (all.time[i] < lo || all.time[i] > hi) continue;
    log.time.push_back(all.time[i]);
    log.speed.push_back(all.speed[i]);
    log.content.push_back(all.content[i]);
    if (!all.counter.empty()) log.counter.push_back(all.counter[i]);
    log.line.push_back(all.line[i]);
  }
  if (log.time.size() < 2) {
    return Error::inFile(name, "the log holds " + std::to_string(log.time.size()) + " rows from " +
                                   shown(lo) + " to " + shown(hi) + "; a curve needs at least two");
  }
  // firstClock must belong to the first row of the same log, because deckFromLog takes their
  // difference as the origin of the clock. A window starting 1800 s after a first row at 36000
  // gets 37800.
  if (all.firstClock) {
    log.firstClock =
        std::fmod(*all.firstClock + (log.time.front() - all.time.front()), kSecondsPerDay);
  }

  // Gaps: a step longer than kGapSteps usual steps.
  std::vector<double> steps;
  for (std::size_t i = 1; i < log.time.size(); ++i) steps.push_back(log.time[i] - log.time[i - 1]);
  // The partial sort reorders its input, so it works on a copy; steps must stay in row order for
  // the loop below. The middle value is barely moved by a gap: 1, 1, 1 and 60 give 1, where a mean
  // would give about 16.
  std::vector<double> sorted = steps;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2),
                   sorted.end());
  const double usual = sorted[sorted.size() / 2];
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i] > kGapSteps * usual) {
      return Error::at(name, log.line[i + 1],
                       "a gap of " + significantText(steps[i]) + " s after line " +
                           std::to_string(log.line[i]) + " (the log's usual step is " +
                           significantText(usual) + " s; a step longer than " +
                           significantText(kGapSteps) + " times it is a gap)");
    }
  }
  // Tested as floats, the form in which the values go into the deck. The gap and range tests run
  // before the ladle-open point is added, so the line they name is a real one of the log.
  for (std::size_t i = 0; i < log.time.size(); ++i) {
    if (!accepts(kCastingSpeedRange, static_cast<float>(log.speed[i]))) {
      return Error::at(name, log.line[i],
                       "the casting speed " + shortestText(log.speed[i]) +
                           " m/min is outside what a deck accepts (0 to " +
                           shortestText(kCastingSpeedRange.hi) + " m/min)");
    }
    if (!accepts(kTundishContentRange, static_cast<float>(log.content[i]))) {
      return Error::at(name, log.line[i],
                       "the tundish content " + shortestText(log.content[i]) +
                           " t is outside what a deck accepts (above 0 t)");
    }
  }

  // With the opening inside the log, the search below finds a row, and when that row is not the
  // opening itself there is a row before it.
  if (*open < log.time.front() || *open > log.time.back()) {
    return Error::inFile(name, openWhat + " at " + shown(*open) + " lies outside the log (" +
                                   shown(log.time.front()) + " to " + shown(log.time.back()) + ")");
  }
  const auto at = std::lower_bound(log.time.begin(), log.time.end(), *open);
  log.openRow = static_cast<std::size_t>(at - log.time.begin());
  if (*at != *open) {
    // Between two rows: a point on the line between them.
    const std::size_t b = log.openRow, a = b - 1;
    // The weight is taken before the new time goes in. For rows at 100 and 110 and an opening at
    // 104 it is 0.4, so speeds of 1.0 and 1.2 give 1.08.
    const double w = (*open - log.time[a]) / (log.time[b] - log.time[a]);
    const auto between = [&](std::vector<double>& v) {
      v.insert(v.begin() + static_cast<long>(b), v[a] + w * (v[b] - v[a]));
    };
    between(log.speed);
    between(log.content);
    if (!log.counter.empty()) between(log.counter);
    log.time.insert(log.time.begin() + static_cast<long>(b), *open);
    log.line.insert(log.line.begin() + static_cast<long>(b), 0);
  }
  return log;
}

}  // namespace korva
