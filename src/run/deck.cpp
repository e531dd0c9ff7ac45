#include "run/deck.h"

#include <initializer_list>
#include <ostream>
#include <span>
#include <string>

#include "run/curves.h"
#include "run/deck_checks.h"
#include "run/deck_ranges.h"
#include "store/job_files.h"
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
void notePlace(CaseStore& s, const TextSource& src, std::string_view name) {
  s.readPlaces.push_back({std::string(name), src.name, src.lineNo});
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

// A quantity of the deck edit's table: read under its words, the edit's
// value put in place of the one read, its place noted, and a real one
// checked against its range (a whole one has a check of its own after it).
void readQuantity(CaseStore& s, RunStreams& rs, TextSource& src, const DeckQuantity& q,
                  const DeckEdit& e) {
  if (q.real != nullptr) {
    read(rs, src, s.*q.real, q.words);
    put(e.*q.field, s.*q.real);
  } else {
    read(rs, src, s.*q.whole, q.words);
    put(e.*q.field, s.*q.whole);
  }
  notePlace(s, src, q.name);
  if (q.real != nullptr) checkRange(rs, src, q, s.*q.real);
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
  readQuantity(s, rs, src, deckQuantity("initialFillLength"), e);
  skip(rs, src, 1, "the heading line before the intermix criterion");
  constexpr const DeckQuantity& kCriterion = deckQuantity("criterionChoice");
  readQuantity(s, rs, src, kCriterion, e);
  if (!accepts(*kCriterion.range, static_cast<float>(s.criterionChoice))) {
    inputError(rs, {"Input error: " + src.where() + ": the criterion choice must be " +
                        shownValue(kCriterion.range->lo) + " to " +
                        shownValue(kCriterion.range->hi) + "; read ",
                    s.criterionChoice});
  }
  skip(rs, src, 12, "the 12 heading lines before the end time");
  readQuantity(s, rs, src, deckQuantity("tendbm"), e);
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
  readQuantity(s, rs, src, deckQuantity("boxLen1"), e);
  readQuantity(s, rs, src, deckQuantity("boxLen2"), e);
  readQuantity(s, rs, src, deckQuantity("akshll"), e);
  readQuantity(s, rs, src, deckQuantity("expn1"), e);
  readQuantity(s, rs, src, deckQuantity("expn2"), e);
  readQuantity(s, rs, src, deckQuantity("fracsh"), e);
  checkSolidificationLaw(s, rs, &src);
  readQuantity(s, rs, src, deckQuantity("domainLeadLength"), e);
  skip(rs, src, 1, "the heading line before the evaluated length");
  readQuantity(s, rs, src, deckQuantity("domainLength"), e);
  skip(rs, src, 3, "the 3 heading lines before the base dispersion coefficient");
  readQuantity(s, rs, src, deckQuantity("baseDispersion"), e);
  readQuantity(s, rs, src, deckQuantity("rho"), e);
  skip(rs, src, 2, "the 2 heading lines before the heat-boundary option");
  read(rs, src, s.heatBoundaryOption, "the heat-boundary option");
  setHeatBoundary(s, rs);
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
  readQuantity(s, rs, deck, deckQuantity("nstrand"), e);
  s.rnstrand = static_cast<float>(s.nstrand);
  checkStrandCount(s, rs);
  skip(rs, deck, 1, "the heading line before the section dimensions");
  readQuantity(s, rs, deck, deckQuantity("sectionDim1"), e);
  readQuantity(s, rs, deck, deckQuantity("sectionDim2"), e);
  skip(rs, deck, 1, "the heading line before the data-file name");
  read(rs, deck, s.dataFileName, "the name of the model-section data file");
  notePlace(s, deck, "dataFileName");
  skip(rs, deck, 1, "the line after the data-file name");

  if (modelSectionInDeck(s)) {
    readModelSection(s, rs, deck, e);
    return;
  }
  // The model section comes from the named file, from its first line; the
  // deck is not read any further.
  const std::string name = modelSectionFile(s);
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
