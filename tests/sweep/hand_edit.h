// The example deck slb1.inp edited by hand, as a user types a value in: the
// line of each quantity and the value field on it, and the text of the deck
// with a quantity set. A value is typed with nine significant digits, enough
// for a single-precision value to read back exactly.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace korva::testing {

// The 1-based line of each scalar of slb1.inp; the value is its first field.
struct DeckLine {
  const char* name;
  int line;
};
inline const std::vector<DeckLine> kSlb1Lines = {
    {"nstrand", 30},        {"sectionDim1", 32},       {"sectionDim2", 33},
    {"ibox", 55},           {"initialFillLength", 56}, {"criterionChoice", 58},
    {"tendbm", 71},         {"boxLen1", 90},           {"boxLen2", 91},
    {"akshll", 92},         {"expn1", 93},             {"expn2", 94},
    {"fracsh", 95},         {"domainLeadLength", 96},  {"domainLength", 98},
    {"baseDispersion", 102}, {"rho", 103},             {"tundishMode", 53},
};
// Lines of the casting-speed and tundish-content lists; the value is the
// third field.
constexpr int kSpeedLines[2] = {14, 19};
constexpr int kContentLines[2] = {23, 28};

inline std::vector<std::string> deckLines(const std::string& deck) {
  std::vector<std::string> lines;
  std::istringstream in(deck);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

inline std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The blank-separated field `field` (0-based) of the line replaced by text.
inline void replaceField(std::string& line, int field, const std::string& text) {
  std::size_t at = 0;
  for (int f = 0;; ++f) {
    at = line.find_first_not_of(' ', at);
    const std::size_t end = line.find(' ', at);
    if (f == field) {
      line.replace(at, end == std::string::npos ? std::string::npos : end - at, text);
      return;
    }
    at = end;
  }
}

inline std::string fieldOf(const std::string& line, int field) {
  std::istringstream in(line);
  std::string t;
  for (int f = 0; f <= field; ++f) in >> t;
  return t;
}

inline std::string typed(float v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

// slb1.inp with one quantity set as a user would type it: a scalar by its
// value (whole ones as integers), a scale on every line of its list, in
// double precision from the value as read and rounded once.
inline std::string handEdited(const std::string& deck, const std::string& name, double value) {
  std::vector<std::string> lines = deckLines(deck);
  auto scaleList = [&](const int range[2], double scale) {
    for (int l = range[0]; l <= range[1]; ++l) {
      std::string& line = lines[static_cast<std::size_t>(l - 1)];
      const float asRead = std::strtof(fieldOf(line, 2).c_str(), nullptr);
      replaceField(line, 2, typed(static_cast<float>(static_cast<double>(asRead) * scale)));
    }
  };
  if (name == "speedScale") {
    scaleList(kSpeedLines, value);
  } else if (name == "tundishScale") {
    scaleList(kContentLines, value);
  } else if (name == "openContent") {
    const float first =
        std::strtof(fieldOf(lines[kContentLines[0] - 1], 2).c_str(), nullptr);
    scaleList(kContentLines, value / static_cast<double>(first));
  } else {
    for (const DeckLine& d : kSlb1Lines) {
      if (name != d.name) continue;
      const bool whole = name == "nstrand" || name == "criterionChoice" || name == "ibox" ||
                         name == "tundishMode";
      replaceField(lines[static_cast<std::size_t>(d.line - 1)], 0,
                   whole ? std::to_string(static_cast<int>(value))
                         : typed(static_cast<float>(value)));
    }
  }
  return joinLines(lines);
}

}  // namespace korva::testing
