#include "store/run_streams.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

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

namespace {

// A stream that drops everything written to it.
struct DiscardBuffer : std::streambuf {
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct DiscardStream : std::ostream {
  DiscardBuffer buffer;
  DiscardStream() : std::ostream(nullptr) { rdbuf(&buffer); }
};

std::ostream* createInMemory(RunStreams& rs, std::string_view name) {
  MemoryFiles& m = *rs.memory;
  if (!m.keepWritten) {
    auto f = std::make_unique<DiscardStream>();
    std::ostream* p = f.get();
    rs.owned.push_back(std::move(f));
    return p;
  }
  auto& slot = m.written[std::string(name)];
  slot = std::make_unique<std::ostringstream>();
  return slot.get();
}

std::istream* openInMemory(RunStreams& rs, std::string_view name) {
  MemoryFiles& m = *rs.memory;
  const std::string* text = nullptr;
  if (m.inputs) {
    auto it = m.inputs->find(name);
    if (it == m.inputs->end()) return nullptr;
    text = &it->second;
  } else {
    std::ifstream in(jobPath(rs, name), std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream all;
    all << in.rdbuf();
    text = &(m.read[std::string(name)] = all.str());
  }
  auto f = std::make_unique<std::istringstream>(*text);
  std::istream* p = f.get();
  rs.owned.push_back(std::move(f));
  return p;
}

}  // namespace

std::ostream* createFile(RunStreams& rs, std::string_view name) {
  if (rs.memory) return createInMemory(rs, name);
  auto f = std::make_unique<std::ofstream>(jobPath(rs, name), std::ios::out | std::ios::trunc);
  if (!*f) return nullptr;
  std::ostream* p = f.get();
  rs.owned.push_back(std::move(f));
  return p;
}

std::istream* openForReading(RunStreams& rs, std::string_view name) {
  if (rs.memory) return openInMemory(rs, name);
  auto f = std::make_unique<std::ifstream>(jobPath(rs, name));
  if (!*f) return nullptr;
  std::istream* p = f.get();
  rs.owned.push_back(std::move(f));
  return p;
}

bool inputFileExists(const RunStreams& rs, std::string_view name) {
  if (rs.memory && rs.memory->inputs) return rs.memory->inputs->contains(name);
  std::error_code ec;
  return std::filesystem::exists(jobPath(rs, name), ec);
}

bool resultFileExists(const RunStreams& rs, std::string_view name) {
  if (rs.memory) return rs.memory->written.contains(name);
  std::error_code ec;
  return std::filesystem::exists(jobPath(rs, name), ec);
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

namespace {

[[noreturn]] void stopAfter(RunStreams& rs, std::string message) {
  writeText(rs, {Dest::Console}, "Stop - Program terminated.\n");
  flushAll(rs);
  throw FatalStop(1, std::move(message));
}

}  // namespace

void stopRun(RunStreams& rs) { stopAfter(rs, {}); }

void stopWith(RunStreams& rs, std::initializer_list<Dest> to, std::initializer_list<Value> values) {
  stopWithText(rs, to, freeFormatLine(values));
}

void stopWith(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
              std::initializer_list<Value> values) {
  stopWithText(rs, to, renderLayout(layout, values));
}

void stopWithText(RunStreams& rs, std::initializer_list<Dest> to, std::string_view text) {
  writeText(rs, to, text);
  stopAfter(rs, std::string(text));
}

void inputError(RunStreams& rs, std::string_view message) {
  stopWith(rs, {Dest::Console, Dest::Dst, Dest::Out}, {message});
}

void inputError(RunStreams& rs, std::initializer_list<Value> message) {
  stopWith(rs, {Dest::Console, Dest::Dst, Dest::Out}, message);
}

}  // namespace korva
