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
    case Dest::Json:
      return rs.json;
    case Dest::Html:
      return rs.html;
    case Dest::Csv:
      return rs.csv;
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

namespace {

// A warning repeated at once with the same text and line (a message written
// once per step of a loop) is kept once.
void keepWarning(RunStreams& rs, std::string_view rendered, std::string_view where) {
  RunWarning w{messageText(rendered), std::string(where)};
  if (!rs.warnings.empty() && rs.warnings.back().text == w.text &&
      rs.warnings.back().where == w.where) {
    return;
  }
  if (rs.diagnostics) {
    *rs.diagnostics << "warning: ";
    if (!w.where.empty()) *rs.diagnostics << w.where << ": ";
    *rs.diagnostics << w.text << '\n';
  }
  rs.warnings.push_back(std::move(w));
}

}  // namespace

void warnText(RunStreams& rs, std::initializer_list<Dest> to, std::string_view text,
              std::string_view where) {
  writeText(rs, to, text);
  keepWarning(rs, text, where);
}

void warnRecord(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
                std::initializer_list<Value> values, std::string_view where) {
  warnText(rs, to, renderLayout(layout, std::span<const Value>(values.begin(), values.size())),
           where);
}

void warnLine(RunStreams& rs, std::initializer_list<Dest> to, std::initializer_list<Value> values,
              std::string_view where) {
  warnText(rs, to, freeFormatLine(values), where);
}

void errorLine(RunStreams& rs, std::initializer_list<Dest> to,
               std::initializer_list<Value> values) {
  const std::string line = freeFormatLine(values);
  writeText(rs, to, line);
  rs.pendingError += line;
}

void errorRecord(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
                 std::initializer_list<Value> values) {
  const std::string text = renderLayout(layout, std::span<const Value>(values.begin(), values.size()));
  writeText(rs, to, text);
  rs.pendingError += text;
}

std::string messageText(std::string_view rendered) {
  std::string text;
  std::size_t at = 0;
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

std::ostream* createFile(RunStreams& rs, std::string_view name) {
  if (rs.inMemory) {
    auto& slot = rs.memoryFiles[std::string(name)];
    slot = std::make_unique<std::ostringstream>();
    return slot.get();
  }
  auto f = std::make_unique<std::ofstream>(jobPath(rs, name), std::ios::out | std::ios::trunc);
  if (!*f) return nullptr;
  std::ostream* p = f.get();
  rs.owned.push_back(std::move(f));
  return p;
}

std::istream* openForReading(RunStreams& rs, std::string_view name) {
  if (auto given = rs.givenFiles.find(std::string(name)); given != rs.givenFiles.end()) {
    auto f = std::make_unique<std::istringstream>(given->second);
    std::istream* p = f.get();
    rs.owned.push_back(std::move(f));
    return p;
  }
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
                          rs.out, rs.tun, rs.minFile, rs.maxFile, rs.json, rs.csv,
                          rs.html}) {
    if (s) s->flush();
  }
}

void stopRun(RunStreams& rs) {
  rs.stopMessage = messageText(rs.pendingError + rs.stopMessage);
  rs.pendingError.clear();
  writeText(rs, {Dest::Console}, "Stop - Program terminated.\n");
  flushAll(rs);
  throw FatalStop(1);
}

void stopWithText(RunStreams& rs, std::initializer_list<Dest> to, std::string_view text) {
  writeText(rs, to, text);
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
