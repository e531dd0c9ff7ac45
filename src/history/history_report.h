// The accuracy of a history's predictions: where the plant's samples along
// the product cross each grade's limits, the cuts they measure, the errors
// of the predicted cuts, and over all transitions their bias, spread,
// coverage and drift. Plain functions fed from data; `korva history DB
// report` reads the data in one query per table (HistoryDb::reportRuns,
// HistoryDb::allSamples) and draws the page with history_page.h.
//
// A crossing follows the run's own cut rule (slab/cut_positions.h) on the
// samples of one element and profile, sorted along the product (samples at
// one position averaged): the first sample, scanning from the old end, at
// which the element has reached the limit, bracketed by it and the sample
// before. The crossing between them is read on the parabolas through those
// two and the sample on either side (the mean of the two crossings), which
// follow the profile's curve where a line between two samples meets the
// limit late by a good part of their spacing; two samples alone give the
// line. The old grade's limit of a rising element is its
// `old_max`, of a falling one its `old_min`; the new grade's its `new_min`
// and `new_max`. An element that does not change between the heats sets no
// cut.
//
// The measured cuts of a transition, by its selected criterion's profiles:
// the old cut is the earliest old-limit crossing over the elements on the
// profiles the criterion's old cut reads, the new cut the latest new-limit
// crossing on those of its new cut (criterion 3: the old cut on the
// centreline, the new one on centreline and surface both). A cut is not
// measured when those profiles were not sampled, when a sampled element had
// already crossed at its first sample (the old cut: the cut lies before the
// samples) or never crosses (the new cut: it lies past them), or when no
// sampled element crosses at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/history_db.h"

namespace korva {

// One element of a run's case, as its JOB.json gives it (deck units).
struct ReportElement {
  std::string name;
  double oldHeat = 0, oldMin = 0, oldMax = 0;
  double newHeat = 0, newMin = 0, newMax = 0;
};

// A sample's value at a position along the product.
struct AlongPoint {
  double position = 0;
  double value = 0;
};

// Where the samples cross a limit.
struct Crossing {
  enum Kind { Crossed, AtFirstSample, NeverCrossed };
  Kind kind = NeverCrossed;
  double position = 0;         // Crossed: the crossing between the bracketing samples, m
  double from = 0, to = 0;     // Crossed: the bracketing samples' positions, m
  int samples = 0;             // the positions the samples cover
  double first = 0, last = 0;  // their first and last position, m
};

// The crossing of `limit` by points sorted along the product, the element
// rising (true) or falling between the heats: the first point at or past the
// limit, scanning from the old end.
Crossing firstCrossing(const std::vector<AlongPoint>& points, double limit, bool rising);

// The crossings of one element's samples on one profile.
struct ElementCrossings {
  std::string element, where;
  Crossing oldLimit, newLimit;
  double oldLimitValue = 0, newLimitValue = 0;  // the limits, deck units
};

// A measured cut, or why there is none.
struct MeasuredCut {
  std::optional<double> position;  // m
  double from = 0, to = 0;         // the bracket the sample spacing leaves, m
  std::string element, where;      // the element and profile that decide it
  std::string why;                 // when not measured
};

struct MeasuredCuts {
  std::vector<ElementCrossings> crossings;  // every sampled element and profile
  MeasuredCut dold, dnew;
};

// The measured cuts of samples under criterion 1..5 and these elements.
MeasuredCuts measuredCuts(int criterion, const std::vector<ReportElement>& elements,
                          const std::vector<HistorySample>& samples);

// One transition of the report.
struct TransitionAccuracy {
  std::string job, caster, at;
  double atSeconds = 0;  // `at` as seconds since 1970 UTC
  bool holds = true;
  int criterion = 0;
  std::optional<double> predictedOld, predictedNew;
  MeasuredCuts measured;
  std::optional<double> errorOld, errorNew;  // predicted - measured, m
  // Whether the measured mixed product lay inside the predicted cuts; none
  // when a cut of either is missing.
  std::optional<bool> inside;
};

// The errors of one cut over the transitions that measured it.
struct ErrorSpread {
  int count = 0;
  double mean = 0, sd = 0;           // sd: with count - 1; 0 below two errors
  double median = 0, scaledMad = 0;  // robust pair: median, 1.4826 x median absolute deviation
};

// A running mean of one cut's errors over time.
struct DriftPoint {
  std::string job, at;
  double days = 0;           // since the first transition of the report
  double error = 0;          // this transition's error, m
  double mean = 0;           // mean of the last kDriftWindow errors up to this one
  double low = 0, high = 0;  // mean -/+ 2 standard errors (mean alone for one error)
};
inline constexpr int kDriftWindow = 10;

// Over the sampled transitions whose run's answer holds.
struct AccuracySummary {
  int transitions = 0;  // recorded runs the report covers
  int sampled = 0;      // of them, with samples
  ErrorSpread dold, dnew;
  int covered = 0, coverable = 0;  // inside the predicted cuts, of those with all four cuts
  std::vector<DriftPoint> driftOld, driftNew;
};

struct AccuracyReport {
  std::vector<TransitionAccuracy> transitions;  // with samples, ordered by time
  AccuracySummary summary;
};

// What the report covers: a caster (empty: all) and a start (empty: all).
struct ReportFilter {
  std::string caster;
  std::string since;  // as --since takes it (isoTimeProblem)
};

// `at` (YYYY-MM-DD[THH:MM[:SS]][Z|+HH:MM]) as seconds since 1970 UTC; a time
// without a zone is UTC. Nothing when it is no such time.
std::optional<double> isoSeconds(const std::string& at);

// The elements and criterion of a recorded run's JOB.json case object.
Result<std::vector<ReportElement>> reportElements(const std::string& caseJson,
                                                  const std::string& job, int* criterion);

ErrorSpread errorSpread(std::vector<double> errors);
std::vector<DriftPoint> drift(const std::vector<const TransitionAccuracy*>& byTime, bool oldCut);

// The report of these runs and samples, ordered by the time of each
// transition's ladle change.
Result<AccuracyReport> accuracyReport(const std::vector<HistoryReportRun>& runs,
                                      const std::vector<HistoryJobSample>& samples,
                                      const ReportFilter& filter);

// Why a transition's cuts stand out of the summary: its run does not hold,
// a cut the samples do not measure (and why); one line each.
std::vector<std::string> accuracyNotes(const TransitionAccuracy& t);

// "1 transition", "2 transitions".
std::string transitionCount(int n);

// The report as text and as the JSON document of --json.
std::string accuracyText(const AccuracyReport& report, const std::string& dbName);
std::string accuracyJson(const AccuracyReport& report);

}  // namespace korva
