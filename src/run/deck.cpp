#include "run/deck.h"

#include <initializer_list>
#include <ostream>
#include <span>
#include <string>

#include "run/curves.h"
#include "run/deck_checks.h"
#include "run/deck_ranges.h"
#include "textio/free_format.h"
#include "textio/reader.h"

namespace korva {

namespace {

constexpr int kMaxListLines = 20;

// The edit of a run without one.
const DeckEdit kNoEdit{};

// An edited value replaces the one just read, before any check of it:
// rounded once to single precision (or, for a whole quantity, taken as the
// integer it is).
void put(const std::optional<double>& v, float& field) {
  if (v) field = static_cast<float>(*v);
}
void put(const std::optional<double>& v, int& field) {
  if (v) field = static_cast<int>(*v);
}
// Where the value just read stands in its file, for a tool that writes an
// edited copy of the deck.
void notePlace(CaseStore& s, const TextSource& src, const char* name) {
  s.readPlaces.push_back({name, src.name, src.lineNo});
}
// A value as read, multiplied in double precision and rounded once.
float scaled(float asRead, double scale) {
  return static_cast<float>(static_cast<double>(asRead) * scale);
}

// The factor an edit puts on every value of the list, or none; for
// openContent it follows from the first line's content as read.
std::optional<double> listScale(RunStreams& rs, const DeckEdit& e, TimeList list, float first) {
  if (list == TimeList::Speed) return e.speedScale;
  if (e.openContent) {
    if (first == 0) {
      inputError(rs, {"Input error: " + rs.deck.where() +
                      ": openContent needs a first tundish content other than 0; read ",
                      first});
    }
    return *e.openContent / static_cast<double>(first);
  }
  return e.tundishScale;
}

// One read statement; a read error (bad number, end of file) ends the run
// with the reader's message naming the file, the line, the quantity and the
// text.
void read(RunStreams& rs, TextSource& src, std::initializer_list<ReadTarget> targets) {
  std::string err;
  if (!readStatement(src, targets, &err)) inputError(rs, err);
}

// One value, named for the messages.
template <typename T>
void read(RunStreams& rs, TextSource& src, T& target, std::string_view quantity) {
  read(rs, src, {ReadTarget(target, quantity)});
}

// Lines skipped by position; `what` names them for the end-of-file message.
void skip(RunStreams& rs, TextSource& src, int lines, std::string_view what) {
  std::string err;
  for (int k = 0; k < lines; ++k) {
    if (!skipLine(src, what, &err)) inputError(rs, err);
  }
}

[[noreturn]] void noEndMarker(RunStreams& rs, const TextSource& src, std::string_view list) {
  inputError(rs, {"Input error: " + src.where() + ": no '*' line within " +
                  std::to_string(kMaxListLines) + " " + std::string(list) + " lines"});
}

// A list line that does not read: when its marker is neither ">" nor "*",
// the line is most likely the heading after a list whose "*" line is
// missing, and the message says so.
void readListLine(RunStreams& rs, TextSource& src, std::initializer_list<ReadTarget> targets,
                  const char& marker, std::string_view list) {
  std::string err;
  if (readStatement(src, targets, &err)) return;
  if (marker != '>' && marker != '*') {
    err += "; the " + std::string(list) +
           " list has no last-line marker: the line of its last entry must begin with '*'";
  }
  inputError(rs, err);
}

void readElements(CaseStore& s, RunStreams& rs) {
  for (int i = 1; i <= kMaxListLines; ++i) {
    ElementSpec& e = s.elements(i);
    e.marker = ' ';
    const std::string of = " of element " + std::to_string(i);
    const std::string qMarker = "the marker" + of, qName = "the name" + of,
                      qOld = "the old-heat composition" + of, qOldMin = "the old-grade minimum" + of,
                      qOldMax = "the old-grade maximum" + of,
                      qNew = "the new-heat composition" + of, qNewMin = "the new-grade minimum" + of,
                      qNewMax = "the new-grade maximum" + of;
    readListLine(rs, rs.deck,
                 {{e.marker, qMarker},
                  {e.name, qName},
                  {e.cOld, qOld},
                  {e.oldMin, qOldMin},
                  {e.oldMax, qOldMax},
                  {e.cNew, qNew},
                  {e.newMin, qNewMin},
                  {e.newMax, qNewMax}},
                 e.marker, "element");
    writeLine(rs, {Dest::Console},
              {i, std::string_view(&e.marker, 1), e.name, e.cOld, e.oldMin, e.oldMax, e.cNew,
               e.newMin, e.newMax});
    checkElementRanges(s, rs, rs.deck, i);
    checkElement(s, rs, i);
    if (e.marker == '*') {
      s.elementCount = i;
      return;
    }
  }
  noEndMarker(rs, rs.deck, "element");
}

void readTimeList(CaseStore& s, RunStreams& rs, TimeList list, const DeckEdit& e) {
  std::optional<double> scale;
  const bool speedList = list == TimeList::Speed;
  const std::string_view name = speedList ? "casting-speed" : "tundish-content";
  float previousClock = 0;
  for (int i = 1; i <= kMaxListLines; ++i) {
    char marker = ' ';
    float clockTime = 0;
    float value = 0;
    const std::string of = " of " + std::string(name) + " line " + std::to_string(i);
    const std::string qMarker = "the marker" + of, qTime = "the clock time" + of,
                      qValue = (speedList ? "the casting speed" : "the tundish content") + of;
    readListLine(rs, rs.deck, {{marker, qMarker}, {clockTime, qTime}, {value, qValue}}, marker,
                 name);
    notePlace(s, rs.deck, speedList ? "speedLine" : "contentLine");
    if (i == 1) scale = listScale(rs, e, list, value);
    if (scale) value = scaled(value, *scale);
    const bool last = readTimeLine(s, rs, list, i, marker, clockTime, value);
    checkTimeLineRanges(s, rs, rs.deck, list, i, marker, clockTime, value, previousClock);
    if (last) return;
    previousClock = clockTime;
  }
  noEndMarker(rs, rs.deck, name);
}

// The six position numbers index the columns of vf: they must be 1 to 6,
// each once.
void checkPositions(const CaseStore& s, RunStreams& rs, const TextSource& src) {
  const int pos[6] = {s.posM1, s.posM2, s.posP1, s.posP2, s.posD1, s.posD2};
  bool seen[7] = {};
  bool ok = true;
  for (int p : pos) {
    if (p < 1 || p > 6 || seen[p]) {
      ok = false;
      break;
    }
    seen[p] = true;
  }
  if (!ok) {
    inputError(rs, {"Input error: " + src.where() +
                        ": the positions of vf_m1 .. vf_d2 must be 1 to 6, each once; read ",
                    pos[0], pos[1], pos[2], pos[3], pos[4], pos[5]});
  }
}

void readFractionRows(CaseStore& s, RunStreams& rs, TextSource& src) {
  const bool ladleOpenRow = s.vfRowCount < 0;
  const int rows = ladleOpenRow ? 1 : s.vfRowCount;
  int rowLine[kCurveRows] = {};
  s.vfFirstRowLine = src.lineNo + 1;
  for (int i = 1; i <= rows; ++i) {
    const std::string of =
        ladleOpenRow ? " of the ladle-open volume-fraction row"
                     : " of volume-fraction row " + std::to_string(i);
    const std::string qTime = "the time" + of, qM1 = "the volume fraction vf_m1" + of,
                      qM2 = "the volume fraction vf_m2" + of,
                      qP1 = "the volume fraction vf_p1" + of,
                      qP2 = "the volume fraction vf_p2" + of,
                      qD1 = "the volume fraction vf_d1" + of,
                      qD2 = "the volume fraction vf_d2" + of;
    read(rs, src,
         {{s.vf(i, 0), qTime},
          {s.vf(i, s.posM1), qM1},
          {s.vf(i, s.posM2), qM2},
          {s.vf(i, s.posP1), qP1},
          {s.vf(i, s.posP2), qP2},
          {s.vf(i, s.posD1), qD1},
          {s.vf(i, s.posD2), qD2}});
    rowLine[i - 1] = src.lineNo;
    checkFractionRowRanges(s, rs, src, i, ladleOpenRow);
  }
  s.vfLastRowLine = src.lineNo;
  buildVolumeFractions(
      s, rs, {&src, std::span<const int>(rowLine, static_cast<std::size_t>(rows)), ladleOpenRow});
}

void readModelSection(CaseStore& s, RunStreams& rs, TextSource& src, const DeckEdit& e) {
  skip(rs, src, 16, "the 16 heading lines of the model section");
  read(rs, src, s.tundishMode, "the tundish stage switch");
  skip(rs, src, 1, "the heading line before the box start switch");
  read(rs, src, s.ibox, "the box start switch");
  read(rs, src, s.initialFillLength, "the initial filled length");
  put(e.initialFillLength, s.initialFillLength);
  notePlace(s, src, "initialFillLength");
  checkRange(rs, src, "the initial filled length", s.initialFillLength, kNotNegative, "m");
  skip(rs, src, 1, "the heading line before the intermix criterion");
  read(rs, src, s.criterionChoice, "the intermix criterion of the final result");
  put(e.criterionChoice, s.criterionChoice);
  notePlace(s, src, "criterionChoice");
  if (s.criterionChoice < 1 || s.criterionChoice > 5) {
    inputError(rs, {"Input error: " + src.where() + ": the criterion choice must be 1 to 5; read ",
                    s.criterionChoice});
  }
  skip(rs, src, 12, "the 12 heading lines before the end time");
  read(rs, src, s.tendbm, "the end time of the tundish and strand simulation");
  put(e.tendbm, s.tendbm);
  notePlace(s, src, "tendbm");
  checkRange(rs, src, "the end time of the tundish and strand simulation", s.tendbm, kNotNegative,
             "s");
  read(rs, src, s.posM1, "the column of vf_m1");
  read(rs, src, s.posM2, "the column of vf_m2");
  read(rs, src, s.posP1, "the column of vf_p1");
  read(rs, src, s.posP2, "the column of vf_p2");
  read(rs, src, s.posD1, "the column of vf_d1");
  read(rs, src, s.posD2, "the column of vf_d2");
  checkPositions(s, rs, src);
  skip(rs, src, 2, "the 2 heading lines before the number of volume-fraction rows");
  read(rs, src, s.vfRowCount, "the number of volume-fraction rows");
  s.vfCountAsRead = s.vfRowCount;
  s.vfCountLine = src.lineNo;
  if (s.vfRowCount > kCurveRows) {
    inputError(rs, {"Input error: " + src.where() +
                        ": at most 100 volume-fraction rows; vfRowCount= ",
                    s.vfRowCount});
  }
  skip(rs, src, 4, "the 4 heading lines before the volume-fraction rows");
  readFractionRows(s, rs, src);
  skip(rs, src, 4, "the 4 heading lines after the volume-fraction rows");
  read(rs, src, s.boxLen1, "the first box length");
  put(e.boxLen1, s.boxLen1);
  notePlace(s, src, "boxLen1");
  checkRange(rs, src, "the first box length", s.boxLen1, kPositive, "m");
  read(rs, src, s.boxLen2, "the second box length");
  put(e.boxLen2, s.boxLen2);
  notePlace(s, src, "boxLen2");
  checkRange(rs, src, "the second box length", s.boxLen2, kPositive, "m");
  read(rs, src, s.akshll, "the shell thickness coefficient akshll");
  put(e.akshll, s.akshll);
  notePlace(s, src, "akshll");
  read(rs, src, s.expn1, "the exponent expn1 of the first shell regime");
  put(e.expn1, s.expn1);
  notePlace(s, src, "expn1");
  read(rs, src, s.expn2, "the exponent expn2 of the second shell regime");
  put(e.expn2, s.expn2);
  notePlace(s, src, "expn2");
  read(rs, src, s.fracsh, "the fraction fracsh of the half thickness");
  put(e.fracsh, s.fracsh);
  notePlace(s, src, "fracsh");
  checkSolidificationLaw(s, rs, &src);
  read(rs, src, s.domainLeadLength, "the evaluated length cast before ladle open");
  put(e.domainLeadLength, s.domainLeadLength);
  notePlace(s, src, "domainLeadLength");
  checkRange(rs, src, "the evaluated length cast before ladle open", s.domainLeadLength,
             kNotNegative, "m");
  skip(rs, src, 1, "the heading line before the evaluated length");
  read(rs, src, s.domainLength, "the evaluated length of cast product");
  put(e.domainLength, s.domainLength);
  notePlace(s, src, "domainLength");
  checkRange(rs, src, "the evaluated length of cast product", s.domainLength, kPositive, "m");
  skip(rs, src, 3, "the 3 heading lines before the base dispersion coefficient");
  read(rs, src, s.baseDispersion, "the base dispersion coefficient");
  put(e.baseDispersion, s.baseDispersion);
  notePlace(s, src, "baseDispersion");
  checkRange(rs, src, "the base dispersion coefficient", s.baseDispersion, kNotNegative, "m2/s");
  read(rs, src, s.rho, "the steel density");
  put(e.rho, s.rho);
  notePlace(s, src, "rho");
  checkRange(rs, src, "the steel density", s.rho, {1000.0f, false, 20000.0f}, "kg/m3",
             "the density is written in kg/m3: 7000, not 7.0 t/m3");
  skip(rs, src, 2, "the 2 heading lines before the heat-boundary option");
  read(rs, src, s.heatBoundaryOption, "the heat-boundary option");
  setHeatBoundary(s, rs);
}

std::string_view trimRight(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

}  // namespace

void readCaseDeck(CaseStore& s, RunStreams& rs, const DeckEdit* edit) {
  const DeckEdit& e = edit ? *edit : kNoEdit;
  TextSource& deck = rs.deck;
  deck.refuseDecimalComma = true;
  skip(rs, deck, 6, "the 6 title and comment lines at the top of the deck");
  readElements(s, rs);
  skip(rs, deck, 3, "the 3 heading lines before the casting-speed lines");
  readTimeList(s, rs, TimeList::Speed, e);
  skip(rs, deck, 3, "the 3 heading lines before the tundish-content lines");
  readTimeList(s, rs, TimeList::Tundish, e);
  s.ladleOpenTime = s.tundVolume(1, 1);
  skip(rs, deck, 1, "the heading line before the number of strands");
  read(rs, deck, s.nstrand, "the number of strands");
  put(e.nstrand, s.nstrand);
  notePlace(s, deck, "nstrand");
  s.rnstrand = static_cast<float>(s.nstrand);
  checkStrandCount(s, rs);
  skip(rs, deck, 1, "the heading line before the section dimensions");
  // A section typed in mm is a thousand times too large.
  constexpr Accepted kSection{0.0f, true, 5.0f};
  constexpr std::string_view kSectionHint = "the section is written in m: 0.23 for 230 mm";
  read(rs, deck, s.sectionDim1, "the first section dimension");
  put(e.sectionDim1, s.sectionDim1);
  notePlace(s, deck, "sectionDim1");
  checkRange(rs, deck, "the first section dimension", s.sectionDim1, kSection, "m", kSectionHint);
  read(rs, deck, s.sectionDim2, "the second section dimension");
  put(e.sectionDim2, s.sectionDim2);
  notePlace(s, deck, "sectionDim2");
  checkRange(rs, deck, "the second section dimension", s.sectionDim2, kSection, "m", kSectionHint);
  skip(rs, deck, 1, "the heading line before the data-file name");
  read(rs, deck, s.dataFileName, "the name of the model-section data file");
  notePlace(s, deck, "dataFileName");
  skip(rs, deck, 1, "the line after the data-file name");

  if (s.dataFileName == FixedText<20>("no")) {
    readModelSection(s, rs, deck, e);
    return;
  }
  // The model section comes from the named file, from its first line; the
  // deck is not read any further.
  const std::string name(trimRight(s.dataFileName.view()));
  std::istream* in = name.empty() ? nullptr : openForReading(rs, name);
  if (!in) {
    inputError(rs, "Error: Can not find input file " + std::string(s.dataFileName.view()));
  }
  rs.dataFile.in = in;
  rs.dataFile.name = name;
  rs.dataFile.lineNo = 0;
  rs.dataFile.refuseDecimalComma = true;
  readModelSection(s, rs, rs.dataFile, e);
}

}  // namespace korva
