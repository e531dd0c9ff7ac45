#include "store/run_streams.h"

#include <fstream>
#include <ostream>
#include <sstream>

#include "textio/free_format.h"
#include "textio/layout.h"

namespace korva {

std::ostream* streamOf(RunStreams& rs, Dest d) {
  switch (d) {
    case Dest::Console:
      return rs.console;
    case Dest::Dst:
      return rs.dst;
    case Dest::Out:
      return rs.out;
    case Dest::Cob:
      return rs.cob;
    case Dest::Av1:
      return rs.av1;
    case Dest::Av2:
      return rs.av2;
    case Dest::Cct:
      return rs.cct;
    case Dest::Csf:
      return rs.csf;
    case Dest::Rcb:
      return rs.rcb;
    case Dest::Tun:
      return rs.tun;
    case Dest::Min:
      return rs.minFile;
    case Dest::Max:
      return rs.maxFile;
  }
  return nullptr;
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
    if (f->closed()) continue;
    if (!f->close()) {
      reportFailure(rs, *f);
      ok = false;
      if (!goOn) return false;
    }
  }
  return ok;
}

}  // namespace

void checkWritten(RunStreams& rs, std::ostream& s) {
  if (s) return;
  reportFailure(rs, s);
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

std::filesystem::path jobPath(const RunStreams& rs, std::string_view name) {
  if (rs.folder.empty()) return std::filesystem::path(name);
  return rs.folder / std::filesystem::path(name);
}

std::ostream* createFile(RunStreams& rs, std::string_view name, int* errorNumber) {
  const std::filesystem::path path = jobPath(rs, name);
  int err = 0;
  std::unique_ptr<CheckedStream> f = CheckedStream::create(path, std::string(name), &err);
  if (!f) {
    if (errorNumber) *errorNumber = err;
    return nullptr;
  }
  rs.unreached.reached(path.string());
  CheckedStream* p = f.get();
  rs.files.push_back(p);
  rs.owned.push_back(std::move(f));
  return p;
}

bool replaceFile(RunStreams& rs, std::string_view name, std::string_view text, int* errorNumber) {
  const std::filesystem::path path = jobPath(rs, name);
  std::unique_ptr<Replacement> r = Replacement::begin(path, std::string(name), errorNumber);
  if (!r) return false;
  r->stream() << text;
  int err = 0;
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
  InputFile f;
  std::string message;
  switch (f.open(jobPath(rs, name), std::string(name), &message)) {
    case InputFile::Opened::Missing:
      return nullptr;
    case InputFile::Opened::Refused:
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
  if (!rs.jobLock.deck().readAll(&text, &message)) inputError(rs, message);
  return ownedReader(rs, std::move(text));
}

void replacesLater(RunStreams& rs, std::initializer_list<std::string> names) {
  for (const std::string& name : names) rs.unreached.add(jobPath(rs, name).string());
}

void finishFiles(RunStreams& rs) {
  if (!closeFiles(rs, false)) stopRun(rs);
  rs.unreached.removeAll();
}

void flushConsole(RunStreams& rs) {
  if (rs.console) {
    rs.console->flush();
    if (!*rs.console) checkWritten(rs, *rs.console);
  }
}

void flushAll(RunStreams& rs) {
  for (std::ostream* s : {rs.console, rs.av1, rs.av2, rs.cct, rs.csf, rs.cob, rs.dst, rs.rcb,
                          rs.out, rs.tun, rs.minFile, rs.maxFile}) {
    if (s) {
      s->flush();
      if (!*s) checkWritten(rs, *s);
    }
  }
}

void stopRun(RunStreams& rs) {
  if (!rs.stopping) {
    rs.stopping = true;
    for (std::ostream* s : {rs.av1, rs.av2, rs.cct, rs.csf, rs.cob, rs.dst, rs.rcb, rs.out, rs.tun,
                            rs.minFile, rs.maxFile}) {
      if (s) s->flush();
    }
    closeFiles(rs, true);
    rs.unreached.removeAll();
  }
  if (rs.console) {
    *rs.console << "Stop - Program terminated.\n";
    rs.console->flush();
    if (!*rs.console) reportFailure(rs, *rs.console);
  }
  throw FatalStop(1);
}

void stopWith(RunStreams& rs, std::initializer_list<Dest> to, std::initializer_list<Value> values) {
  writeLine(rs, to, values);
  stopRun(rs);
}

void stopWith(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
              std::initializer_list<Value> values) {
  writeRecord(rs, to, layout, values);
  stopRun(rs);
}

void stopWithText(RunStreams& rs, std::initializer_list<Dest> to, std::string_view text) {
  writeText(rs, to, text);
  stopRun(rs);
}

void inputError(RunStreams& rs, std::string_view message) {
  stopWith(rs, {Dest::Console, Dest::Dst, Dest::Out}, {message});
}

void inputError(RunStreams& rs, std::initializer_list<Value> message) {
  stopWith(rs, {Dest::Console, Dest::Dst, Dest::Out}, message);
}

}  // namespace korva
