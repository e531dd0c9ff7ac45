/*
 * Carries a run's output and its end: text goes to the console and the job's files, warnings and
 * the fatal message are kept as text, inputs are read whole into memory, and a failure leads to
 * one common stop. Writers look a stream up with streamOf and hand a failed one to checkWritten,
 * which reports it and enters stopRun. The stopping flag in RunStreams keeps that path from
 * entering the stop again: once it is set, a failed write is reported and nothing more. Files
 * opened here belong to rs.owned, with bare pointers in rs.files for closing. stopRun leaves by
 * throwing FatalStop.
 */
#include "store/run_streams.h"

#include <array>
#include <fstream>
#include <ostream>
#include <sstream>

#include "store/job_files.h"
#include "textio/free_format.h"
#include "textio/layout.h"

namespace korva {

// jobFileOf gives a pointer to a member of RunStreams, read anew at each call, so a file opened
// later is found by the next write without any registration.
std::ostream* streamOf(RunStreams& rs, Dest d) {
  return d == Dest::Console ? rs.console : rs.*jobFileOf(d).slot;
}

namespace {

// A failure message on the console and on standard error, each unless it is
// the stream that failed.
void reportMessage(RunStreams& rs, const std::string& message, const std::ostream* failed) {
  // The console first and flushed, so that where both reach one file the
  // message stands after what the console showed before it.
  if (rs.console != nullptr && rs.console != failed) {
    *rs.console << freeFormatLine({message});
    rs.console->flush();
  }
  if (rs.standardError != nullptr && rs.standardError != failed) {
    *rs.standardError << message << '\n';
    rs.standardError->flush();
  }
}

// Reports a failed stream once: "Error: NAME: reason".
void reportFailure(RunStreams& rs, std::ostream& s) {
  // The reported flag lives in the CheckedStream, so a file that fails on a write and again on
  // close gives one message. A stream of another type has no such flag: it is reported each time
  // it comes here, with a general reason.
  auto* checked = dynamic_cast<CheckedStream*>(&s);
  if (checked != nullptr) {
    if (checked->reported) return;
    checked->reported = true;
  }
  reportMessage(rs,
                "Error: " + (checked != nullptr ? checked->failure()
                                                : std::string("a run stream: write failed")),
                &s);
}

// Closes every file the run opened; returns false after the first failure
// (each failure reported), or, when `goOn`, after closing them all.
bool closeFiles(RunStreams& rs, bool goOn) {
  bool ok = true;
  for (CheckedStream* f : rs.files) {
    // Passing over closed files lets this run again: finishFiles after more files were created, or
    // stopRun after a close that failed halfway.
    if (f->closed()) continue;
    if (!f->close()) {
      reportFailure(rs, *f);
      ok = false;
      // The files after this one are still open; finishFiles then calls stopRun, which closes them
      // with goOn set.
      if (!goOn) return false;
    }
  }
  return ok;
}

}  // namespace

void checkWritten(RunStreams& rs, std::ostream& s) {
  if (s) return;
  reportFailure(rs, s);
  // stopRun throws, so a caller gets past a failed stream only while the stop is already under
  // way. In writeText the destinations after the failed one are then not written.
  if (!rs.stopping) stopRun(rs);
}

void writeText(RunStreams& rs, std::initializer_list<Dest> to, std::string_view text) {
  for (Dest d : to) {
    if (std::ostream* s = streamOf(rs, d)) {
      *s << text;
      if (!*s) checkWritten(rs, *s);
    }
  }
}

void writeRecord(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
                 std::span<const Value> values) {
  if (to.size() == 1) {
    // One destination: rendered only when its stream is there.
    if (std::ostream* s = streamOf(rs, *to.begin())) {
      *s << renderLayout(layout, values);
      if (!*s) checkWritten(rs, *s);
    }
    return;
  }
  writeText(rs, to, renderLayout(layout, values));
}

void writeRecord(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
                 std::initializer_list<Value> values) {
  writeRecord(rs, to, layout, std::span<const Value>(values.begin(), values.size()));
}

void writeLine(RunStreams& rs, std::initializer_list<Dest> to,
               std::initializer_list<Value> values) {
  writeText(rs, to, freeFormatLine(values));
}

namespace {

// A message repeated at once with the same text and line (a message written
// once per step of a loop) is kept once.
void keep(RunStreams& rs, RunWarning w) {
  // Only the last kept message is compared, by text and place but not by code: A, A, B, A is kept
  // as A, B, A. Returning here also keeps the repeat out of rs.diagnostics.
  if (!rs.warnings.empty() && rs.warnings.back().text == w.text &&
      rs.warnings.back().where == w.where) {
    return;
  }
  if (rs.diagnostics) {
    *rs.diagnostics << messageKindName(w.kind()) << ": ";
    if (!w.where.empty()) *rs.diagnostics << w.where << ": ";
    *rs.diagnostics << w.text << '\n';
  }
  rs.warnings.push_back(std::move(w));
}

}  // namespace

void keepMessage(RunStreams& rs, MessageCode code, std::string text, std::string_view where) {
  keep(rs, RunWarning{std::move(text), std::string(where), code});
}

void warnText(RunStreams& rs, MessageCode code, std::initializer_list<Dest> to,
              std::string_view text, std::string_view where) {
  // Written before it is kept: if the write stops the run, the warning does not enter rs.warnings.
  writeText(rs, to, text);
  keepMessage(rs, code, messageText(text), where);
}

void warnRecord(RunStreams& rs, MessageCode code, std::initializer_list<Dest> to,
                const Layout& layout, std::initializer_list<Value> values, std::string_view where) {
  warnText(rs, code, to,
           renderLayout(layout, std::span<const Value>(values.begin(), values.size())), where);
}

void warnLine(RunStreams& rs, MessageCode code, std::initializer_list<Dest> to,
              std::initializer_list<Value> values, std::string_view where) {
  warnText(rs, code, to, freeFormatLine(values), where);
}

void errorLine(RunStreams& rs, std::initializer_list<Dest> to,
               std::initializer_list<Value> values) {
  const std::string line = freeFormatLine(values);
  writeText(rs, to, line);
  // Kept as rendered, line end included, so that successive lines stay apart until stopRun puts
  // them before the last line of the message.
  rs.pendingError += line;
}

void errorRecord(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
                 std::initializer_list<Value> values) {
  const std::string text = renderLayout(layout, std::span<const Value>(values.begin(), values.size()));
  writeText(rs, to, text);
  rs.pendingError += text;
}

// Works line by line. "=====\n| Mould too short |\n=====\n" gives "Mould too short": both rule
// lines are dropped, the middle one loses its bars and then the blanks inside them.
std::string messageText(std::string_view rendered) {
  std::string text;
  std::size_t at = 0;
  // With <=, text that ends in a line end gets one more pass over an empty line, which is dropped.
  // The last pass sets at to size + 1, which ends the loop.
  while (at <= rendered.size()) {
    std::size_t end = rendered.find('\n', at);
    if (end == std::string_view::npos) end = rendered.size();
    std::string_view line = rendered.substr(at, end - at);
    at = end + 1;
    auto trim = [](std::string_view v) {
      const std::size_t first = v.find_first_not_of(" \r\t");
      if (first == std::string_view::npos) return std::string_view();
      return v.substr(first, v.find_last_not_of(" \r\t") - first + 1);
    };
    line = trim(line);
    if (!line.empty() && line.front() == '|') line = trim(line.substr(1));
    // The empty test is needed again, since a line of a single bar is already empty after the step
    // above. One bar is taken from each end, so bars inside the text stay.
    if (!line.empty() && line.back() == '|') line = trim(line.substr(0, line.size() - 1));
    if (line.empty() || line.find_first_not_of('=') == std::string_view::npos) continue;
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

std::filesystem::path jobPath(const RunStreams& rs, std::string_view name) {
  if (rs.folder.empty()) return std::filesystem::path(name);
  return rs.folder / std::filesystem::path(name);
}

std::ostream* createFile(RunStreams& rs, std::string_view name, int* errorNumber) {
  if (rs.inMemory) {
    // Asking for the same name again destroys the earlier buffer, so a pointer from the earlier
    // call must not be used after this.
    auto& slot = rs.memoryFiles[std::string(name)];
    slot = std::make_unique<std::ostringstream>();
    return slot.get();
  }
  const std::filesystem::path path = jobPath(rs, name);
  int err = 0;
  std::unique_ptr<CheckedStream> f = CheckedStream::create(path, std::string(name), &err);
  if (!f) {
    if (errorNumber) *errorNumber = err;
    return nullptr;
  }
  // Taken off the list only once the file exists; if creation fails, the earlier run's file stays
  // listed for removal. The string must be formed as in replacesLater, from jobPath, to match the
  // entry.
  rs.unreached.reached(path.string());
  CheckedStream* p = f.get();
  rs.files.push_back(p);
  rs.owned.push_back(std::move(f));
  return p;
}

bool replaceFile(RunStreams& rs, std::string_view name, std::string_view text, int* errorNumber) {
  if (rs.inMemory) {
    std::ostream* f = createFile(rs, name, errorNumber);
    *f << text;
    return true;
  }
  const std::filesystem::path path = jobPath(rs, name);
  std::unique_ptr<Replacement> r = Replacement::begin(path, std::string(name), errorNumber);
  if (!r) return false;
  r->stream() << text;
  int err = 0;
  // A stream that has already failed is never committed; err is then still 0 and the reason comes
  // from the stream, which must be read before the reset destroys it.
  if (!r->stream() || !r->commit(&err)) {
    // Abandoned: the temporary goes, the file of that name stays as it was.
    if (err == 0) err = r->stream().error();
    r.reset();
    reportMessage(rs, "Error: " + std::string(name) + ": " + reasonOf(err), nullptr);
    stopRun(rs);
  }
  rs.unreached.reached(path.string());
  return true;
}

namespace {

std::istream* ownedReader(RunStreams& rs, std::string text) {
  auto in = std::make_unique<std::istringstream>(std::move(text));
  std::istream* p = in.get();
  rs.owned.push_back(std::move(in));
  return p;
}

}  // namespace

std::istream* openForReading(RunStreams& rs, std::string_view name) {
  if (auto given = rs.givenFiles.find(std::string(name)); given != rs.givenFiles.end()) {
    // The reader gets its own copy, so the same given file can be opened again from its start.
    return ownedReader(rs, given->second);
  }
  InputFile f;
  std::string message;
  switch (f.open(jobPath(rs, name), std::string(name), &message)) {
    case InputFile::Opened::Missing:
      return nullptr;
    case InputFile::Opened::Refused:
      // inputError does not return, so this case cannot run on into the next.
      inputError(rs, message);
    case InputFile::Opened::Ok:
      break;
  }
  std::string text;
  if (!f.readAll(&text, &message)) inputError(rs, message);
  return ownedReader(rs, std::move(text));
}

std::istream* readLockedDeck(RunStreams& rs) {
  std::string text, message;
  // Read through the lock rather than opened again by name, so the lock must have been taken
  // first.
  if (!rs.jobLock.deck().readAll(&text, &message)) inputError(rs, message);
  return ownedReader(rs, std::move(text));
}

namespace {

// Every file stream of the run, open or not, in the order they are flushed.
std::array<std::ostream*, 14> fileStreams(const RunStreams& rs) {
  // Entries may be null, and callers test each one. A stream missing from this list would be
  // flushed neither by flushAll nor by stopRun.
  return {rs.av1, rs.av2, rs.cct, rs.csf, rs.cob, rs.dst, rs.rcb,
          rs.out, rs.tun, rs.minFile, rs.maxFile, rs.json, rs.csv, rs.html};
}

}  // namespace

void replacesLater(RunStreams& rs, std::initializer_list<std::string> names) {
  if (rs.inMemory) return;  // a run in memory removes nothing from the folder
  for (const std::string& name : names) rs.unreached.add(jobPath(rs, name).string());
}

void finishFiles(RunStreams& rs) {
  if (!closeFiles(rs, false)) stopRun(rs);
  // Reached only when every close succeeded; otherwise stopRun has thrown, after emptying the list
  // itself.
  rs.unreached.removeAll();
}

void flushConsole(RunStreams& rs) {
  if (rs.console) {
    rs.console->flush();
    if (!*rs.console) checkWritten(rs, *rs.console);
  }
}

void flushAll(RunStreams& rs) {
  flushConsole(rs);
  for (std::ostream* s : fileStreams(rs)) {
    if (s) {
      s->flush();
      if (!*s) checkWritten(rs, *s);
    }
  }
}

void stopRun(RunStreams& rs) {
  // Lines from errorLine come first: "A\n" pending and "B\n" as the stop message give "A\nB".
  // Clearing pendingError keeps a second entry from adding them twice.
  rs.stopMessage = messageText(rs.pendingError + rs.stopMessage);
  rs.pendingError.clear();
  if (!rs.stopping) {
    // Set before the closing starts, so that the block runs once and a failure from here on cannot
    // start another stop.
    rs.stopping = true;
    for (std::ostream* s : fileStreams(rs)) {
      if (s) s->flush();
    }
    closeFiles(rs, true);
    rs.unreached.removeAll();
  }
  if (rs.console) {
    *rs.console << "Stop - Program terminated.\n";
    rs.console->flush();
    // Only reported, so that the throw below is reached even when the console is gone.
    if (!*rs.console) reportFailure(rs, *rs.console);
  }
  throw FatalStop(1);
}

void stopWithText(RunStreams& rs, std::initializer_list<Dest> to, std::string_view text) {
  writeText(rs, to, text);
  // Stored with its frame and line end; stopRun strips them.
  rs.stopMessage = std::string(text);
  stopRun(rs);
}

void stopWith(RunStreams& rs, std::initializer_list<Dest> to, std::initializer_list<Value> values) {
  stopWithText(rs, to, freeFormatLine(values));
}

void stopWith(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
              std::initializer_list<Value> values) {
  stopWithText(rs, to,
               renderLayout(layout, std::span<const Value>(values.begin(), values.size())));
}

void inputError(RunStreams& rs, std::string_view message) {
  stopWith(rs, {Dest::Console, Dest::Dst, Dest::Out}, {message});
}

void inputError(RunStreams& rs, std::initializer_list<Value> message) {
  stopWith(rs, {Dest::Console, Dest::Dst, Dest::Out}, message);
}

}  // namespace korva
