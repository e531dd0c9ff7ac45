/*
 * Turns a plant log into a new deck. runDeckJob checks the paths and options, reads the deck and
 * the log, has deckFromLog build the new text, reads that text back and writes it last.
 * deckFromLog puts the log's rows on a wall clock, reduces the two curves to list lines and copies
 * the deck line by line with the old lists swapped out. It finds those lists by the line numbers
 * noted in the CaseStore, so the store and the deck text must come from the same reading.
 */
#include "plantlog/deck_from_log.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "plantlog/reduce_curve.h"
#include "run/case_in_memory.h"
#include "run/deck_ranges.h"
#include "store/file_names.h"
#include "store/whole_file.h"
#include "textio/number_parse.h"
#include "textio/number_text.h"

namespace korva {

namespace {

constexpr double kSecondsPerDay = 86400;

// The first and last line of a list of the deck, from where its reader
// noted each line.
std::pair<int, int> listLines(const CaseStore& s, std::string_view place) {
  // Zero stands for a list that was not noted, as the deck's lines count from 1. The places are
  // taken in the order they were noted, so the last match is the list's last line.
  int first = 0, last = 0;
  for (const CaseStore::ReadPlace& p : s.readPlaces) {
    if (p.name != place) continue;
    if (first == 0) first = p.line;
    last = p.line;
  }
  return {first, last};
}

// The deck's lines, each with its line end.
std::vector<std::string> splitLines(const std::string& text) {
  // Joining the pieces gives the text back byte for byte: a "\r" stays before its "\n", and a last
  // line without a line end stays without one. An empty text gives no lines.
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(from, next - from));
    from = next;
  }
  return lines;
}

// One curve as the reduction sees it. The spans view the log's own vectors, so the log must
// outlive it. Indices into them count from the curve's first point; adding offset gives the log's
// row.
struct Curve {
  std::string_view name, unit;
  std::span<const double> time, value;
  std::size_t offset;  // of the curve's first point in the log
  double tolerance;
  CurveJoin join;
};

}  // namespace

Result<LogTolerances> parseTolerances(std::string_view text) {
  const std::size_t comma = text.find(',');
  const auto bad = [&](const std::string& why) {
    return Error::plain("--tolerance " + std::string(text) + ": " + why);
  };
  if (comma == std::string_view::npos) return bad("give SPEED_TOL,CONTENT_TOL (m/min,t)");
  const Result<double> speed = readDecimal(text.substr(0, comma));
  if (!speed.ok()) return bad(speed.error().message);
  const Result<double> content = readDecimal(text.substr(comma + 1));
  if (!content.ok()) return bad(content.error().message);
  // Written as a negated "above 0" so that a NaN, which compares false, is refused along with zero
  // and negative numbers.
  if (!(*speed > 0) || !(*content > 0)) return bad("each tolerance must be above 0");
  return LogTolerances{*speed, *content};
}

// Rounds once and then works in whole units, so hours and minutes come from integer division.
// 10:28:30 is 37710 s or 6285000 units: 10 hours and 285000 over, which is 28 minutes and the
// decimals 5000, trimmed to "1028.5".
std::string deckClockText(double secondsAfterMidnight) {
  // Ten-thousandths of a minute of the day, so that the minutes never round
  // up to 60.
  long long units = std::llround(secondsAfterMidnight / 60.0 * 1e4);
  // A clock past midnight, or one that rounds up to it, wraps into the day, and a negative one
  // gets a day added: -600 s is -100000 units, then 14300000, written "2350.0".
  units %= 1440LL * 10000;
  if (units < 0) units += 1440LL * 10000;
  const long long hour = units / 600000, rest = units % 600000;
  std::string text = std::to_string(hour * 100 + rest / 10000) + ".";
  // Adding 10000 and dropping the leading 1 keeps zeros in front: 500 becomes 10500 and then
  // "0500".
  std::string decimals = std::to_string(rest % 10000 + 10000).substr(1);
  while (decimals.size() > 1 && decimals.back() == '0') decimals.pop_back();
  return text + decimals;
}

