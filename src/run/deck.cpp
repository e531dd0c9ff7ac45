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

void readTimeList(CaseStore& s, RunStreams& rs, TimeList list) {
  for (int i = 1; i <= kMaxListLines; ++i) {
    char marker = ' ';
    float clockTime = 0;
    float value = 0;
    read(rs, rs.deck, {marker, clockTime, value});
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
  s.vfFirstRowLine = src.lineNo + 1;
  for (int i = 1; i <= rows; ++i) {
    read(rs, src,
         {s.vf(i, 0), s.vf(i, s.posM1), s.vf(i, s.posM2), s.vf(i, s.posP1), s.vf(i, s.posP2),
          s.vf(i, s.posD1), s.vf(i, s.posD2)});
  }
  s.vfLastRowLine = src.lineNo;
  buildVolumeFractions(s, rs);
}

void readModelSection(CaseStore& s, RunStreams& rs, TextSource& src) {
  skip(rs, src, 16);
  read(rs, src, {s.tundishMode});
  skip(rs, src, 1);
  read(rs, src, {s.ibox});
  read(rs, src, {s.initialFillLength});
  skip(rs, src, 1);
  read(rs, src, {s.criterionChoice});
  if (s.criterionChoice < 1 || s.criterionChoice > 5) {
    inputError(rs, {"Input error: " + src.where() + ": the criterion choice must be 1 to 5; read ",
                    s.criterionChoice});
  }
  skip(rs, src, 12);
  read(rs, src, {s.tendbm});
  read(rs, src, {s.posM1});
  read(rs, src, {s.posM2});
  read(rs, src, {s.posP1});
  read(rs, src, {s.posP2});
  read(rs, src, {s.posD1});
  read(rs, src, {s.posD2});
  checkPositions(s, rs);
  skip(rs, src, 2);
  read(rs, src, {s.vfRowCount});
  s.vfCountAsRead = s.vfRowCount;
  s.vfCountLine = src.lineNo;
  skip(rs, src, 4);
  readFractionRows(s, rs, src);
  skip(rs, src, 4);
  read(rs, src, {s.boxLen1});
  read(rs, src, {s.boxLen2});
  read(rs, src, {s.akshll});
  read(rs, src, {s.expn1});
  read(rs, src, {s.expn2});
  read(rs, src, {s.fracsh});
  checkSolidificationLaw(s, rs);
  read(rs, src, {s.domainLeadLength});
  skip(rs, src, 1);
  read(rs, src, {s.domainLength});
  skip(rs, src, 3);
  read(rs, src, {s.baseDispersion});
  read(rs, src, {s.rho});
  skip(rs, src, 2);
  read(rs, src, {s.heatBoundaryOption});
  setHeatBoundary(s, rs);
}

std::string_view trimRight(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

}  // namespace

void readCaseDeck(CaseStore& s, RunStreams& rs) {
  TextSource& deck = rs.deck;
  skip(rs, deck, 6);
  readElements(s, rs);
  skip(rs, deck, 3);
  readTimeList(s, rs, TimeList::Speed);
  skip(rs, deck, 3);
  readTimeList(s, rs, TimeList::Tundish);
  s.ladleOpenTime = s.tundVolume(1, 1);
  skip(rs, deck, 1);
  read(rs, deck, {s.nstrand});
  s.rnstrand = static_cast<float>(s.nstrand);
  checkStrandCount(s, rs);
  skip(rs, deck, 1);
  read(rs, deck, {s.sectionDim1});
  read(rs, deck, {s.sectionDim2});
  skip(rs, deck, 1);
  read(rs, deck, {s.dataFileName});
  skip(rs, deck, 1);

  if (s.dataFileName == FixedText<20>("no")) {
    readModelSection(s, rs, deck);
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
  readModelSection(s, rs, rs.dataFile);
}

}  // namespace korva
