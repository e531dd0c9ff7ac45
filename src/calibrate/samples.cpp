/*
 * Reads a CSV of plant samples into Sample records and maps the profile names to their enum values
 * and back. readSamples first finds where each needed column stands in the header row, then reads
 * the rows through that mapping. It stops at the first fault and returns that error in place of a
 * partial list.
 */
#include "calibrate/samples.h"

#include <algorithm>
#include <array>
#include <string>

#include "textio/csv.h"

namespace korva {

// The match is exact, case included, so "Surface" is not found. kind is written only on a match
// and otherwise keeps its value.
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
  // Reached only by a value outside the enumerators. A new profile needs a case above and a row in
  // kNames.
  return "?";
}

Result<std::vector<Sample>> readSamples(std::string_view text, const std::string& name) {
  constexpr std::array<std::string_view, 4> kColumns{"position_m", "element", "where", "value"};
  const Result<CsvTable> table = readCsv(text, name);
  if (!table.ok()) return table.error();
  if (table->rows.empty())
    return Error::inFile(name, "no header row (expected position_m, element, where, value)");
  const CsvRow& header = table->rows.front();
  std::array<int, 4> column{};
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    column[c] = csvColumn(header, kColumns[c]);
    if (column[c] < 0)
      return Error::at(name, header.line,
                       "the header row has no column '" + std::string(kColumns[c]) +
                           "' (expected position_m, element, where, value)");
    if (std::count(header.fields.begin(), header.fields.end(), kColumns[c]) > 1)
      return Error::at(name, header.line,
                       "the header row names the column '" + std::string(kColumns[c]) + "' twice");
  }
  std::vector<Sample> samples;
  // Row 0 is the header, so a file with nothing else gives an empty list and no error.
  for (std::size_t r = 1; r < table->rows.size(); ++r) {
    const CsvRow& row = table->rows[r];
    auto field = [&](std::size_t c) -> std::string {
      const auto f = static_cast<std::size_t>(column[c]);
      // A row may be shorter than the header; its absent fields read as empty and meet the checks
      // below. The cast relies on negative columns having been refused above.
      return f < row.fields.size() ? row.fields[f] : std::string();
    };
    auto fail = [&](const std::string& what) { return Error::at(name, row.line, what); };
    Sample s;
    s.line = row.line;
    // The table goes along with the field because the header row decides whether the file uses
    // decimal commas: "12,5" in a semicolon file means 12.5.
    const Result<double> pos = csvNumber(*table, field(0));
    if (!pos.ok()) return fail("the position in metres " + pos.error().message);
    s.position = *pos;
    s.element = field(1);
    // Only emptiness is tested, as no deck is at hand here to compare the name with.
    if (s.element.empty()) return fail("expected an element name, found an empty field");
    if (!profileKindNamed(field(2), s.where))
      return fail(
          "expected where the sample stands (avg16, avgcs, centreline or surface), found '" +
          field(2) + "'");
    const Result<double> value = csvNumber(*table, field(3));
    if (!value.ok()) return fail("the composition " + value.error().message);
    s.value = *value;
    samples.push_back(std::move(s));
  }
  return samples;
}

}  // namespace korva
