#include "run/deck.h"

#include <initializer_list>
#include <ostream>
#include <span>
#include <string>

#include "run/curves.h"
#include "run/deck_checks.h"
#include "run/deck_labels.h"
#include "run/deck_ranges.h"
#include "store/file_names.h"
#include "store/job_files.h"
#include "textio/free_format.h"
#include "textio/number_parse.h"
#include "textio/reader.h"

namespace korva {

namespace {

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

// What a deck's message adds when a line may have moved: the deck is read
// by position, so one line too few or too many above shifts every value
// below it.
constexpr std::string_view kShifted =
    "a line is missing or added above it (the deck is read line by line)";

// A read error as the reader gave it; a value its target does not take (a
// heading's words where a number belongs) most often means a shift.
std::string readError(const TextSource& src, std::string err) {
  if (src.valueMisfit) err += "; a line may be missing or added above it";
  return err;
}

// One read statement; a read error (bad number, end of file) ends the run
// with the reader's message naming the file, the line, the quantity and the
// text.
void read(RunStreams& rs, TextSource& src, std::initializer_list<ReadTarget> targets) {
  std::string err;
  if (!readStatement(src, targets, &err)) inputError(rs, readError(src, err));
}

// The label of the value line just read, when it names another field of
// the deck than `field`, refuses the deck: the line belongs to that field.
void checkLabel(RunStreams& rs, const TextSource& src, std::string_view field) {
  const std::string_view named = fieldNamedBy(labelOf(textAfterValues(src)));
  if (named.empty() || named == field) return;
  inputError(rs, "Input error: " + src.where() + " holds " + std::string(named) +
                     " but is read as " + std::string(field) + ": " + std::string(kShifted));
}

// A field of its own line, read under its words and held to its label.
template <typename T>
void read(RunStreams& rs, TextSource& src, T& target, const DeckField& f) {
  read(rs, src, {ReadTarget(target, f.words)});
  checkLabel(rs, src, f.name);
}

// A quantity of the deck edit's table: read under its words and held to its
// label, the edit's value put in place of the one read, its place noted,
// and a real one checked against its range (a whole one has a check of its
// own after it).
void readQuantity(CaseStore& s, RunStreams& rs, TextSource& src, const DeckQuantity& q,
                  const DeckEdit& e) {
  if (q.real != nullptr) {
    read(rs, src, {ReadTarget(s.*q.real, q.words)});
    checkLabel(rs, src, q.name);
    put(e.*q.field, s.*q.real);
  } else {
    read(rs, src, {ReadTarget(s.*q.whole, q.words)});
    checkLabel(rs, src, q.name);
    put(e.*q.field, s.*q.whole);
  }
  notePlace(s, src, q.name);
  if (q.real != nullptr) checkRange(rs, src, q, s.*q.real);
}

// What a line holds that no heading does, for the messages: an element row
// (marker, name, six numbers), a time line (marker, clock time, value), a
// volume-fraction row (seven numbers) or a value whose label names a field;
// empty for anything else.
std::string heldBy(std::string_view line) {
  char marker = ' ';
  FixedText<6> name;
  float v[6] = {};
  auto listMarker = [&] { return marker == '>' || marker == '*'; };
  if (valuesOnLine(line, {marker, name, v[0], v[1], v[2], v[3], v[4], v[5]}) !=
          std::string_view::npos &&
      listMarker()) {
    return "an element row";
  }
  if (valuesOnLine(line, {marker, v[0], v[1]}) != std::string_view::npos && listMarker()) {
    return "a time line (marker, clock time, value)";
  }
  float time = 0;
  if (valuesOnLine(line, {time, v[0], v[1], v[2], v[3], v[4], v[5]}) != std::string_view::npos) {
    return "a volume-fraction row";
  }
  std::size_t end = valuesOnLine(line, {v[0]});
  const std::size_t first = line.find_first_not_of(" \t");
  if (end == std::string_view::npos && first != std::string_view::npos &&
      (line[first] == '\'' || line[first] == '"')) {
    std::string text;
    end = valuesOnLine(line, {text});
  }
  if (end == std::string_view::npos) return {};
  return std::string(fieldNamedBy(labelOf(line.substr(end))));
}

// Lines skipped by position; `what` names them for the end-of-file message.
// A line that holds what a heading never does is refused: the values
// below it have moved.
void skip(RunStreams& rs, TextSource& src, int lines, std::string_view what) {
  std::string err;
  for (int k = 0; k < lines; ++k) {
    if (!skipLine(src, what, &err)) inputError(rs, err);
    const std::string held = heldBy(src.lastLine);
    if (!held.empty()) {
      inputError(rs, "Input error: " + src.where() + " is skipped as a heading line but holds " +
                         held + ": " + std::string(kShifted));
    }
  }
}

// The label of the one line a deck may hold after its last value: the
// strand's cast-length counter (m) at the meniscus at ladle open.
constexpr std::string_view kCounterLabel = "counterAtOpen";

// The counter line, "counterAtOpen 1234.5", recognised by its label alone:
// false when the line is no such line; a value that is no decimal number of
// metres at or above 0 refuses the deck.
bool readCounterLine(CaseStore& s, RunStreams& rs, const TextSource& src, std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line.substr(first, kCounterLabel.size()) != kCounterLabel)
    return false;
  std::string_view rest = line.substr(first + kCounterLabel.size());
  if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return false;
  const std::size_t begin = rest.find_first_not_of(" \t");
  const std::size_t end = rest.find_last_not_of(" \t\r");
  rest = begin == std::string_view::npos ? std::string_view() : rest.substr(begin, end - begin + 1);
  const Result<double> v = readDecimal(rest);
  if (!v.ok() || *v < 0) {
    inputError(rs, "Input error: " + src.where() + ": " + std::string(kCounterLabel) +
                       " needs the cast-length counter at ladle open in m, a number at or above "
                       "0; read '" +
                       std::string(rest) + "'");
  }
  s.counterKnown = true;
  s.counterAtOpen = static_cast<float>(*v);
  return true;
}

// The line after the deck's last value: the counter line is read; one that
// holds a value line's or a list line's values is refused, since the values
// above it have moved up by a line. Nothing else after the last value is
// read.
void checkNothingFollows(CaseStore& s, RunStreams& rs, TextSource& src) {
  const int last = src.lineNo;
  std::string line;
  if (readRawLine(src, &line) && !readCounterLine(s, rs, src, line)) {
    const std::string held = heldBy(line);
    if (!held.empty()) {
      inputError(rs, "Input error: " + src.where() + " holds " + held +
                         " after the last value of the deck, on line " + std::to_string(last) +
                         ": " + std::string(kShifted));
    }
  }
  src.lineNo = last;
}

[[noreturn]] void noEndMarker(RunStreams& rs, const TextSource& src, std::string_view list) {
  inputError(rs, {"Input error: " + src.where() + ": no '*' line within " +
                  std::to_string(kMaxListLines) + " " + std::string(list) + " lines"});
}

// A list line that does not read: when its marker is neither ">" nor "*",
// the line is most likely the heading after a list whose "*" line is
// missing or, on the list's first line, a heading line added above the
// list, and the message says so. A line that repeats the one before it
// exactly (`previous`, then this line) is most likely a line added.
void readListLine(RunStreams& rs, TextSource& src, std::initializer_list<ReadTarget> targets,
                  const char& marker, std::string_view list, int i, std::string& previous) {
  std::string err;
  if (readStatement(src, targets, &err)) {
    if (i > 1 && src.lastLine == previous) {
      inputError(rs, "Input error: " + src.where() + " repeats line " +
                         std::to_string(src.lineNo - 1) + ": a line may have been added");
    }
    previous = src.lastLine;
    return;
  }
  if (marker != '>' && marker != '*') {
    if (i == 1) {
      err += "; the first " + std::string(list) +
             " line has no marker '>' or '*': a heading line may have been added above it";
    } else {
      err += "; the " + std::string(list) +
             " list has no last-line marker: the line of its last entry must begin with '*'";
    }
  }
  inputError(rs, readError(src, err));
}

void readElements(CaseStore& s, RunStreams& rs) {
  std::string previous;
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
                 e.marker, "element", i, previous);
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
  std::string previous;
  for (int i = 1; i <= kMaxListLines; ++i) {
    char marker = ' ';
    float clockTime = 0;
    float value = 0;
    const std::string of = " of " + std::string(name) + " line " + std::to_string(i);
    const std::string qMarker = "the marker" + of, qTime = "the clock time" + of,
                      qValue = (speedList ? "the casting speed" : "the tundish content") + of;
    readListLine(rs, rs.deck, {{marker, qMarker}, {clockTime, qTime}, {value, qValue}}, marker,
                 name, i, previous);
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

// The ladle-open time, the first tundish-content line's clock seconds,
// moved by the edit's shift (rounded once) before any time is counted from
// it; a shift that takes the ladle opening out of the span the lists give
// it is refused at that line, with the shifts this deck takes.
void setLadleOpen(CaseStore& s, RunStreams& rs, const DeckEdit& e) {
  s.ladleOpenTime = s.tundVolume(1, 1);
  if (!e.openTime) return;
  const float shifted = static_cast<float>(static_cast<double>(s.ladleOpenTime) + *e.openTime);
  if (!accepts(ladleOpenSpan(s), shifted)) {
    constexpr const DeckQuantity& kShift = deckQuantity("openTime");
    const Accepted shifts = ladleOpenShifts(s);
    int line = rs.deck.lineNo;
    for (const CaseStore::ReadPlace& p : s.readPlaces) {
      if (p.name == "contentLine") {
        line = p.line;
        break;
      }
    }
    inputError(rs, "Input error: " + rs.deck.where(line) + ": " + std::string(kShift.words) +
                       " must be " + shownValue(shifts.lo) + " to " + shownValue(shifts.hi) +
                       " s for this deck, so that the ladle opening stays within the "
                       "casting-speed lines and not after the second tundish-content line; read " +
                       shownValue(static_cast<float>(*e.openTime)));
  }
  s.tundVolume(1, 1) = shifted;
  s.ladleOpenTime = shifted;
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

void readFractionRows(CaseStore& s, RunStreams& rs, TextSource& src, const DeckEdit& e) {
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
    if (e.fractions) {
      const int column[6] = {s.posM1, s.posM2, s.posP1, s.posP2, s.posD1, s.posD2};
      for (std::size_t k = 0; k < 6; ++k)
        s.vf(i, column[k]) = static_cast<float>((*e.fractions)[k]);
    }
    checkFractionRowRanges(s, rs, src, i, ladleOpenRow);
  }
  s.vfLastRowLine = src.lineNo;
  buildVolumeFractions(
      s, rs, {&src, std::span<const int>(rowLine, static_cast<std::size_t>(rows)), ladleOpenRow});
}

constexpr int kModelSectionHeadings = 16;

// Why the text of a model-section file does not begin as a model section
// (its 16 heading lines, then the tundish stage switch, an integer), or
// empty when it does, or when a heading line holds a value line's values:
// the reading then says which line moved. Nothing of the text is quoted, so
// that a file of the machine named by mistake shows none of its content.
std::string notAModelSection(std::istream& in, const std::string& name) {
  TextSource probe;
  probe.in = &in;
  probe.name = name;
  probe.refuseDecimalComma = true;
  std::string err;
  for (int k = 0; k < kModelSectionHeadings; ++k) {
    if (!skipLine(probe, {}, &err)) {
      if (probe.lineTooLong)
        return "its line " + std::to_string(probe.lineNo + 1) +
               " is longer than any line of a deck";
      if (probe.lineNo == 0) return "it is empty";
      return "it ends at line " + std::to_string(probe.lineNo) +
             ", before the tundish stage switch that follows its 16 heading lines";
    }
    if (!heldBy(probe.lastLine).empty()) return {};
  }
  int mode = 0;
  if (readStatement(probe, {ReadTarget(mode)}, &err)) return {};
  return "its line " + std::to_string(kModelSectionHeadings + 1) +
         " holds no tundish stage switch (an integer) after the 16 heading lines; a line may be "
         "missing or added above it, or the file is not a model section";
}

void readModelSection(CaseStore& s, RunStreams& rs, TextSource& src, const DeckEdit& e) {
  skip(rs, src, kModelSectionHeadings, "the 16 heading lines of the model section");
  read(rs, src, s.tundishMode, deckField("tundishMode"));
  skip(rs, src, 1, "the heading line before the box start switch");
  read(rs, src, s.ibox, deckField("ibox"));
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
  read(rs, src, s.posM1, deckField("posM1"));
  read(rs, src, s.posM2, deckField("posM2"));
  read(rs, src, s.posP1, deckField("posP1"));
  read(rs, src, s.posP2, deckField("posP2"));
  read(rs, src, s.posD1, deckField("posD1"));
  read(rs, src, s.posD2, deckField("posD2"));
  checkPositions(s, rs, src);
  skip(rs, src, 2, "the 2 heading lines before the number of volume-fraction rows");
  read(rs, src, s.vfRowCount, deckField("vfRowCount"));
  s.vfCountAsRead = s.vfRowCount;
  s.vfCountLine = src.lineNo;
  if (s.vfRowCount > kCurveRows) {
    inputError(rs, {"Input error: " + src.where() +
                        ": at most 100 volume-fraction rows; vfRowCount= ",
                    s.vfRowCount});
  }
  skip(rs, src, 4, "the 4 heading lines before the volume-fraction rows");
  readFractionRows(s, rs, src, e);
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
  checkLeadWithinDomain(s, rs, src);
  skip(rs, src, 3, "the 3 heading lines before the base dispersion coefficient");
  readQuantity(s, rs, src, deckQuantity("baseDispersion"), e);
  readQuantity(s, rs, src, deckQuantity("rho"), e);
  skip(rs, src, 2, "the 2 heading lines before the heat-boundary option");
  read(rs, src, s.heatBoundaryOption, deckField("heatBoundaryOption"));
  notePlace(s, src, "heatBoundaryOption");
  setHeatBoundary(s, rs);
  checkNothingFollows(s, rs, src);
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
  setLadleOpen(s, rs, e);
  skip(rs, deck, 1, "the heading line before the number of strands");
  readQuantity(s, rs, deck, deckQuantity("nstrand"), e);
  s.rnstrand = static_cast<float>(s.nstrand);
  checkStrandCount(s, rs);
  skip(rs, deck, 1, "the heading line before the section dimensions");
  readQuantity(s, rs, deck, deckQuantity("sectionDim1"), e);
  readQuantity(s, rs, deck, deckQuantity("sectionDim2"), e);
  skip(rs, deck, 1, "the heading line before the data-file name");
  read(rs, deck, s.dataFileName, deckField("dataFileName"));
  notePlace(s, deck, "dataFileName");
  const int nameLine = deck.lineNo;
  skip(rs, deck, 1, "the line after the data-file name");

  if (modelSectionInDeck(s)) {
    readModelSection(s, rs, deck, e);
    return;
  }
  // The model section comes from the named file, from its first line; the
  // deck is not read any further.
  const std::string name = modelSectionFile(s);
  // Named in messages as typed text is shown: a control character as \xNN.
  const std::string unnamable = controlByteProblem(name);
  if (!unnamable.empty()) inputError(rs, "Error: the model-section file name " + unnamable);
  std::istream* in = name.empty() ? nullptr : openForReading(rs, name);
  if (!in) {
    inputError(rs, "Error: Can not find input file " + std::string(s.dataFileName.view()));
  }
  if (const std::string why = notAModelSection(*in, name); !why.empty()) {
    inputError(rs, "Input error: " + deck.where(nameLine) + ": the model-section file '" + name +
                       "' does not read as a model section: " + why);
  }
  in->clear();
  in->seekg(0);
  rs.dataFile.in = in;
  rs.dataFile.name = name;
  rs.dataFile.lineNo = 0;
  rs.dataFile.refuseDecimalComma = true;
  readModelSection(s, rs, rs.dataFile, e);
}

}  // namespace korva
