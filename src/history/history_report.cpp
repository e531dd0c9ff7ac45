/*
 * Finds from plant samples where a transition really crossed the grades' limits and sets this
 * against the predicted cuts. accuracyReport leads: it groups the samples by job, takes elements
 * and criterion from each run's stored case, lets measuredCuts find the crossings and pick the
 * cuts, and records predicted minus measured as the error. The transitions are then sorted by
 * time, which drift depends on, and those whose answer holds are summarised by errorSpread.
 * accuracyText and accuracyJson only format the finished report.
 */
#include "history/history_report.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "history/history_job.h"
#include "textio/number_text.h"

namespace korva {

using nlohmann::json;

namespace {

// A value exactly at the limit counts as reached in both directions. The search for the bracket
// and the bisection inside it both use this test, so they agree on which side a sample lies.
bool reached(double value, double limit, bool rising) {
  return rising ? value >= limit : value <= limit;
}

// Which profiles decide the old and the new cut of a criterion.
struct CriterionProfiles {
  std::vector<std::string> oldCut, newCut;
};

// Criterion 3 is the one whose cuts read different profiles: the old cut the centreline alone, the
// new cut the surface too. As the new cut is the latest crossing, the slower of the two profiles
// decides it. A number without a case of its own is read on the centreline.
CriterionProfiles criterionProfiles(int criterion) {
  switch (criterion) {
    case 1:
      return {{"avg16"}, {"avg16"}};
    case 2:
      return {{"avgcs"}, {"avgcs"}};
    case 3:
      return {{"centreline"}, {"centreline", "surface"}};
    case 4:
      return {{"surface"}, {"surface"}};
    default:
      return {{"centreline"}, {"centreline"}};
  }
}

// Serves the message about missing samples: two names give "centreline or surface".
std::string profileList(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& n : names) all += (all.empty() ? "" : " or ") + n;
  return all;
}

bool among(const std::string& name, const std::vector<std::string>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The points of one element's samples on one profile, sorted along the
// product, samples at one position averaged.
std::vector<AlongPoint> alongProduct(const std::vector<HistorySample>& samples,
                                     const std::string& element, const std::string& where) {
  // The map keeps the positions in ascending order and each only once, which firstCrossing and the
  // divisions in Parabola need. Samples of 0.30 and 0.34 at 5 m become one point of 0.32. Only
  // positions that are equal to the last bit are merged.
  std::map<double, std::pair<double, int>> at;
  for (const HistorySample& s : samples) {
    if (s.element != element || s.where != where) continue;
    // A position seen for the first time starts with a sum and a count of zero.
    auto& [sum, count] = at[s.position];
    sum += s.value;
    ++count;
  }
  std::vector<AlongPoint> points;
  for (const auto& [position, sum] : at) {
    points.push_back({position, sum.first / sum.second});
  }
  return points;
}

// The measured cut from the crossings of the deciding profiles: the old cut
// the earliest crossing (the product leaves the old grade with its first
// element), the new cut the latest (it enters the new grade with its last).
MeasuredCut decidedCut(const std::vector<ElementCrossings>& all,
                       const std::vector<std::string>& profiles, bool oldCut) {
  MeasuredCut cut;
  // Tells the two reasons for a missing cut apart at the end: no samples on the deciding profiles,
  // or samples that show no usable crossing.
  bool sampled = false;
  for (const ElementCrossings& c : all) {
    if (!among(c.where, profiles)) continue;
    sampled = true;
    const Crossing& x = oldCut ? c.oldLimit : c.newLimit;
    const std::string whose = c.element + " on the " + c.where;
    // An old-limit crossing at the first sample puts the old cut before the
    // samples, a new-limit one never crossed puts the new cut past them:
    // either leaves the cut unmeasured whatever the other elements do.
    if (oldCut && x.kind == Crossing::AtFirstSample) {
      cut.why = whose + " is past the old grade's limit at the first sample (" +
                fixedText(x.first, 2) + " m): the old cut lies before the samples";
      // An element earlier in the list may already have set a position, so it is taken back. Its
      // bracket, element and profile may remain in the result, which is why readers must test the
      // position first.
      cut.position.reset();
      return cut;
    }
    if (!oldCut && x.kind == Crossing::NeverCrossed) {
      cut.why = whose + " never reaches the new grade's limit (samples to " + fixedText(x.last, 2) +
                " m): the new cut lies past the samples";
      cut.position.reset();
      return cut;
    }
    // What is passed over here does not decide the cut: for the old cut an element that never
    // leaves the old grade within the samples, for the new cut one that is in the new grade from
    // the first sample on.
    if (x.kind != Crossing::Crossed) continue;
    // With old-limit crossings at 4.2 and 3.1 m the old cut is 3.1 m; with new-limit crossings at
    // 9.0 and 11.5 m the new cut is 11.5 m. Of equal positions the first one found stays.
    if (!cut.position || (oldCut ? x.position < *cut.position : x.position > *cut.position)) {
      cut.position = x.position;
      cut.from = x.from;
      cut.to = x.to;
      cut.element = c.element;
      cut.where = c.where;
    }
  }
  // The reason is filled in only when there is no position.
  if (!sampled) {
    cut.why = "no samples on the " + profileList(profiles) + " profile the criterion reads";
  } else if (!cut.position) {
    cut.why = oldCut ? "the samples never leave the old grade"
                     : "the samples are in the new grade from the first one on";
  }
  return cut;
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long daysFromCivil(int y, int m, int d) {
  // January and February are counted to the year before, so that years start in March and a leap
  // day comes last. For 2000-03-01 the era is 5 and the day within it 0, which gives 5 * 146097 -
  // 719468 = 11017 days.
  y -= m <= 2;
  // Integer division rounds towards zero, so a negative year is shifted by 399 first to land in
  // the era below.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The text must have passed isoTimeProblem, since std::stoi throws where there is no number.
int digitsOf(const std::string& s, std::size_t from, std::size_t count) {
  return std::stoi(s.substr(from, count));
}

json cutJson(const std::optional<double>& d) { return d ? json(*d) : json(); }

// A cut that was not measured carries its reason in place of the bracket, element and profile, so
// a reader has to look at the position before the other keys.
json measuredJson(const MeasuredCut& c) {
  if (!c.position) return json{{"position", nullptr}, {"why", c.why}};
  return json{{"position", *c.position},
              {"bracket", json::array({c.from, c.to})},
              {"element", c.element},
              {"where", c.where}};
}

json spreadJson(const ErrorSpread& s) {
  return json{{"count", s.count},
              {"bias", s.mean},
              {"sd", s.sd},
              {"median", s.median},
              {"scaled_mad", s.scaledMad}};
}

json driftJson(const std::vector<DriftPoint>& points) {
  json all = json::array();
  for (const DriftPoint& p : points) {
    all.push_back(json{{"job", p.job},
                       {"at", p.at},
                       {"days", p.days},
                       {"error", p.error},
                       {"mean", p.mean},
                       {"low", p.low},
                       {"high", p.high}});
  }
  return all;
}

std::string metres(const std::optional<double>& d, int places = 2) {
  return d ? fixedText(*d, places) : std::string("-");
}

// Three samples along the product; the crossing lies between two that
// follow each other, the first not at the limit, the second at or past it.
struct Parabola {
  AlongPoint p0, p1, p2;
  // Lagrange's form, which passes exactly through the three points: at p1's position the first and
  // last terms vanish and p1's value remains. The positions must differ from each other, or a
  // divisor is zero; alongProduct sees to that.
  double at(double x) const {
    return p0.value * (x - p1.position) * (x - p2.position) /
               ((p0.position - p1.position) * (p0.position - p2.position)) +
           p1.value * (x - p0.position) * (x - p2.position) /
               ((p1.position - p0.position) * (p1.position - p2.position)) +
           p2.value * (x - p0.position) * (x - p1.position) /
               ((p2.position - p0.position) * (p2.position - p1.position));
  }
};

// Where the parabola through three samples reaches the limit between the two
// that bracket the crossing (the middle one and the one on its far side of
// the limit): by bisection, so that the crossing stays within the bracket the
// samples leave whatever the parabola does outside it.
double parabolaCrossing(const Parabola& p, double limit, bool rising) {
  // firstCrossing puts the bracketing pair either last or first among the three samples, and the
  // middle one tells which: not yet at the limit, the crossing follows it; at or past the limit,
  // the crossing comes before it.
  const bool lastPair = !reached(p.p1.value, limit, rising);
  double lo = lastPair ? p.p1.position : p.p0.position;
  double hi = lastPair ? p.p2.position : p.p1.position;
  // lo stays on the side that has not reached the limit and hi on the side that has. Sixty
  // halvings shrink the bracket by a factor of 2^60, finer than a double resolves, and the fixed
  // count makes sure the loop ends.
  for (int step = 0; step < 60; ++step) {
    const double mid = (lo + hi) / 2;
    (reached(p.at(mid), limit, rising) ? hi : lo) = mid;
  }
  return (lo + hi) / 2;
}

}  // namespace

// The points must be sorted by position with none repeated. The search stops at the first sample
// at or past the limit, so values that fall back behind it later have no effect.
Crossing firstCrossing(const std::vector<AlongPoint>& points, double limit, bool rising) {
  Crossing c;
  c.samples = static_cast<int>(points.size());
  // No samples, or none that reaches the limit, returns the crossing with the kind it was
  // constructed with.
  if (points.empty()) return c;
  c.first = points.front().position;
  c.last = points.back().position;
  std::size_t i = 0;
  while (i < points.size() && !reached(points[i].value, limit, rising)) ++i;
  if (i == points.size()) return c;
  // No sample stands before this one, so there is no bracket, and the crossing can only be said to
  // lie at or before it.
  if (i == 0) {
    c.kind = Crossing::AtFirstSample;
    return c;
  }
  const AlongPoint& a = points[i - 1];
  const AlongPoint& b = points[i];
  c.kind = Crossing::Crossed;
  c.from = a.position;
  c.to = b.position;
  // The profile curves between the samples (it levels off towards the new
  // grade), so the line through a and b alone meets the limit late there by
  // a good part of the spacing. The parabolas through a, b and the sample
  // on either side follow the curve; their two crossings, one too early and
  // one too late by about the same, are averaged. Two samples alone give
  // the line.
  std::vector<double> found;
  // This parabola needs a sample before a, the next one a sample after b. At either end of the
  // samples only one of them can be drawn, and its crossing is then used alone.
  if (i >= 2) found.push_back(parabolaCrossing({points[i - 2], a, b}, limit, rising));
  if (i + 1 < points.size())
    found.push_back(parabolaCrossing({a, b, points[i + 1]}, limit, rising));
  // Only the straight line is left. For a limit of 0.20 between 0.10 at 3 m and 0.30 at 5 m it
  // gives 3 + 0.10 * 2 / 0.20 = 4 m.
  if (found.empty()) {
    // a has not reached the limit and b has, so their values differ.
    c.position = a.position + (limit - a.value) * (b.position - a.position) / (b.value - a.value);
  } else {
    double sum = 0;
    for (double x : found) sum += x;
    // Each crossing lies between a and b, so their mean does too.
    c.position = sum / static_cast<double>(found.size());
  }
  return c;
}

MeasuredCuts measuredCuts(int criterion, const std::vector<ReportElement>& elements,
                          const std::vector<HistorySample>& samples) {
  MeasuredCuts m;
  for (const ReportElement& e : elements) {
    // An element with the same content in both heats has no direction to cross in and cannot
    // decide a cut.
    if (e.newHeat == e.oldHeat) continue;
    const bool rising = e.newHeat > e.oldHeat;
    // A rising element leaves the old grade over its maximum and enters the new one at its
    // minimum; a falling one does the reverse. Going from 0.10 to 0.40 with an old maximum of 0.12
    // and a new minimum of 0.35, the limits are 0.12 and 0.35.
    const double oldLimit = rising ? e.oldMax : e.oldMin;
    const double newLimit = rising ? e.newMin : e.newMax;
    // The crossings are worked out on all four profiles and kept in the result; which of them
    // count is left to decidedCut.
    for (const char* where : {"avg16", "avgcs", "centreline", "surface"}) {
      const std::vector<AlongPoint> points = alongProduct(samples, e.name, where);
      // A profile without samples gets no entry, so decidedCut can tell it from one whose samples
      // never cross.
      if (points.empty()) continue;
      m.crossings.push_back(ElementCrossings{e.name, where, firstCrossing(points, oldLimit, rising),
                                             firstCrossing(points, newLimit, rising), oldLimit,
                                             newLimit});
    }
  }
  const CriterionProfiles profiles = criterionProfiles(criterion);
  m.dold = decidedCut(m.crossings, profiles.oldCut, true);
  m.dnew = decidedCut(m.crossings, profiles.newCut, false);
  return m;
}

std::string transitionCount(int n) {
  return std::to_string(n) + (n == 1 ? " transition" : " transitions");
}

// The check comes first because the fixed offsets below rest on it. A date alone counts as
// midnight, and a time without a zone is taken as UTC, so all recorded times compare on one scale.
std::optional<double> isoSeconds(const std::string& at) {
  if (!isoTimeProblem(at).empty()) return std::nullopt;
  double seconds = static_cast<double>(
                       daysFromCivil(digitsOf(at, 0, 4), digitsOf(at, 5, 2), digitsOf(at, 8, 2))) *
                   86400.0;
  std::size_t i = 10;
  if (i < at.size() && (at[i] == 'T' || at[i] == ' ')) {
    seconds += digitsOf(at, i + 1, 2) * 3600.0 + digitsOf(at, i + 4, 2) * 60.0;
    i += 6;
    if (i < at.size() && at[i] == ':') {
      seconds += digitsOf(at, i + 1, 2);
      i += 3;
    }
    // After the optional seconds, anything left other than Z can only be the sign of an offset.
    if (i < at.size() && at[i] != 'Z') {
      const double offset = digitsOf(at, i + 1, 2) * 3600.0 + digitsOf(at, i + 4, 2) * 60.0;
      // A time with a positive offset is ahead of UTC, so the offset is taken off: 14:30+02:00
      // becomes 12:30.
      seconds -= at[i] == '+' ? offset : -offset;
    }
  }
  return seconds;
}

// Hands back the elements and writes the criterion through the pointer. The criterion may have
// been set even when an error is returned, so it counts only with an ok result.
Result<std::vector<ReportElement>> reportElements(const std::string& caseJson,
                                                  const std::string& job, int* criterion) {
  std::vector<ReportElement> all;
  try {
    const json c = json::parse(caseJson);
    *criterion = c.at("criterion_choice").get<int>();
    for (const json& e : c.at("elements")) {
      ReportElement r;
      r.name = e.at("name").get<std::string>();
      // alongProduct compares names exactly, so blanks at the end have to go. For a name of blanks
      // alone the search gives npos, which plus one wraps to 0, and the whole name is erased.
      r.name.erase(r.name.find_last_not_of(' ') + 1);
      r.oldHeat = e.at("old_heat").get<double>();
      r.oldMin = e.at("old_min").get<double>();
      r.oldMax = e.at("old_max").get<double>();
      r.newHeat = e.at("new_heat").get<double>();
      r.newMin = e.at("new_min").get<double>();
      r.newMax = e.at("new_max").get<double>();
      all.push_back(std::move(r));
    }
  } catch (const json::exception& e) {
    return Error::plain("the recorded result of " + job + " gives no case to measure against (" +
                        e.what() + ")");
  }
  return all;
}

// Works on its own copy, since the errors are later overwritten by their deviations. Errors of
// 0.1, 0.2 and 0.6 give a mean of 0.3, an SD of 0.26, a median of 0.2 and, from deviations of 0.1,
// 0 and 0.4, a scaled MAD of 0.15.
ErrorSpread errorSpread(std::vector<double> errors) {
  ErrorSpread s;
  s.count = static_cast<int>(errors.size());
  if (errors.empty()) return s;
  double sum = 0;
  for (double e : errors) sum += e;
  s.mean = sum / s.count;
  // The divisor is one less than the count, as usual for a sample, so a single error has no SD to
  // compute.
  if (s.count > 1) {
    double squares = 0;
    for (double e : errors) squares += (e - s.mean) * (e - s.mean);
    s.sd = std::sqrt(squares / (s.count - 1));
  }
  // Sorts a copy, so the order of the errors is kept. It needs at least one value, which the early
  // return above ensures.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  };
  s.median = median(errors);
  for (double& e : errors) e = std::abs(e - s.median);
  // The factor makes the median deviation comparable with the SD when the errors are normally
  // distributed, while a few outliers hardly move it.
  s.scaledMad = 1.4826 * median(errors);
  return s;
}

// byTime must be in ascending order: its first transition is day 0, even when it has no error for
// this cut.
std::vector<DriftPoint> drift(const std::vector<const TransitionAccuracy*>& byTime, bool oldCut) {
  std::vector<DriftPoint> points;
  std::vector<double> errors;
  const double start = byTime.empty() ? 0 : byTime.front()->atSeconds;
  for (const TransitionAccuracy* t : byTime) {
    const std::optional<double>& e = oldCut ? t->errorOld : t->errorNew;
    // A transition without this error gives no point and takes no place in the window, which
    // therefore counts errors and not transitions.
    if (!e) continue;
    errors.push_back(*e);
    const std::size_t from = errors.size() > kDriftWindow ? errors.size() - kDriftWindow : 0;
    const ErrorSpread window =
        errorSpread(std::vector<double>(errors.begin() + static_cast<long>(from), errors.end()));
    // Two standard errors of the window's mean: four errors with an SD of 0.2 give 2 * 0.2 / 2 =
    // 0.2 on either side. The count is at least one, as an error has just been added.
    const double band = 2 * window.sd / std::sqrt(static_cast<double>(window.count));
    points.push_back(DriftPoint{t->job, t->at, (t->atSeconds - start) / 86400.0, *e, window.mean,
                                window.mean - band, window.mean + band});
  }
  return points;
}

Result<AccuracyReport> accuracyReport(const std::vector<HistoryReportRun>& runs,
                                      const std::vector<HistoryJobSample>& samples,
                                      const ReportFilter& filter) {
  std::optional<double> since;
  if (!filter.since.empty()) {
    since = isoSeconds(filter.since);
    if (!since) return Error::plain("--since " + isoTimeProblem(filter.since));
  }
  std::unordered_map<std::string, std::vector<HistorySample>> byJob;
  // Grouping once spares a search through all samples for each run.
  for (const HistoryJobSample& s : samples) byJob[s.job].push_back(s.sample);
  AccuracyReport report;
  for (const HistoryReportRun& run : runs) {
    if (!filter.caster.empty() && run.caster != filter.caster) continue;
    const std::optional<double> at = isoSeconds(run.at);
    // A recorded time that cannot be read ends the whole report, because such a run could be
    // neither filtered nor put in order.
    if (!at)
      return Error::plain("the recorded time of " + run.job + ", '" + run.at + "', is no time");
    if (since && *at < *since) continue;
    // Counted before the samples are looked up, so this total includes runs without any, while
    // sampled counts only those that get a row.
    ++report.summary.transitions;
    const auto found = byJob.find(run.job);
    if (found == byJob.end()) continue;
    const std::vector<HistorySample>& own = found->second;
    TransitionAccuracy t;
    t.job = run.job;
    t.caster = run.caster;
    t.at = run.at;
    t.atSeconds = *at;
    t.holds = run.holds;
    t.predictedOld = run.dold;
    t.predictedNew = run.dnew;
    const Result<std::vector<ReportElement>> elements =
        reportElements(run.caseJson, run.job, &t.criterion);
    if (!elements.ok()) return elements.error();
    t.measured = measuredCuts(t.criterion, *elements, own);
    // Negative when the prediction comes before the measured cut: 3.0 predicted and 3.4 measured
    // give -0.4. Without either value the error stays empty.
    if (t.predictedOld && t.measured.dold.position) {
      t.errorOld = *t.predictedOld - *t.measured.dold.position;
    }
    if (t.predictedNew && t.measured.dnew.position) {
      t.errorNew = *t.predictedNew - *t.measured.dnew.position;
    }
    // The measured transition has to lie within the predicted cuts, ends included: 3.4 to 11.2 m
    // is inside a prediction of 3.0 to 12.0 m. With one error missing the question stays open and
    // does not count as no.
    if (t.errorOld && t.errorNew) {
      t.inside = *t.predictedOld <= *t.measured.dold.position &&
                 *t.measured.dnew.position <= *t.predictedNew;
    }
    report.transitions.push_back(std::move(t));
  }
  // Transitions at the same time keep the order in which the runs came in.
  std::stable_sort(report.transitions.begin(), report.transitions.end(),
                   [](const TransitionAccuracy& a, const TransitionAccuracy& b) {
                     return a.atSeconds < b.atSeconds;
                   });
  AccuracySummary& s = report.summary;
  s.sampled = static_cast<int>(report.transitions.size());
  std::vector<double> olds, news;
  std::vector<const TransitionAccuracy*> byTime;
  for (const TransitionAccuracy& t : report.transitions) {
    // A run whose answer does not hold has cuts that are bounds at best
    // (clipped by the evaluated length): listed, never summarised.
    if (!t.holds) continue;
    // The pointers go into report.transitions, so they may be taken only after the sort, and the
    // vector must not change until drift has used them.
    byTime.push_back(&t);
    if (t.errorOld) olds.push_back(*t.errorOld);
    if (t.errorNew) news.push_back(*t.errorNew);
    if (t.inside) {
      ++s.coverable;
      s.covered += *t.inside ? 1 : 0;
    }
  }
  s.dold = errorSpread(olds);
  s.dnew = errorSpread(news);
  s.driftOld = drift(byTime, true);
  s.driftNew = drift(byTime, false);
  return report;
}

// The note on the run comes first when there is one, and historyPage relies on that to split it
// off. One note follows for each unmeasured cut, the old cut before the new.
std::vector<std::string> accuracyNotes(const TransitionAccuracy& t) {
  std::vector<std::string> notes;
  if (!t.holds) notes.push_back(t.job + ": its run's answer does not hold; not in the summary");
  for (const MeasuredCut* c : {&t.measured.dold, &t.measured.dnew}) {
    if (!c->position) {
      notes.push_back(t.job + " " + (c == &t.measured.dold ? "dold" : "dnew") + ": " + c->why);
    }
  }
  return notes;
}

std::string accuracyText(const AccuracyReport& report, const std::string& dbName) {
  std::ostringstream out;
  const AccuracySummary& s = report.summary;
  out << "accuracy of " << dbName << ": " << transitionCount(s.transitions) << ", " << s.sampled
      << " with samples\n";
  if (!report.transitions.empty()) {
    out << "\njob   at                         predicted dold  dnew    measured dold  dnew    "
           "error dold  dnew\n";
  }
  std::vector<std::string> unmeasured;
  for (const TransitionAccuracy& t : report.transitions) {
    // The widths belong to the fixed heading above and have to be changed with it.
    out << padRight(t.job, 6) << padRight(t.at, 27) << padLeft(metres(t.predictedOld), 14)
        << padLeft(metres(t.predictedNew), 8) << padLeft(metres(t.measured.dold.position), 15)
        << padLeft(metres(t.measured.dnew.position), 8) << padLeft(metres(t.errorOld), 12)
        << padLeft(metres(t.errorNew), 8) << '\n';
    // The notes are collected while the rows are written and printed after them, so the table is
    // not broken up.
    for (const std::string& note : accuracyNotes(t)) unmeasured.push_back(note);
  }
  if (!unmeasured.empty()) out << "\nleft out:\n";
  for (const std::string& u : unmeasured) out << "  " << u << '\n';
  out << '\n';
  for (const auto& [name, e] : {std::pair{"dold", &s.dold}, std::pair{"dnew", &s.dnew}}) {
    out << "error of " << name << " (predicted - measured) over " << transitionCount(e->count)
        << ": ";
    // Without errors the figures would say nothing, so the line ends here and the loop goes on to
    // the other cut.
    if (e->count == 0) {
      out << "none measured\n";
      continue;
    }
    out << "bias " << fixedText(e->mean, 3) << " m, SD " << fixedText(e->sd, 3) << " m, median "
        << fixedText(e->median, 3) << " m, scaled MAD " << fixedText(e->scaledMad, 3) << " m\n";
  }
  out << "inside the predicted cuts: " << s.covered << " of " << transitionCount(s.coverable);
  // The percentage is dropped when there is nothing to count, which also avoids a division by
  // zero.
  if (s.coverable > 0) out << " (" << fixedText(100.0 * s.covered / s.coverable, 0) << " %)";
  out << '\n';
  return out.str();
}

// Absent values are written as null, so each transition has the same keys, and an open inside
// stays apart from false. measured holds the bare positions; measured_cuts adds the bracket and
// the deciding element, or why there is none.
std::string accuracyJson(const AccuracyReport& report) {
  json transitions = json::array();
  for (const TransitionAccuracy& t : report.transitions) {
    transitions.push_back(
        json{{"job", t.job},
             {"caster", t.caster},
             {"at", t.at},
             {"holds", t.holds},
             {"criterion", t.criterion},
             {"predicted", {{"dold", cutJson(t.predictedOld)}, {"dnew", cutJson(t.predictedNew)}}},
             {"measured",
              {{"dold", cutJson(t.measured.dold.position)},
               {"dnew", cutJson(t.measured.dnew.position)}}},
             {"measured_cuts",
              {{"dold", measuredJson(t.measured.dold)}, {"dnew", measuredJson(t.measured.dnew)}}},
             {"error", {{"dold", cutJson(t.errorOld)}, {"dnew", cutJson(t.errorNew)}}},
             {"inside", t.inside ? json(*t.inside) : json()}});
  }
  const AccuracySummary& s = report.summary;
  const json summary{
      {"transitions", s.transitions},
      {"sampled", s.sampled},
      {"error", {{"dold", spreadJson(s.dold)}, {"dnew", spreadJson(s.dnew)}}},
      {"coverage",
       {{"inside", s.covered},
        {"of", s.coverable},
        {"fraction",
         s.coverable > 0 ? json(static_cast<double>(s.covered) / s.coverable) : json()}}},
      {"drift", {{"dold", driftJson(s.driftOld)}, {"dnew", driftJson(s.driftNew)}}}};
  return json{{"transitions", transitions}, {"summary", summary}}.dump(2) + "\n";
}

}  // namespace korva
