/*
 * Splits text into rows of string cells and builds such rows for output. readCsv fixes the
 * separator once, from the first row it keeps, and stores it in the table; csvNumber and
 * csvClockSeconds need that same table to know which decimal mark a cell uses. Cells stay text
 * until one of these two converts them. On the way out, csvField guards and quotes a single text,
 * and csvRow only joins what it is given.
 */
#include "textio/csv.h"

#include <cctype>
#include <cstdint>

#include "textio/number_parse.h"

namespace korva {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string> blankSeparated(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) fields.emplace_back(line.substr(start, i - start));
  }
  return fields;
}

// The fields of a line split at `sep`, quotes honoured; false for a quote
// left open.
bool separated(std::string_view line, char sep, std::vector<std::string>& fields) {
  std::string field;
  bool quoted = false, wasQuoted = false;
  auto finish = [&] {
    // Only an unquoted field is trimmed here: a quoted " a " keeps both blanks.
    fields.push_back(wasQuoted ? field : std::string(trimmed(field)));
    field.clear();
    wasQuoted = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote is tested before a closing one, and its second half is skipped: "a""b"
      // gives a"b.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && !wasQuoted && trimmed(field).empty()) {
      // Drops the blanks before the opening quote. A quote after other text, as in 5" pipe, does
      // not open a field and is kept as a character.
      field.clear();
      quoted = wasQuoted = true;
    } else if (c == sep) {
      finish();
    } else if (!(wasQuoted && isBlank(c))) {
      field += c;
    }
  }
  if (quoted) return false;
  // The last field has no separator after it, so it is closed here. Only empty fields at the end
  // are then dropped: a,,b,, keeps three fields, and b stays in the third column.
  finish();
  while (!fields.empty() && fields.back().empty()) fields.pop_back();
  return true;
}

bool startsFormula(std::string_view t) {
  return !t.empty() && (t[0] == '=' || t[0] == '+' || t[0] == '-' || t[0] == '@');
}

}  // namespace

Result<CsvTable> readCsv(std::string_view text, const std::string& name) {
  CsvTable table;
  // Left in place, the mark would become part of the first column's name and csvColumn would not
  // find it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool first = true;
  int lineNo = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Counted before blank and comment lines are skipped, so that messages give the line as an
    // editor shows it.
    ++lineNo;
    // Must come before the blank test, since isBlank does not count a carriage return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    if (first) {
      table.separator = line.find(';') != std::string_view::npos   ? ';'
                        : line.find(',') != std::string_view::npos ? ','
                                                                   : ' ';
      first = false;
    }
    CsvRow row;
    row.line = lineNo;
    if (table.separator == ' ') {
      row.fields = blankSeparated(line);
    } else if (!separated(line, table.separator, row.fields)) {
      return Error::at(name, lineNo, "a quoted field is not closed on its line");
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

Result<double> csvNumber(const CsvTable& table, std::string_view cell) {
  // Without a semicolon separator a comma in a cell is not a decimal mark, so the cell is passed
  // on unchanged.
  if (table.separator != ';') return readDecimal(cell);
  std::string point(cell);
  for (char& c : point)
    if (c == ',') c = '.';
  const Result<double> v = readDecimal(point);
  if (v.ok()) return v;
  // The message quotes the cell as the file has it.
  return readDecimal(cell);
}

// With a semicolon table, "08:30:15,5" splits into 08, 30 and 15,5 and gives 28800 + 1800 + 15.5 =
// 30615.5.
std::optional<Result<double>> csvClockSeconds(const CsvTable& table, const std::string& text) {
  if (text.find(':') == std::string::npos) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1) {
    parts.push_back(text.substr(from, colon - from));
  }
  parts.push_back(text.substr(from));
  const Error notClock = Error::plain("'" + text + "' is not a clock time hh:mm or hh:mm:ss");
  // The colon found above guarantees at least two parts, so parts[1] exists below.
  if (parts.size() > 3) return Result<double>(notClock);
  const auto digits = [](const std::string& s) {
    return s.size() == 2 && std::isdigit(static_cast<unsigned char>(s[0])) &&
           std::isdigit(static_cast<unsigned char>(s[1]));
  };
  if (!(parts[0].size() == 1 || digits(parts[0])) || !digits(parts[1])) {
    return Result<double>(notClock);
  }
  // A one-character hour was let through on its length alone; reading it here settles whether it
  // is a number.
  const Result<std::int64_t> h = readWhole(parts[0]), m = readWhole(parts[1]);
  if (!h.ok() || !m.ok() || *h > 23 || *m > 59) return Result<double>(notClock);
  double s = 0;
  if (parts.size() == 3) {
    // Seconds may carry decimals, with the table's decimal mark.
    if (parts[2].size() < 2 || !digits(parts[2].substr(0, 2))) return Result<double>(notClock);
    const Result<double> sec = csvNumber(table, parts[2]);
    // Written as a negated comparison so that a NaN would be refused too.
    if (!sec.ok() || !(*sec < 60)) return Result<double>(notClock);
    s = *sec;
  }
  return Result<double>(static_cast<double>(*h * 3600 + *m * 60) + s);
}

// Names must match exactly, case included; of two equal names the first wins.
int csvColumn(const CsvRow& header, std::string_view name) {
  for (std::size_t i = 0; i < header.fields.size(); ++i)
    if (header.fields[i] == name) return static_cast<int>(i);
  return -1;
}

std::string csvField(std::string_view text) {
  std::string field;
  if (startsFormula(text)) field += '\'';
  // Line ends are replaced before the quoting test, so that a text ending in one, now ending in a
  // blank, gets quoted.
  for (char c : text) field += c == '\n' || c == '\r' ? ' ' : c;
  const bool quote = field.find_first_of(",\"") != std::string::npos ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string csvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    row += fields[i];
  }
  return row + '\n';
}

}  // namespace korva
