#include "calibrate/samples.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace korva {

bool profileKindNamed(std::string_view name, ProfileKind& kind) {
  static constexpr std::array<std::pair<std::string_view, ProfileKind>, 4> kNames{{
      {"avg16", ProfileKind::Avg16},
      {"avgcs", ProfileKind::AvgCS},
      {"centreline", ProfileKind::Centreline},
      {"surface", ProfileKind::Surface},
  }};
  for (const auto& [n, k] : kNames)
    if (n == name) {
      kind = k;
      return true;
    }
  return false;
}

const char* profileKindName(ProfileKind kind) {
  switch (kind) {
    case ProfileKind::Avg16: return "avg16";
    case ProfileKind::AvgCS: return "avgcs";
    case ProfileKind::Centreline: return "centreline";
    case ProfileKind::Surface: return "surface";
  }
  return "?";
}

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The fields of one line: commas separate them, a field in double quotes may
// hold commas ("" stands for one quote).
std::vector<std::string> fieldsOf(std::string_view line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && trimmed(field).empty()) {
      field.clear();
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back(trimmed(field));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.emplace_back(trimmed(field));
  return fields;
}

std::optional<double> numberIn(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

SampleSet readSamples(std::string_view text, const std::string& name) {
  SampleSet set;
  auto fail = [&](int line, const std::string& what) {
    set.samples.clear();
    set.error = name + " line " + std::to_string(line) + ": " + what;
    return set;
  };
  constexpr std::array<std::string_view, 4> kColumns{"position_m", "element", "where", "value"};
  std::array<int, 4> column{-1, -1, -1, -1};
  bool header = false;
  int lineNo = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    if (trimmed(raw).empty()) continue;
    const std::vector<std::string> fields = fieldsOf(raw);
    if (!header) {
      for (std::size_t f = 0; f < fields.size(); ++f)
        for (std::size_t c = 0; c < kColumns.size(); ++c)
          if (fields[f] == kColumns[c]) column[c] = static_cast<int>(f);
      for (std::size_t c = 0; c < kColumns.size(); ++c)
        if (column[c] < 0)
          return fail(lineNo, "the header row has no column '" + std::string(kColumns[c]) +
                                  "' (expected position_m, element, where, value)");
      header = true;
      continue;
    }
    auto field = [&](int c) -> std::string {
      const auto f = static_cast<std::size_t>(column[static_cast<std::size_t>(c)]);
      return f < fields.size() ? fields[f] : std::string();
    };
    Sample s;
    s.line = lineNo;
    const auto pos = numberIn(field(0));
    if (!pos) return fail(lineNo, "expected the position in metres (a number), found '" + field(0) + "'");
    s.position = *pos;
    s.element = field(1);
    if (s.element.empty()) return fail(lineNo, "expected an element name, found an empty field");
    if (!profileKindNamed(field(2), s.where))
      return fail(lineNo, "expected where the sample stands (avg16, avgcs, centreline or surface), found '" +
                              field(2) + "'");
    const auto value = numberIn(field(3));
    if (!value) return fail(lineNo, "expected the composition (a number), found '" + field(3) + "'");
    s.value = *value;
    set.samples.push_back(std::move(s));
  }
  if (!header) return fail(lineNo, "no header row (expected position_m, element, where, value)");
  return set;
}

}  // namespace korva