Result<LogDeck> deckFromLog(const std::string& deckText, const CaseStore& read, const PlantLog& log,
                            const LogTolerances& tolerances) {
  const std::size_t n = log.time.size();
  // The clock of each point: the log's own, or the deck's at the ladle opening.
  const double origin = log.firstClock
                            ? *log.firstClock - log.time.front()
                            : std::fmod(static_cast<double>(read.ladleOpenTime), kSecondsPerDay) -
                                  log.time[log.openRow];
  // The clock runs on past 86400 after midnight, which lets dayOf count days. In a log of seconds
  // it can also start below 0, when the deck's ladle opening comes soon after midnight.
  const auto clockAt = [&](std::size_t i) { return origin + log.time[i]; };
  const auto dayOf = [&](std::size_t i) { return std::floor(clockAt(i) / kSecondsPerDay); };

  // Kept by every reduction: the ladle opening, the rows either side of
  // midnight and, past midnight, the first row of every hour. The deck reads
  // an hour lower than the line before's as past midnight, and past it a
  // line may move on by one hour at most.
  const auto hourOf = [&](std::size_t i) { return std::floor(clockAt(i) / 3600); };
  // The content curve starts at the ladle opening, so its indices are shifted by openRow and
  // earlier rows are left out: with openRow 40, row 55 is index 15.
  std::vector<std::size_t> speedKeep{log.openRow}, contentKeep;
  const auto keep = [&](std::size_t k) {
    speedKeep.push_back(k);
    if (k >= log.openRow) contentKeep.push_back(k - log.openRow);
  };
  // Rows at 23:59, 00:01 and 01:00 are all kept: the first two as the sides of midnight, the third
  // as the first row of a new hour.
  for (std::size_t i = 1; i < n; ++i) {
    if (dayOf(i) != dayOf(i - 1)) {
      keep(i - 1);
      keep(i);
    } else if (dayOf(i) > dayOf(0) && hourOf(i) != hourOf(i - 1)) {
      keep(i);
    }
  }
  // speedKeep began with the ladle opening, which may belong further on; contentKeep is filled in
  // rising order and needs no sort.
  std::sort(speedKeep.begin(), speedKeep.end());
  const std::span<const double> t(log.time);
  const Curve curves[] = {
      {"casting speed", "m/min", t, log.speed, 0, tolerances.speed, CurveJoin::Straight},
      {"tundish content", "t", t.subspan(log.openRow),
       std::span<const double>(log.content).subspan(log.openRow), log.openRow, tolerances.content,
       CurveJoin::TundishPieces}};
  // Index 0 is the speed and 1 the content here, in curves and in listText; the loop below relies
  // on that order.
  const std::vector<std::size_t>* keeps[] = {&speedKeep, &contentKeep};

  LogDeck result;
  std::vector<std::string> listText[2];
  std::string lineEnd = "\n";
  const std::vector<std::string> lines = splitLines(deckText);
  const auto [speedFirst, speedLast] = listLines(read, "speedLine");
  const auto [contentFirst, contentLast] = listLines(read, "contentLine");
  if (speedFirst < 1 || contentLast > static_cast<int>(lines.size())) {
    return Error::plain("the deck's casting-speed and tundish-content lines were not found");
  }
  // The new lines take the line end of the deck's first speed line, so that in a "\r\n" deck they
  // match it.
  const std::string& sample = lines[static_cast<std::size_t>(speedFirst - 1)];
  if (sample.size() >= 2 && sample[sample.size() - 2] == '\r') lineEnd = "\r\n";

  for (int c = 0; c < 2; ++c) {
    const Curve& curve = curves[c];
    // The content curve has a single point when the ladle opens at the log's last row, even though
    // the log itself has more.
    if (curve.time.size() < 2) {
      return Error::plain("the log holds no " + std::string(curve.name) +
                          " after the ladle opening; a list needs two lines");
    }
    const auto most = static_cast<std::size_t>(kMaxListLines);
    const std::vector<std::size_t> kept =
        reduceCurve(curve.time, curve.value, *keeps[c], curve.tolerance, curve.join, most);
    if (kept.size() > most) {
      const double needed =
          toleranceForPoints(curve.time, curve.value, *keeps[c], most, curve.join);
      return Error::plain("the " + std::string(curve.name) + " of the log needs more than " +
                          std::to_string(most) + " lines at the tolerance " +
                          shortestText(curve.tolerance) + " " + std::string(curve.unit) +
                          ", the most a deck's list holds; a tolerance of " +
                          significantText(needed, 2) + " " + std::string(curve.unit) +
                          " holds it in that many (--tolerance), or narrow the log with --from "
                          "and --to");
    }
    // Tested as a float because the value is written as one: a tiny double that turns into 0 there
    // would stand as 0 in the list.
    if (c == 0 && !(static_cast<float>(curve.value[kept.back()]) > 0)) {
      return Error::plain(
          "the log's last casting speed is 0, and a deck's last casting speed "
          "must be above 0: end the log after the caster restarts (--to)");
    }
    // The indices in kept count from the curve's start, so the clock needs the offset added while
    // the value does not. The marker "*" closes the list.
    for (std::size_t k = 0; k < kept.size(); ++k) {
      const std::size_t i = kept[k];
      listText[c].push_back(std::string(k + 1 == kept.size() ? "*" : ">") + "  " +
                            deckClockText(clockAt(curve.offset + i)) + "   " +
                            shortestText(static_cast<float>(curve.value[i])) + lineEnd);
    }
    const double deviation = largestDeviation(curve.time, curve.value, kept, curve.join);
    (c == 0 ? result.speedLines : result.contentLines) = kept.size();
    (c == 0 ? result.speedDeviation : result.contentDeviation) = deviation;
  }
  if (!log.counter.empty()) result.counterAtOpen = log.counter[log.openRow];
  result.openClock = std::fmod(clockAt(log.openRow), kSecondsPerDay);
  if (result.openClock < 0) result.openClock += kSecondsPerDay;

  // The counter line follows the deck's last value, the heat-boundary
  // option, in place of the one the deck has there; a model section of a
  // file of its own holds that line, and the copy of the deck cannot.
  int lastValue = 0;
  // A noted line number counts within its own file and means nothing in another. The file of the
  // first speed line stands for the deck itself, and the last value must lie in that same file.
  std::string lastFile, deckFile;
  for (const CaseStore::ReadPlace& p : read.readPlaces) {
    if (p.name == "speedLine" && deckFile.empty()) deckFile = p.file;
    if (p.name == "heatBoundaryOption") {
      lastFile = p.file;
      lastValue = p.line;
    }
  }
  std::string counterText;
  if (result.counterAtOpen && lastFile == deckFile && lastValue >= 1 &&
      lastValue <= static_cast<int>(lines.size())) {
    counterText =
        "counterAtOpen " + shortestText(static_cast<float>(*result.counterAtOpen)) + lineEnd;
    result.counterLineWritten = true;
  }

  for (int line = 1; line <= static_cast<int>(lines.size()); ++line) {
    if (line == speedFirst) {
      for (const std::string& l : listText[0]) result.text += l;
    } else if (line == contentFirst) {
      for (const std::string& l : listText[1]) result.text += l;
    }
    // The deck's own counter line is dropped only when a new one takes its place. Without
    // counterKnown, the line after the last value is something else and stays.
    const bool replaced = (line >= speedFirst && line <= speedLast) ||
                          (line >= contentFirst && line <= contentLast) ||
                          (!counterText.empty() && read.counterKnown && line == lastValue + 1);
    if (!replaced) result.text += lines[static_cast<std::size_t>(line - 1)];
    if (!counterText.empty() && line == lastValue) {
      // The last value may be on the deck's final line without a line end; the counter would
      // otherwise be joined onto it.
      if (result.text.empty() || result.text.back() != '\n') result.text += lineEnd;
      result.text += counterText;
    }
  }
  return result;
}

