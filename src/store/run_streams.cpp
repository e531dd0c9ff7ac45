#include "store/run_streams.h"

#include <fstream>
#include <ostream>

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

void writeText(RunStreams& rs, std::initializer_list<Dest> to, std::string_view text) {
  for (Dest d : to) {
    if (std::ostream* s = streamOf(rs, d)) *s << text;
  }
}

void writeRecord(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
                 std::span<const Value> values) {
  if (to.size() == 1) {
    // One destination: rendered only when its stream is there.
    if (std::ostream* s = streamOf(rs, *to.begin())) *s << renderLayout(layout, values);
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

std::ostream* createFile(RunStreams& rs, std::string_view name) {
  auto f = std::make_unique<std::ofstream>(jobPath(rs, name), std::ios::out | std::ios::trunc);
  if (!*f) return nullptr;
  std::ostream* p = f.get();
  rs.owned.push_back(std::move(f));
  return p;
}

std::istream* openForReading(RunStreams& rs, std::string_view name) {
  auto f = std::make_unique<std::ifstream>(jobPath(rs, name));
  if (!*f) return nullptr;
  std::istream* p = f.get();
  rs.owned.push_back(std::move(f));
  return p;
}

void flushConsole(RunStreams& rs) {
  if (rs.console) rs.console->flush();
}

void flushAll(RunStreams& rs) {
  for (std::ostream* s : {rs.console, rs.av1, rs.av2, rs.cct, rs.csf, rs.cob, rs.dst, rs.rcb,
                          rs.out, rs.tun, rs.minFile, rs.maxFile}) {
    if (s) s->flush();
  }
}

void stopRun(RunStreams& rs) {
  writeText(rs, {Dest::Console}, "Stop - Program terminated.\n");
  flushAll(rs);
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
