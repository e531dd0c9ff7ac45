/*
 * Takes from a case deck what a fit needs and writes a fitted row back into a copy of its model
 * section. readDeckTundish runs the deck-reading steps of a run in memory and keeps the tundish's
 * final state, the first fraction row and the line numbers of the rows. setupFromDeck turns that
 * row into the fit's proportions. withFittedRow reads the model-section file again and relies on
 * those line numbers, so the file must not change in between.
 */
#include "fit/deck_tundish.h"

#include <memory>
#include <sstream>
#include <vector>

#include "kinematics/kinematics.h"
#include "run/curves.h"
#include "run/deck.h"
#include "store/case_store.h"
#include "store/job_files.h"
#include "store/run_streams.h"
#include "store/whole_file.h"
#include "textio/number_text.h"

namespace korva {

namespace fs = std::filesystem;

namespace {

// Fractions of 0.1 and 0.3 give 0.25; two zeros give an equal split instead of a division by zero.
double share(float first, float second) {
  const double sum = static_cast<double>(first) + second;
  return sum > 0 ? first / sum : 0.5;
}

}  // namespace

Result<DeckTundish> readDeckTundish(const fs::path& deck) {
  DeckTundish d;
  d.deck = deck;
  std::string text, why;
  if (!readWholeFile(d.deck, d.deck.string(), &text, &why))
    return Error{"", 0, why};  // why names the file
  std::istringstream in(text);

  auto store = newCaseStore();
  RunStreams rs;
  rs.inMemory = true;
  rs.folder = d.deck.parent_path();
  rs.deck.in = &in;
  rs.deck.name = d.deck.filename().string();
  // The four steps work on one store and keep this order. A stop is thrown as FatalStop, but its
  // text is taken from rs, then trimmed and given its place in the deck if it does not name it
  // already.
  try {
    readCaseDeck(*store, rs);
    setUpSpeedCurve(*store, rs);
    buildCastLengthTable(*store);
    setUpTundishCurve(*store);
  } catch (const FatalStop&) {
    std::string message = rs.stopMessage;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (!rs.stopWhere.empty() && message.find(rs.stopWhere) == std::string::npos) {
      message = rs.stopWhere + ": " + message;
    }
    return Error{d.deck.string(), 0, "a run would stop reading it: " + message};
  }
  const CaseStore& s = *store;
  const float area = s.rnstrand * s.sectionDim2 * s.sectionDim1;
  d.volume = s.tundVolume(s.tundVolume.count, 2);
  d.flow = static_cast<double>(s.speed(s.speed.count, 2)) * area;
  // Written as negated comparisons so that NaN is refused too; the flow divides nothing, but the
  // volume is a divisor below.
  if (!(d.volume > 0) || !(d.flow > 0)) {
    return Error{d.deck.string(), 0,
                 "the deck's last tundish content and casting speed give no flow through a "
                 "tundish (volume " +
                     significantText(d.volume) + " m3, flow " + significantText(d.flow) + " m3/s)"};
  }
  // The end time as the tundish model raises it: long enough to cast 1.5
  // final tundish contents.
  const float length =
      s.lastContentTonnes * 1500.0f / (s.rnstrand * s.rho * s.sectionDim2 * s.sectionDim1);
  const float tE = timeAtCastLength(s, length);
  const double tendbm = tE > s.tendbm ? tE : s.tendbm;
  // Time becomes theta when multiplied by flow / volume. A tendbm of 9900 s gives steps of 100 s;
  // with 0.01 m3/s through 20 m3, that is 0.05 in theta.
  d.runThetaStep = tendbm / 99.0 * d.flow / d.volume;

  d.firstRow = firstFractionRow(s);
  d.vfRowCount = s.vfCountAsRead;
  d.countLine = s.vfCountLine;
  d.firstRowLine = s.vfFirstRowLine;
  d.lastRowLine = s.vfLastRowLine;
  d.model = runModelOf(s);
  d.modelSection = modelSectionInDeck(s) ? d.deck : d.deck.parent_path() / modelSectionFile(s);
  return d;
}

FitSetup setupFromDeck(const DeckTundish& d) {
  FitSetup f;
  f.plugShare1 = share(d.firstRow.p1, d.firstRow.p2);
  f.deadShare1 = share(d.firstRow.d1, d.firstRow.d2);
  f.smallerMixedFirst = d.firstRow.m1 < d.firstRow.m2;
  f.runThetaStep = d.runThetaStep;
  return f;
}

Result<std::string> withFittedRow(const DeckTundish& d, const std::string& rowText) {
  std::string text, why;
  if (!readWholeFile(d.modelSection, d.modelSection.string(), &text, &why)) {
    return Error{"", 0, why};  // why names the file
  }
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const int n = static_cast<int>(lines.size());
  // The stored line numbers count from 1 and are used as indexes below, so a file that has become
  // too short is refused here.
  if (d.countLine < 1 || d.countLine > n || d.firstRowLine < 1 || d.lastRowLine > n) {
    return Error{d.modelSection.string(), 0,
                 "the volume-fraction rows are not where the deck's reading found them"};
  }
  // getline leaves the carriage return on the lines it reads, so they keep their own; just the new
  // row needs one added, judged by the first line.
  const std::string lineEnd = !lines.empty() && !lines[0].empty() && lines[0].back() == '\r' ? "\r" : "";

  // The count: its value is the first field of its line; the rest of the
  // line (commentary) stays.
  std::string& count = lines[d.countLine - 1];
  // A negative count has a meaning of its own and stays untouched. Otherwise only the first field
  // changes: "  3, rows" becomes "  1, rows".
  if (d.vfRowCount >= 0) {
    const auto b = count.find_first_not_of(" \t");
    const auto e = count.find_first_of(" \t,/\r", b);
    count = count.substr(0, b) + "1" + (e == std::string::npos ? "" : count.substr(e));
  }
  std::ostringstream out;
  for (int i = 1; i <= n; ++i) {
    if (i == d.firstRowLine) out << ' ' << rowText << lineEnd << '\n';
    if (i >= d.firstRowLine && i <= d.lastRowLine) continue;
    out << lines[i - 1] << '\n';
  }
  return out.str();
}

}  // namespace korva
