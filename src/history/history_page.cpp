/*
 * Lays out a finished accuracy report as one HTML page, returned as a string; the errors and cuts
 * are taken from the report as they are. historyPage appends the parts in the order they appear:
 * answer box, notes, the two drift charts, the table and the case. driftFigure turns one cut's
 * drift points into a chart, and the small helpers above it turn absent values into a dash. Names
 * and times that this code writes into the markup itself go through escapeXml.
 */
#include "history/history_page.h"

#include <limits>

#include "plot/chart.h"
#include "plot/svg_text.h"
#include "report/page_shell.h"
#include "result/run_date.h"
#include "textio/number_text.h"
#include "version/version.h"

namespace korva {

namespace {

// A dash keeps a cut that is not known apart from one at 0 m.
std::string metres(const std::optional<double>& d) {
  return d ? fixedText(*d, 2) : std::string("-");
}

// The position decides whether there is a bracket at all. A cut that decidedCut has given up may
// still carry the from and to of an element it looked at before, so these must not be read on
// their own.
std::string bracket(const MeasuredCut& c) {
  return c.position ? fixedText(c.from, 2) + " to " + fixedText(c.to, 2) : std::string("-");
}

// With no errors the mean has no meaning, and a dash keeps it from being read as a bias of zero.
std::string spreadText(const ErrorSpread& e) {
  return e.count == 0 ? std::string("-") : report::metresText(e.mean);
}

std::string spreadNote(const ErrorSpread& e) {
  if (e.count == 0) return "no transition measured this cut";
  return "SD " + report::metresText(e.sd) + ", median " + report::metresText(e.median) +
         ", scaled MAD " + report::metresText(e.scaledMad) + ", over " + transitionCount(e.count);
}

// The drift of one cut's errors: the errors as dots, their running mean and
// the band of two standard errors around it, by days since the first
// transition. The two cuts' drawings stand side by side (`.plots`), so that
// the drawings, the table and the case print on one A4 page.
std::string driftFigure(const std::vector<DriftPoint>& points, const std::string& cut) {
  plot::Chart c;
  c.width = report::kSmallChartWidth;
  c.plotHeight = 170;
  c.title = "Error of " + cut + " over time";
  c.x = {"days since the first transition", "d", {}, {}};
  c.y = {"predicted - measured " + cut, "m", {}, {}};
  plot::Series errors{"error of each transition", {}, {}, 0, 1, true, false};
  // The window's length is taken from kDriftWindow here and in the caption, so the wording follows
  // the constant that drift computes with.
  plot::Series mean{
      "running mean of the last " + std::to_string(kDriftWindow), {}, {}, 1, 2, false, false};
  // The band's two edges as one line broken between them, so that the
  // legend names it once.
  plot::Series band{"band: 2 standard errors", {}, {}, 2, 1, false, false};
  // Each drift point feeds the three series at the same day; only the band's lower edge is written
  // in this pass.
  for (const DriftPoint& p : points) {
    errors.x.push_back(p.days);
    errors.y.push_back(p.error);
    mean.x.push_back(p.days);
    mean.y.push_back(p.mean);
    band.x.push_back(p.days);
    band.y.push_back(p.low);
  }
  // Not-a-number is what breaks the line between the edges. It goes into x and y alike to keep
  // them equally long: two points give low, low, the break, high, high.
  band.x.push_back(std::numeric_limits<double>::quiet_NaN());
  band.y.push_back(std::numeric_limits<double>::quiet_NaN());
  for (const DriftPoint& p : points) {
    band.x.push_back(p.days);
    band.y.push_back(p.high);
  }
  // With no points the first two series are empty and the band holds only its break, yet the
  // figure is still drawn, so the two charts keep their places.
  c.series = {errors, mean, band};
  c.levels.push_back(plot::Level{0, "no error", 3});
  return report::figure(plot::renderSvg(c),
                        cut + ": each transition's error, the running mean of the last " +
                            std::to_string(kDriftWindow) + " and its band of 2 standard errors");
}

}  // namespace

std::string historyPage(const AccuracyReport& report, const std::string& dbName,
                        const ReportFilter& filter) {
  using plot::escapeXml;
  const AccuracySummary& s = report.summary;
  std::string p;
  p += report::pageHead(
      "korva history report " + dbName,
      "td.text, th.text { text-align: left; }\n" + std::string(report::notesStyle()));
  p += "<header>\n<h1>Accuracy of the history " + escapeXml(dbName) + "</h1>\n";
  p += "<p class=\"deck-title\">" + transitionCount(s.transitions) + ", " +
       std::to_string(s.sampled) + " with samples; errors are predicted - measured</p>\n";
  p += "</header>\n";

  // The share is computed in floating point, so 3 of 4 gives 75 %. With nothing to count a dash is
  // shown, which also avoids dividing by zero.
  p += report::answerBox(
      {report::answerItem("bias of dold", spreadText(s.dold), spreadNote(s.dold)),
       report::answerItem("bias of dnew", spreadText(s.dnew), spreadNote(s.dnew)),
       report::answerItem("inside the predicted cuts",
                          s.coverable == 0 ? std::string("-")
                                           : fixedText(100.0 * s.covered / s.coverable, 0) + " %",
                          std::to_string(s.covered) + " of " + transitionCount(s.coverable) +
                              " with both cuts measured")});

  // A transition's notes lead with its run's answer not holding, when it
  // does not; the cuts its samples leave unmeasured follow.
  std::vector<std::string> notHolding, notes;
  for (const TransitionAccuracy& t : report.transitions) {
    std::vector<std::string> own = accuracyNotes(t);
    // This relies on accuracyNotes putting the note on the run first whenever the answer does not
    // hold: the front note then goes to the box for such runs, and what remains concerns
    // unmeasured cuts. Reordering the notes there would put the wrong text in the box.
    if (!t.holds && !own.empty()) {
      notHolding.push_back(own.front());
      own.erase(own.begin());
    }
    notes.insert(notes.end(), own.begin(), own.end());
  }
  // A box with nothing in it is left out of the page, and so is the list below.
  if (!notHolding.empty()) {
    p += report::partStart(report::Part::Verdict) +
         report::warningsBox("What does not hold", notHolding) + report::partEnd();
  }
  if (!notes.empty()) {
    p += report::partStart(report::Part::Warnings) +
         report::notesList("Left out of the summary", notes) + report::partEnd();
  }

  p += report::partStart(report::Part::Pictures, "Drift") + "<div class=\"plots\">\n";
  // The drift points cover only the transitions whose answer holds, so a chart can show fewer dots
  // than the table has rows.
  p += driftFigure(s.driftOld, "dold");
  p += driftFigure(s.driftNew, "dnew");
  p += "</div>\n" + report::partEnd();

  p += report::partStart(report::Part::Tables, "Transitions") + "<table id=\"transitions\">\n" +
       report::headerRow({{"job", true},
                          {"at", true},
                          {"predicted dold (m)"},
                          {"predicted dnew (m)"},
                          {"measured dold (m)"},
                          {"bracket"},
                          {"measured dnew (m)"},
                          {"bracket"},
                          {"error dold (m)"},
                          {"error dnew (m)"},
                          {"inside", true}});
  // Every transition with samples gets a row, also one whose answer does not hold, although the
  // summary above leaves it out.
  for (const TransitionAccuracy& t : report.transitions) {
    // The last column has three states: yes, no, and a dash when one of the two errors is missing
    // and the question cannot be decided.
    p += "<tr><td class=\"text\">" + escapeXml(t.job) + "</td><td class=\"text\">" +
         escapeXml(t.at) + "</td><td>" + metres(t.predictedOld) + "</td><td>" +
         metres(t.predictedNew) + "</td><td>" + metres(t.measured.dold.position) + "</td><td>" +
         bracket(t.measured.dold) + "</td><td>" + metres(t.measured.dnew.position) + "</td><td>" +
         bracket(t.measured.dnew) + "</td><td>" + metres(t.errorOld) + "</td><td>" +
         metres(t.errorNew) + "</td><td class=\"text\">" +
         (t.inside ? (*t.inside ? "yes" : "no") : "-") + "</td></tr>\n";
  }
  p += "</table>\n" + report::partEnd();

  // This sentence is built as plain text and escaped once, as a whole, when it is put into its
  // paragraph. Escaping the names while joining them would escape them twice.
  std::string covers = "The history " + dbName + ": " + transitionCount(s.transitions);
  // The filters are spelled out only when they are set, so a page without them speaks for the
  // whole history.
  if (!filter.caster.empty()) covers += " of the caster " + filter.caster;
  if (!filter.since.empty()) covers += " with the ladle change at or after " + filter.since;
  covers += ", " + std::to_string(s.sampled) +
            " with samples. A crossing of a grade's limit is read on the samples' curve "
            "between the two samples around it; the running mean is that of the last " +
            std::to_string(kDriftWindow) + " errors.";
  p += report::caseSection("<p>" + escapeXml(covers) + "</p>\n", {}, currentRunDate(),
                           programVersion());
  p += report::pageEnd("Drawn by " + versionLine() + " from the history " + dbName + ".");
  return p;
}

}  // namespace korva