Status runDeckJob(const DeckJob& job, std::ostream& out) {
  namespace fs = std::filesystem;
  const std::string deckName = job.jobId + ".inp";
  const fs::path deckPath = inFolder(job.folder, deckName);
  const fs::path logPath = inFolder(job.base, job.log);
  const fs::path output = job.output.empty()
                              ? inFolder(job.folder, suggestedDeckName(job.jobId, 'l'))
                              : inFolder(job.base, job.output);
  const std::string outputName = job.output.empty() ? output.string() : job.output.string();
  if (const std::string problem = deckOutputProblem(outputName, job.jobId, 'l'); !problem.empty()) {
    return Error::plain(problem);
  }
  // The second test compares the paths as text, with "." and ".." folded, and so works even where
  // the output does not exist yet.
  for (const auto& [in, name] : {std::pair{deckPath, deckName}, {logPath, job.log.string()}}) {
    if (sameFile(output, in) ||
        fs::absolute(output).lexically_normal() == fs::absolute(in).lexically_normal()) {
      return Error::plain("-o " + outputName + " is an input (" + name +
                          "); korva deck writes a copy and never replaces an input");
    }
  }

  LogRequest request;
  if (!job.columns.empty()) {
    const Result<LogColumns> columns = parseLogColumns(job.columns);
    if (!columns.ok()) return columns.error();
    request.columns = *columns;
  }
  request.open = job.open;
  request.from = job.from;
  request.to = job.to;
  LogTolerances tolerances;
  if (!job.tolerance.empty()) {
    const Result<LogTolerances> given = parseTolerances(job.tolerance);
    if (!given.ok()) return given.error();
    tolerances = *given;
  }

  std::string deckText, logText, error;
  if (!readWholeFile(deckPath, deckName, &deckText, &error)) return Error::plain(error);
  if (!readWholeFile(logPath, job.log.string(), &logText, &error)) return Error::plain(error);
  CaseInput input;
  input.jobId = job.jobId;
  input.deckText = deckText;
  input.folder = job.folder;
  const std::unique_ptr<CaseStore> read = readDeckInMemory(input);
  // A null store carries no reason, so the case is run with its output off just to get the stop
  // message.
  if (!read) {
    input.keepOutput = false;
    return Error::plain("the deck does not read: " + runCaseInMemory(input).stopMessage);
  }
  const Result<PlantLog> log = readPlantLog(logText, job.log.filename().string(), request);
  if (!log.ok()) return log.error();
  const Result<LogDeck> made = deckFromLog(deckText, *read, *log, tolerances);
  if (!made.ok()) return made.error();

  // The copy must read as a deck before it is written.
  CaseInput copy = input;
  // The copy differs from the input in its text alone, so both readings use the same job and
  // folder.
  copy.deckText = made->text;
  if (!readDeckInMemory(copy)) {
    copy.keepOutput = false;
    return Error::plain("the deck made from the log does not read (" +
                        runCaseInMemory(copy).stopMessage +
                        "); narrow the log with --from and --to");
  }
  // The job's first write: the errors above return before the output is touched.
  if (!writeWholeFile(output, outputName, made->text, &error)) return Error::plain(error);

  const std::string open = deckClockText(made->openClock);
  out << "Deck " << deckName << " with its curves from " << job.log.string()
      << ", the ladle opening at " << open << ":\n";
  out << "  casting speed:   " << made->speedLines << " lines, largest deviation "
      << significantText(made->speedDeviation, 3) << " m/min (tolerance "
      << shortestText(tolerances.speed) << " m/min)\n";
  out << "  tundish content: " << made->contentLines << " lines, largest deviation "
      << significantText(made->contentDeviation, 3) << " t (tolerance "
      << shortestText(tolerances.content) << " t)\n";
  if (made->counterAtOpen) {
    out << "  the cast-length counter at the ladle opening: " << fixedText(*made->counterAtOpen, 2)
        << " m\n";
    if (!made->counterLineWritten) {
      out << "  (the deck's model section is a file of its own, which holds the counterAtOpen "
             "line: give korva run --counter-at-open)\n";
    }
  }
  out << "Written: " << output.string() << '\n';
  return Status::fine();
}

}  // namespace korva
