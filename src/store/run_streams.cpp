#include "store/run_streams.h"

#include <fstream>
#include <ostream>

#include "textio/free_format.h"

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
  }
  return nullptr;
}

void spread(RunStreams& rs, std::initializer_list<Dest> order, std::string_view text) {
  for (Dest d : order) {
    if (std::ostream* s = streamOf(rs, d)) *s << text;
  }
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

void flushAll(RunStreams& rs) {
  for (std::ostream* s : {rs.console, rs.av1, rs.av2, rs.cct, rs.csf, rs.cob, rs.dst, rs.rcb,
                          rs.out, rs.tun, rs.minFile, rs.maxFile}) {
    if (s) s->flush();
  }
}

void stopRun(RunStreams& rs) {
  if (rs.console) *rs.console << "Stop - Program terminated.\n";
  flushAll(rs);
  throw FatalStop(1);
}

void inputError(RunStreams& rs, std::string_view message) {
  Value v(message);
  std::string line = freeFormatLine(std::span<const Value>(&v, 1));
  spread(rs, {Dest::Console, Dest::Dst, Dest::Out}, line);
  stopRun(rs);
}

}  // namespace korva
