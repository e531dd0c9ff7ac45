#include "run/deck.h"

#include <initializer_list>
#include <ostream>
#include <span>
#include <string>

#include "run/curves.h"
#include "run/deck_checks.h"
#include "textio/free_format.h"
#include "textio/reader.h"

namespace korva {

namespace {

constexpr int kMaxListLines = 20;

// The edit of a run without one.
const DeckEdit kNoEdit{};

// An edited value replaces the one just read: rounded once to single
// precision (or, for a whole quantity, taken as the integer it is).
void put(const std::optional<double>& v, float& field) {
  if (v) field = static_cast<float>(*v);
}
void put(const std::optional<double>& v, int& field) {
  if (v) field = static_cast<int>(*v);
}
// Where the value just read stands in its file.
void notePlace(CaseStore& s, const TextSource& src, const char* name) {
  s.readPlaces.push_back({name, src.name, src.lineNo});
}

// A value as read, multiplied in double precision and rounded once.
float scaled(float asRead, double scale) {
  return static_cast<float>(static_cast<double>(asRead) * scale);
}

// One read statement; a read error (bad number, end of file) ends the run
// with the reader's message naming the file, the line and the text.
void read(RunStreams& rs, TextSource& src, std::initializer_list<ReadTarget> targets) {
  std::string err;
  if (!readStatement(src, targets, &err)) inputError(rs, err);
}

void skip(RunStreams& rs, TextSource& src, int lines) {
  for (int k = 0; k < lines; ++k) read(rs, src, {});
}

[[noreturn]] void noEndMarker(RunStreams& rs, const TextSource& src, std::string_view list) {
  inputError(rs, {"Input error: " + src.where() + ": no '*' line within " +
                  std::to_string(kMaxListLines) + " " + std::string(list) + " lines"});
}

void readElements(CaseStore& s, RunStreams& rs) {
  for (int i = 1; i <= kMaxListLines; ++i) {
    ElementSpec& e = s.elements(i);
    read(rs, rs.deck, {e.marker, e.name, e.cOld, e.oldMin, e.oldMax, e.cNew, e.newMin, e.newMax});
    writeLine(rs, {Dest::Console},
              {i, std::string_view(&e.marker, 1), e.name, e.cOld, e.oldMin, e.oldMax, e.cNew,
               e.newMin, e.newMax});
    checkElement(s, rs, i);
    if (e.marker == '*') {
      s.elementCount = i;
      return;
    }
  }
  noEndMarker(rs, rs.deck, "element");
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

void readTimeList(CaseStore& s, RunStreams& rs, TimeList list, const DeckEdit& e) {
  std::optional<double> scale;
  for (int i = 1; i <= kMaxListLines; ++i) {
    char marker = ' ';
    float clockTime = 0;
    float value = 0;
    read(rs, rs.deck, {marker, clockTime, value});
    notePlace(s, rs.deck, list == TimeList::Speed ? "speedLine" : "contentLine");
    if (i == 1) scale = listScale(rs, e, list, value);
    if (scale) value = scaled(value, *scale);
    if (readTimeLine(s, rs, list, i, marker, clockTime, value)) return;
  }
  noEndMarker(rs, rs.deck, list == TimeList::Speed ? "casting-speed" : "tundish-content");
}

// The six position numbers index the columns of vf: they must be 1 to 6,
// each once.
void checkPositions(const CaseStore& s, RunStreams& rs) {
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
    inputError(rs, {"Input error: the positions of vf_m1 .. vf_d2 must be 1 to 6, each once; read ",
                    pos[0], pos[1], pos[2], pos[3], pos[4], pos[5]});
  }
}

void readFractionRows(CaseStore& s, RunStreams& rs, TextSource& src) {
  if (s.vfRowCount > kCurveRows) {
    inputError(rs, {"Input error: at most 100 volume-fraction rows; vfRowCount= ", s.vfRowCount});
  }
  const int rows = s.vfRowCount < 0 ? 1 : s.vfRowCount;
  for (int i = 1; i <= rows; ++i) {
    read(rs, src,
         {s.vf(i, 0), s.vf(i, s.posM1), s.vf(i, s.posM2), s.vf(i, s.posP1), s.vf(i, s.posP2),
          s.vf(i, s.posD1), s.vf(i, s.posD2)});
  }
  buildVolumeFractions(s, rs);
}

void readModelSection(CaseStore& s, RunStreams& rs, TextSource& src, const DeckEdit& e) {
  skip(rs, src, 16);
  read(rs, src, {s.tundishMode});
  skip(rs, src, 1);
  read(rs, src, {s.ibox});
  read(rs, src, {s.initialFillLength});
  put(e.initialFillLength, s.initialFillLength);
  notePlace(s, src, "initialFillLength");
  skip(rs, src, 1);
  read(rs, src, {s.criterionChoice});
  put(e.criterionChoice, s.criterionChoice);
  notePlace(s, src, "criterionChoice");
  if (s.criterionChoice < 1 || s.criterionChoice > 5) {
    inputError(rs, {"Input error: " + src.where() + ": the criterion choice must be 1 to 5; read ",
                    s.criterionChoice});
  }
  skip(rs, src, 12);
  read(rs, src, {s.tendbm});
  put(e.tendbm, s.tendbm);
  notePlace(s, src, "tendbm");
  read(rs, src, {s.posM1});
  read(rs, src, {s.posM2});
  read(rs, src, {s.posP1});
  read(rs, src, {s.posP2});
  read(rs, src, {s.posD1});
  read(rs, src, {s.posD2});
  checkPositions(s, rs);
  skip(rs, src, 2);
  read(rs, src, {s.vfRowCount});
  skip(rs, src, 4);
  readFractionRows(s, rs, src);
  skip(rs, src, 4);
  read(rs, src, {s.boxLen1});
  put(e.boxLen1, s.boxLen1);
  notePlace(s, src, "boxLen1");
  read(rs, src, {s.boxLen2});
  put(e.boxLen2, s.boxLen2);
  notePlace(s, src, "boxLen2");
  read(rs, src, {s.akshll});
  put(e.akshll, s.akshll);
  notePlace(s, src, "akshll");
  read(rs, src, {s.expn1});
  put(e.expn1, s.expn1);
  notePlace(s, src, "expn1");
  read(rs, src, {s.expn2});
  put(e.expn2, s.expn2);
  notePlace(s, src, "expn2");
  read(rs, src, {s.fracsh});
  put(e.fracsh, s.fracsh);
  notePlace(s, src, "fracsh");
  checkSolidificationLaw(s, rs);
  read(rs, src, {s.domainLeadLength});
  put(e.domainLeadLength, s.domainLeadLength);
  notePlace(s, src, "domainLeadLength");
  skip(rs, src, 1);
  read(rs, src, {s.domainLength});
  put(e.domainLength, s.domainLength);
  notePlace(s, src, "domainLength");
  skip(rs, src, 3);
  read(rs, src, {s.baseDispersion});
  put(e.baseDispersion, s.baseDispersion);
  notePlace(s, src, "baseDispersion");
  read(rs, src, {s.rho});
  put(e.rho, s.rho);
  notePlace(s, src, "rho");
  skip(rs, src, 2);
  read(rs, src, {s.heatBoundaryOption});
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
  skip(rs, deck, 6);
  readElements(s, rs);
  skip(rs, deck, 3);
  readTimeList(s, rs, TimeList::Speed, e);
  skip(rs, deck, 3);
  readTimeList(s, rs, TimeList::Tundish, e);
  s.ladleOpenTime = s.tundVolume(1, 1);
  skip(rs, deck, 1);
  read(rs, deck, {s.nstrand});
  put(e.nstrand, s.nstrand);
  notePlace(s, deck, "nstrand");
  s.rnstrand = static_cast<float>(s.nstrand);
  checkStrandCount(s, rs);
  skip(rs, deck, 1);
  read(rs, deck, {s.sectionDim1});
  put(e.sectionDim1, s.sectionDim1);
  notePlace(s, deck, "sectionDim1");
  read(rs, deck, {s.sectionDim2});
  put(e.sectionDim2, s.sectionDim2);
  notePlace(s, deck, "sectionDim2");
  skip(rs, deck, 1);
  read(rs, deck, {s.dataFileName});
  skip(rs, deck, 1);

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
  readModelSection(s, rs, rs.dataFile, e);
}

}  // namespace korva
