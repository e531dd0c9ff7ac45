// Compares a result file of a run with the reference's file of that name.
//
// Lines are compared one by one after their trailing blanks are removed. A
// line written through a layout string must be identical character for
// character. A free-format line may differ in spacing and in the form of a
// number: it is split into tokens on blanks, commas and '=', a row number
// written against the marker that follows it ("1>C") counts as two tokens,
// numbers are equal within 2e-4 relative or 2e-5 absolute, every other token
// must be equal.
//
// Which lines are free-format:
// - every line of the .tun, .cob, .min and .max files;
// - a line of the console, .dst or .out whose reference text holds a number in
//   list-directed form (eight or more digits, such as ".166666746" or
//   ".00000000"): no layout written to those files has that many digits;
// - no line of the profile files (.rcb .av1 .av2 .cct .csf), the result boxes
//   or the criterion rows.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace korva::testing {

enum class FileKind {
  Layout,  // every line through a layout string
  Free,    // every line free-format
  Mixed,   // layout lines and free-format lines
};

inline FileKind fileKind(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : fileName.substr(dot);
  if (ext == ".tun" || ext == ".cob" || ext == ".min" || ext == ".max") return FileKind::Free;
  if (ext == ".rcb" || ext == ".av1" || ext == ".av2" || ext == ".cct" || ext == ".csf") {
    return FileKind::Layout;
  }
  return FileKind::Mixed;  // console.txt, .dst, .out
}

inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

inline std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    if (cur.empty()) return;
    // "1>C": a row number against its marker is two tokens.
    std::size_t digits = 0;
    while (digits < cur.size() && std::isdigit(static_cast<unsigned char>(cur[digits]))) ++digits;
    if (digits > 0 && digits < cur.size() && (cur[digits] == '>' || cur[digits] == '*')) {
      out.push_back(cur.substr(0, digits));
      out.push_back(cur.substr(digits));
    } else {
      out.push_back(cur);
    }
    cur.clear();
  };
  for (char c : line) {
    if (c == ' ' || c == ',' || c == '=') {
      flush();
    } else {
      cur += c;
    }
  }
  flush();
  return out;
}

// The value of a token that is wholly a number.
inline std::optional<double> number(const std::string& token) {
  if (token.empty()) return std::nullopt;
  if (!std::isdigit(static_cast<unsigned char>(token.back())) && token.back() != '.') {
    return std::nullopt;
  }
  char* end = nullptr;
  const double v = std::strtod(token.c_str(), &end);
  if (end != token.c_str() + token.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

inline bool sameNumber(double a, double b) {
  const double diff = std::fabs(a - b);
  return diff <= 2e-5 || diff <= 2e-4 * std::max(std::fabs(a), std::fabs(b));
}

inline bool sameTokens(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> e = tokens(expected), a = tokens(actual);
  if (e.size() != a.size()) return false;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const auto x = number(e[i]), y = number(a[i]);
    if (x && y ? !sameNumber(*x, *y) : e[i] != a[i]) return false;
  }
  return true;
}

// A number in list-directed form: eight digits or more.
inline bool holdsListDirectedNumber(const std::string& line) {
  for (const std::string& t : tokens(line)) {
    if (!number(t)) continue;
    if (std::count_if(t.begin(), t.end(), [](char c) { return std::isdigit(
                                                           static_cast<unsigned char>(c)); }) >= 8) {
      return true;
    }
  }
  return false;
}

inline bool isFreeFormat(FileKind kind, const std::string& expectedLine) {
  return kind == FileKind::Free || (kind == FileKind::Mixed && holdsListDirectedNumber(expectedLine));
}

// The first difference between the reference text and a run's text of the
// file `fileName`, as "file line N" with both texts; nothing when they agree.
inline std::optional<std::string> firstDifference(const std::string& fileName,
                                                  const std::string& expectedText,
                                                  const std::string& actualText) {
  const FileKind kind = fileKind(fileName);
  const std::vector<std::string> e = splitLines(expectedText), a = splitLines(actualText);
  for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const std::string x = i < e.size() ? e[i] : "(no line)";
    const std::string y = i < a.size() ? a[i] : "(no line)";
    if (i < e.size() && i < a.size() && (x == y || (isFreeFormat(kind, x) && sameTokens(x, y)))) {
      continue;
    }
    std::ostringstream msg;
    msg << fileName << " line " << i + 1 << " (of " << e.size() << " expected, " << a.size()
        << " written)\n  expected: [" << x << "]\n  korva:    [" << y << "]";
    return msg.str();
  }
  return std::nullopt;
}

}  // namespace korva::testing
