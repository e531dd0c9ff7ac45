#include "fit/fit_page.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/chart.h"
#include "plot/svg_text.h"
#include "textio/number_text.h"

namespace korva {

namespace {

using plot::escapeXml;

constexpr int kMeasuredStyle = 1, kFittedStyle = 0, kFirstStyle = 4, kPeakStyle = 7, kMeanStyle = 6;

std::string fixed(double v, int decimals) { return fixedText(v, decimals); }

// The model's outlet at the optimum on the theta axis, with its E as the
// derivative of its F between rows.
struct ModelCurves {
  std::vector<double> theta, F, thetaMid, E;
};

ModelCurves modelCurves(const FitOutcome& o) {
  ModelCurves m;
  const OutletHistory& h = o.fit.history;
  const double scale = o.curve.flow / o.curve.volume;
  for (std::size_t i = 0; i < h.time.size(); ++i) {
    m.theta.push_back(h.time[i] * scale);
    m.F.push_back(h.conc[i]);
  }
  for (std::size_t i = 1; i < m.theta.size(); ++i) {
    const double dt = m.theta[i] - m.theta[i - 1];
    m.thetaMid.push_back(0.5 * (m.theta[i] + m.theta[i - 1]));
    m.E.push_back(dt > 0 ? (m.F[i] - m.F[i - 1]) / dt : 0.0);
  }
  return m;
}

std::vector<plot::Marker> markers(const ClassicEstimates& e) {
  return {{e.firstAppearance, "first", kFirstStyle},
          {e.peak, "peak", kPeakStyle},
          {e.mean, "mean", kMeanStyle}};
}

std::string curveChart(const FitOutcome& o, bool isF) {
  const ModelCurves m = modelCurves(o);
  plot::Chart c;
  c.title = isF ? "F curve: the outlet's answer to a step" : "E curve: the outlet's answer to a pulse";
  c.x = {"dimensionless time t Q / V", "", 0.0, o.curve.theta.back()};
  c.y = {isF ? "F" : "E", "", 0.0, {}};
  if (!isF && o.curve.kind == TestKind::Step) {
    // Differences of a measured step carry its noise many times over: the
    // plot keeps to the range of the fitted curve.
    double top = 0;
    for (double v : m.E) top = std::max(top, v);
    if (top > 0) c.y.max = 1.6 * top;
  }
  c.series = {{"measured", o.curve.theta, isF ? o.curve.F : o.curve.E, kMeasuredStyle},
              {"korva's model, fitted", isF ? m.theta : m.thetaMid, isF ? m.F : m.E, kFittedStyle}};
  // The differences of a measured step are points scattered by its noise,
  // not a curve: joined, they hide the fitted curve.
  c.series[0].dots = !isF && o.curve.kind == TestKind::Step;
  c.markers = markers(o.classic);
  return plot::renderSvg(c);
}

std::string figure(const std::string& svg, const std::string& caption) {
  return "<figure>\n" + svg + "<figcaption>" + escapeXml(caption) + "</figcaption>\n</figure>\n";
}

std::string item(const std::string& key, const std::string& value, const std::string& note = {}) {
  std::string s = "<div class=\"item\"><div class=\"k\">" + escapeXml(key) +
                  "</div><div class=\"v\">" + escapeXml(value) + "</div>";
  if (!note.empty()) s += "<div class=\"n\">" + escapeXml(note) + "</div>";
  return s + "</div>\n";
}

std::string plusMinus(const FittedFractions& f, int i) {
  return f.stdErr ? "+/- " + fixed((*f.stdErr)[i], 4) : std::string();
}

const char* kStyle = R"(
:root { color: #111; background: #fff; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 14px;
       line-height: 1.4; margin: 0 auto; max-width: 980px; padding: 16px 20px 40px; }
h1 { font-size: 22px; margin: 0 0 2px; }
h2 { font-size: 17px; margin: 26px 0 8px; border-bottom: 1px solid #999; padding-bottom: 2px; }
.subtitle { margin: 0 0 12px; color: #333; }
.answer { display: grid; grid-template-columns: repeat(auto-fit, minmax(160px, 1fr)); gap: 8px 18px;
          border: 2px solid #0072B2; padding: 10px 14px; margin: 10px 0; }
.answer .item .k { font-size: 12px; color: #333; }
.answer .item .v { font-size: 19px; font-weight: bold; }
.answer .item .n { font-size: 12px; color: #333; }
.row { font-family: "DejaVu Sans Mono", monospace; font-size: 14px; background: #f4f4f4;
       padding: 6px 10px; white-space: pre; overflow-x: auto; }
.notes { border: 3px solid #D55E00; background: #fff3e8; padding: 8px 14px; margin: 12px 0; }
.notes ul { margin: 0; padding-left: 22px; }
figure { margin: 8px 0 14px; break-inside: avoid; page-break-inside: avoid; }
figure svg { display: block; width: 100%; height: auto; max-width: 100%; }
figcaption { font-size: 12px; color: #333; }
table { border-collapse: collapse; font-size: 13px; margin: 6px 0 12px; }
th, td { border: 1px solid #bbb; padding: 2px 8px; text-align: right; }
th { background: #eee; }
td.name, th.name { text-align: left; }
footer { margin-top: 30px; font-size: 12px; color: #333; }
@media print {
  @page { size: A4; margin: 12mm; }
  body { max-width: none; padding: 0; font-size: 11pt; }
  h2 { break-after: avoid; page-break-after: avoid; }
  .notes { background: none; }
}
)";

}  // namespace

std::filesystem::path fitPagePath(const std::filesystem::path& curve) {
  return curve.parent_path() / (curve.stem().string() + "-fit.html");
}

std::string renderFitPage(const FitOutcome& o, const std::string& programVersion) {
  const NormalisedCurve& c = o.curve;
  const ClassicEstimates& e = o.classic;
  const FittedFractions& f = o.fit;
  const double tau = c.nominalTime;
  std::string s;
  s += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  s += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
       "'unsafe-inline'\">\n";
  s += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  s += "<title>korva fit " + escapeXml(o.curveName) + "</title>\n<style>" + kStyle + "</style>\n";
  s += "</head>\n<body>\n<header>\n<h1>Tundish volume fractions from " + escapeXml(o.curveName) +
       "</h1>\n";
  s += "<p class=\"subtitle\">" + std::string(c.kind == TestKind::Step ? "Step" : "Pulse") +
       " test, " + std::to_string(c.time.size()) + " points; tundish " + fixed(c.volume, 3) +
       " m3, flow " + fixed(c.flow, 5) + " m3/s, nominal residence time " + fixed(tau, 1) + " s" +
       (o.deck ? " (from " + escapeXml(o.deck->deck.string()) + ")" : std::string()) +
       ".</p>\n</header>\n";

  s += "<section class=\"answer\" id=\"answer\">\n";
  s += item("plug p = p1 + p2", fixed(f.p, 4), plusMinus(f, 0));
  s += item("mixed m1", fixed(f.m1, 4), plusMinus(f, 1));
  s += item("mixed m2", fixed(f.m2, 4), plusMinus(f, 2));
  s += item("dead d = d1 + d2", fixed(f.d, 4), plusMinus(f, 3));
  s += item("RMS residual of F", fixed(f.rms, 4));
  s += "</section>\n";
  s += "<p>Volume-fraction row (time, vf_m1 vf_m2 vf_p1 vf_p2 vf_d1 vf_d2):</p>\n";
  s += "<div class=\"row\" id=\"row\">" + escapeXml(rowText(f.row)) + "</div>\n";

  std::vector<std::string> notes;
  for (const std::string& why : e.unphysical) notes.push_back("The classic estimates are unphysical: " + why + ".");
  if (f.mixedAtFloor)
    notes.push_back("The smaller mixed fraction sits at its lower bound " + fixed(f.mixedFloor, 4) +
                    ": the curve shows one mixed volume.");
  if (!notes.empty()) {
    s += "<section class=\"notes\"><ul>\n";
    for (const std::string& n : notes) s += "<li>" + escapeXml(n) + "</li>\n";
    s += "</ul></section>\n";
  }

  s += "<h2>Measured and fitted curves</h2>\n";
  s += figure(curveChart(o, true),
              "F: the outlet concentration after a step of tracer at the inlet, 0 before it, 1 "
              "once it has washed through. The fitted curve is korva's compartment model at "
              "steady state with the row above.");
  s += figure(curveChart(o, false),
              std::string("E: the outlet's answer to a pulse, dF / dtheta") +
                  (c.kind == TestKind::Step
                       ? " (of the measured step, by differences; the fit is made on F)."
                       : ".") +
                  " Marked: first appearance, peak and mean residence time of the measured curve.");

  s += "<h2>Fitted and classic</h2>\n<table>\n";
  s += "<tr><th class=\"name\">fraction</th><th>fitted</th><th>std. error</th><th>classic</th></tr>\n";
  auto row = [&](const std::string& name, double fit, int i, const std::string& classic) {
    s += "<tr><td class=\"name\">" + escapeXml(name) + "</td><td>" + fixed(fit, 4) + "</td><td>" +
         (f.stdErr ? fixed((*f.stdErr)[i], 4) : "-") + "</td><td>" + classic + "</td></tr>\n";
  };
  row("plug p", f.p, 0, fixed(e.plug, 3));
  row("mixed m1", f.m1, 1, fixed(e.mixed, 3) + " (m1 + m2)");
  row("mixed m2", f.m2, 2, "");
  row("dead d", f.d, 3, fixed(e.dead, 3));
  s += "</table>\n<table>\n";
  s += "<tr><th class=\"name\"></th><th>s</th><th>theta</th></tr>\n";
  s += "<tr><td class=\"name\">mean residence time</td><td>" + fixed(e.mean * tau, 1) + "</td><td>" +
       fixed(e.mean, 3) + "</td></tr>\n";
  s += "<tr><td class=\"name\">mean up to theta 2</td><td>" + fixed(e.meanToTwo * tau, 1) +
       "</td><td>" + fixed(e.meanToTwo, 3) + "</td></tr>\n";
  s += "<tr><td class=\"name\">first appearance</td><td>" + fixed(e.firstAppearance * tau, 1) +
       "</td><td>" + fixed(e.firstAppearance, 3) + "</td></tr>\n";
  s += "<tr><td class=\"name\">peak</td><td>" + fixed(e.peak * tau, 1) + "</td><td>" +
       fixed(e.peak, 3) + "</td></tr>\n";
  s += "<tr><td class=\"name\">peak of the fitted curve</td><td>" + fixed(f.modelPeak * tau, 1) +
       "</td><td>" + fixed(f.modelPeak, 3) + "</td></tr>\n</table>\n";
  s += "<footer>Drawn by korva " + escapeXml(programVersion) + " from " + escapeXml(o.curveName) +
       ".</footer>\n</body>\n</html>\n";
  return s;
}

}  // namespace korva
