/*
 * Turns a finished FitOutcome into the HTML text of the fit's page and works out the path that
 * page is saved under. renderFitPage appends to one string from top to bottom: heading, answer
 * box, row, notes, three charts, two tables and the case section. The charts come from rawChart
 * and curveChart, and the latter takes the model's line from modelCurves. The printed fractions go
 * through rowFractions and rowText, so they agree with the console report. Nothing here fits or
 * writes a file: runFitJob fills the outcome first, then hands the returned text to its result
 * set.
 */
#include "fit/fit_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "plot/chart.h"
#include "plot/svg_text.h"
#include "report/page_shell.h"
#include "textio/number_text.h"

namespace korva {

namespace {

using plot::escapeXml;

// Style numbers handed to the chart code. Two serve twice: kPeakStyle also draws the points kept
// out of the fit, and kFittedStyle also draws the baseline level. Both second uses are in
// rawChart, which has neither a fitted curve nor a peak marker to confuse them with.
constexpr int kMeasuredStyle = 1, kFittedStyle = 0, kFirstStyle = 4, kPeakStyle = 7, kMeanStyle = 6;

std::string fixed(double v, int decimals) { return fixedText(v, decimals); }

// The model's outlet at the optimum on the theta axis, with its E as the
// derivative of its F between rows.
struct ModelCurves {
  // theta and F have one entry per history row, thetaMid and E one fewer: E[i] belongs to the
  // interval from theta[i] to theta[i + 1]. Plot F against theta and E against thetaMid, or the
  // lengths do not match.
  std::vector<double> theta, F, thetaMid, E;
};

ModelCurves modelCurves(const FitOutcome& o) {
  ModelCurves m;
  const OutletHistory& h = o.fit.history;
  // Q / V turns seconds into theta. With 0.05 m3/s through 10 m3 the factor is 0.005 per second,
  // so 200 s lands at theta 1.
  const double scale = o.curve.flow / o.curve.volume;
  for (std::size_t i = 0; i < h.time.size(); ++i) {
    m.theta.push_back(h.time[i] * scale);
    m.F.push_back(h.conc[i]);
  }
  // Starts at the second row because each slope needs a predecessor; a history of one row or none
  // leaves E empty.
  for (std::size_t i = 1; i < m.theta.size(); ++i) {
    const double dt = m.theta[i] - m.theta[i - 1];
    m.thetaMid.push_back(0.5 * (m.theta[i] + m.theta[i - 1]));
    // F going from 0.40 at theta 0.9 to 0.46 at theta 1.0 gives E = 0.06 / 0.1 = 0.6, placed at
    // 0.95. Two rows at the same time give 0 instead of a division by zero.
    m.E.push_back(dt > 0 ? (m.F[i] - m.F[i - 1]) / dt : 0.0);
  }
  return m;
}

// The first appearance and the mean of the measured curve; the peak of the
// fitted one (a measured step's differences are noise, their largest no peak).
std::vector<plot::Marker> markers(const FitOutcome& o) {
  // Positions are in theta, so they fit the F and E charts but not rawChart, whose axis is in
  // seconds.
  return {{o.classic.firstAppearance, "first", kFirstStyle},
          {o.fit.modelPeak, "peak (fitted)", kPeakStyle},
          {o.classic.mean, "mean", kMeanStyle}};
}

// Draws the F chart or, with isF false, the E chart. The curve's theta must not be empty, since
// its last value sets the end of the axis.
std::string curveChart(const FitOutcome& o, bool isF) {
  const ModelCurves m = modelCurves(o);
  plot::Chart c;
  c.title = isF ? "F curve: the outlet's answer to a step" : "E curve: the outlet's answer to a pulse";
  // The axis stops at the last measured theta, whatever length the model's history has, so the
  // comparison covers the range that was measured.
  c.x = {"dimensionless time t Q / V", "", 0.0, o.curve.theta.back()};
  c.y = {isF ? "F" : "E", "", 0.0, {}};
  // The E of a step test is the fitted model's alone: the differences of a
  // measured step carry its noise many times over.
  if (isF || o.curve.kind == TestKind::Pulse)
    c.series.push_back({"measured", o.curve.theta, isF ? o.curve.F : o.curve.E, kMeasuredStyle});
  c.series.push_back(
      {"korva's model, fitted", isF ? m.theta : m.thetaMid, isF ? m.F : m.E, kFittedStyle});
  c.markers = markers(o);
  return plot::renderSvg(c);
}

// The curve as it was measured, against time in s: its points, the
// baseline and the points before the first appearance it was taken from,
// and the points kept out of the fit.
std::string rawChart(const FitOutcome& o) {
  const NormalisedCurve& c = o.curve;
  plot::Chart chart;
  chart.title = "The measured curve";
  chart.x = {"time from the start of the test", "s", 0.0, c.time.back()};
  // Both limits stay unset, unlike the zero start of the F and E axes: a logged signal can sit on
  // a baseline well away from zero.
  chart.y = {"outlet concentration", "", {}, {}};
  chart.series = {{"measured", c.time, c.conc, kMeasuredStyle}};
  // The extra series is added only when there are flagged points, so a curve without them gets no
  // empty series.
  if (!c.flagged.empty()) {
    plot::Series out{"kept out of the fit", {}, {}, kPeakStyle};
    for (const FlaggedPoint& x : c.flagged) {
      out.x.push_back(x.time);
      out.y.push_back(x.conc);
    }
    out.dots = true;
    out.open = true;
    chart.series.push_back(out);
  }
  chart.levels = {{c.baseline, "baseline " + significantText(c.baseline, 4), kFittedStyle}};
  // A band needs two different ends, so a baseline from a single point is not shaded.
  // baselinePoints is a count: with 5 points the band runs from time[0] to time[4].
  if (c.baselinePoints > 1) {
    chart.xBands = {{c.time.front(), c.time[c.baselinePoints - 1], "baseline points", 0}};
  }
  return plot::renderSvg(chart);
}

using report::figure;

// An item of the answer box, as every page draws it.
std::string item(const std::string& key, const std::string& value, const std::string& note = {}) {
  return report::answerItem(key, value, note);
}

// The index follows the order of stdErr: 0 is p, 1 is m1, 2 is m2, 3 is d and 4 is the sum m1 +
// m2. Without standard errors the text is empty and the item carries no note.
std::string plusMinus(const FittedFractions& f, int i) {
  return f.stdErr ? "+/- " + fixed((*f.stdErr)[i], 4) : std::string();
}

// The fit's own parts on top of the pages' base style: the line under the
// heading, a narrower answer grid for its five values, the fitted row as the
// deck writes it, and the notes box.
constexpr std::string_view kFitStyle = R"(
.subtitle { margin: 0 0 12px; color: #333; }
.answer { grid-template-columns: repeat(auto-fit, minmax(160px, 1fr)); }
.row { font-family: "DejaVu Sans Mono", monospace; font-size: 14px; background: #f4f4f4;
       padding: 6px 10px; white-space: pre; overflow-x: auto; }
.notes { border: 3px solid #D55E00; background: #fff3e8; padding: 8px 14px; margin: 12px 0; }
.notes ul { margin: 0; padding-left: 22px; }
@media print {
  .notes { background: none; }
}
)";

}  // namespace

std::filesystem::path fitPagePath(const std::filesystem::path& curve) {
  // stem() drops the last extension only, so "run3.a.csv" gives "run3.a-fit.html". runFitJob uses
  // this same function to lock the page and to refuse an -o that names it, so the naming rule has
  // to stay in this one place.
  return curve.parent_path() / (curve.stem().string() + "-fit.html");
}

std::string renderFitPage(const FitOutcome& o, const std::string& programVersion) {
  const NormalisedCurve& c = o.curve;
  const ClassicEstimates& e = o.classic;
  const FittedFractions& f = o.fit;
  // Multiplying a theta by tau gives seconds: with tau 600 s, theta 0.8 prints as 480.0 s in the
  // table of times.
  const double tau = c.nominalTime;
  std::string s;
  s += report::pageHead("korva fit " + o.curveName, kFitStyle);
  s += "<header>\n<h1>Tundish volume fractions from " + escapeXml(o.curveName) + "</h1>\n";
  s += "<p class=\"subtitle\">" + std::string(c.kind == TestKind::Step ? "Step" : "Pulse") +
       " test, " + std::to_string(c.pointsRead()) + " points; tundish " + fixed(c.volume, 3) +
       " m3, flow " + fixed(c.flow, 5) + " m3/s, nominal residence time " + fixed(tau, 1) + " s" +
       (o.deck ? " (from " + escapeXml(o.deck->deck.string()) + ")" : std::string()) +
       ".</p>\n</header>\n";

  // The fractions as the rounded row holds them, used for the box and the table alike. Printing
  // f.p or f.d directly could differ from the row in the last decimal.
  const RowFractions rf = rowFractions(f);
  s += report::answerBox(
      {item("plug p = p1 + p2", fixed(rf.p, 4), plusMinus(f, 0)),
       item("mixed m1", fixed(rf.m1, 4), plusMinus(f, 1)),
       item("mixed m2", fixed(rf.m2, 4), plusMinus(f, 2)),
       item("dead d = d1 + d2", fixed(rf.d, 4), plusMinus(f, 3)),
       item(std::string("RMS residual of ") + (c.kind == TestKind::Step ? "F" : "E"),
            significantText(f.rms, 3), "noise " + significantText(f.noise, 3))});
  s += "<p>Volume-fraction row (time, vf_m1 vf_m2 vf_p1 vf_p2 vf_d1 vf_d2):</p>\n";
  s += "<div class=\"row\" id=\"row\">" + escapeXml(rowText(f.row)) + "</div>\n";

  // Notes are collected first so that the whole section can be left out when there are none. They
  // are held as plain text and escaped once, where the list is written; escaping them here as well
  // would show the entities to the reader.
  std::vector<std::string> notes;
  for (const std::string& why : e.unphysical) notes.push_back("The classic estimates are unphysical: " + why + ".");
  if (f.poorlyDescribed) notes.push_back(poorlyDescribedText(o));
  for (const FlaggedPoint& x : c.flagged) {
    notes.push_back("Kept out of the fit: line " + std::to_string(x.line) + " (" +
                    significantText(x.time) + " s, " + significantText(x.conc) +
                    "), far outside its neighbours.");
  }
  if (f.mixedAtFloor)
    notes.push_back("The smaller mixed fraction sits at its lower bound " + fixed(f.mixedFloor, 4) +
                    ": the curve shows one mixed volume.");
  if (!notes.empty()) {
    s += report::partStart(report::Part::Warnings);
    s += "<section class=\"notes\"><ul>\n";
    for (const std::string& n : notes) s += "<li>" + escapeXml(n) + "</li>\n";
    s += "</ul></section>\n";
    s += report::partEnd();
  }

  s += report::partStart(report::Part::Pictures, "Measured and fitted curves");
  s += figure(rawChart(o),
              "The outlet concentration as logged. The baseline is the trimmed mean of the "
              "points before the first appearance (shaded); points far outside their "
              "neighbours are drawn open and kept out of the fit.");
  s += figure(curveChart(o, true),
              "F: the outlet concentration after a step of tracer at the inlet, 0 before it, 1 "
              "once it has washed through. The fitted curve is korva's compartment model at "
              "steady state with the row above.");
  s += figure(curveChart(o, false),
              std::string("E: the outlet's answer to a pulse, dF / dtheta") +
                  (c.kind == TestKind::Step
                       ? " of the fitted model alone (the differences of a measured step are its "
                         "noise; the fit is made on F)."
                       : " (the fit is made on E).") +
                  " Marked: first appearance and mean residence time of the measured curve, the "
                  "peak of the fitted one.");
  s += report::partEnd();

  s += report::partStart(report::Part::Tables, "Fitted and classic") + "<table>\n";
  s += report::headerRow({{"fraction", true}, {"fitted"}, {"std. error"}, {"classic"}});
  // Adds one table row; i picks the standard error in the order plusMinus uses, and a fit without
  // errors shows "-". name is escaped, but classic goes in as it stands, so it has to be ready for
  // HTML.
  auto row = [&](const std::string& name, double fit, int i, const std::string& classic) {
    s += "<tr><td class=\"name\">" + escapeXml(name) + "</td><td>" + fixed(fit, 4) + "</td><td>" +
         (f.stdErr ? fixed((*f.stdErr)[i], 4) : "-") + "</td><td>" + classic + "</td></tr>\n";
  };
  row("plug p", rf.p, 0, fixed(e.plug, 3));
  // The classic estimates know one mixed fraction, so its value stands beside m1, labelled as the
  // sum, and the m2 row leaves that cell empty.
  row("mixed m1", rf.m1, 1, fixed(e.mixed, 3) + " (m1 + m2)");
  row("mixed m2", rf.m2, 2, "");
  row("dead d", rf.d, 3, fixed(e.dead, 3));
  s += "</table>\n<table>\n";
  s += report::headerRow({{"", true}, {"s"}, {"theta"}});
  s += "<tr><td class=\"name\">mean residence time</td><td>" + fixed(e.mean * tau, 1) + "</td><td>" +
       fixed(e.mean, 3) + "</td></tr>\n";
  s += "<tr><td class=\"name\">mean up to theta 2</td><td>" + fixed(e.meanToTwo * tau, 1) +
       "</td><td>" + fixed(e.meanToTwo, 3) + "</td></tr>\n";
  s += "<tr><td class=\"name\">first appearance</td><td>" + fixed(e.firstAppearance * tau, 1) +
       "</td><td>" + fixed(e.firstAppearance, 3) + "</td></tr>\n";
  // The measured peak of a pulse only: a step's is the largest of its noise.
  if (c.kind == TestKind::Pulse)
    s += "<tr><td class=\"name\">peak of the measured curve</td><td>" + fixed(e.peak * tau, 1) +
         "</td><td>" + fixed(e.peak, 3) + "</td></tr>\n";
  s += "<tr><td class=\"name\">peak of the fitted curve</td><td>" + fixed(f.modelPeak * tau, 1) +
       "</td><td>" + fixed(f.modelPeak, 3) + "</td></tr>\n</table>\n";
  s += report::partEnd();
  // The optional is spelled out because a RunModel and std::nullopt have no common type for the
  // two arms of the conditional. Without a deck the parameters are built from an empty model and
  // the resolution.
  const std::optional<RunModel> deckModel =
      o.deck ? std::optional<RunModel>(o.deck->model) : std::nullopt;
  // The first argument is finished HTML, so the curve's name is escaped here.
  s += report::caseSection("<p>Fitted to " + escapeXml(o.curveName) + ".</p>\n",
                           report::modelParameters(deckModel, o.resolution), o.runDate,
                           programVersion);
  s += report::pageEnd("Drawn by korva " + programVersion + " from " + o.curveName + ".");
  return s;
}

}  // namespace korva
