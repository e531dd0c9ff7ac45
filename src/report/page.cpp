#include "report/page.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "plot/chart.h"
#include "plot/svg_text.h"
#include "textio/number_text.h"

namespace korva::report {

namespace {

using plot::escapeXml;

// Line styles of the palette, by what they show.
constexpr int kAvg16Style = 0, kAvgcsStyle = 3, kCentreStyle = 2, kSurfaceStyle = 1;
constexpr int kOldLevelStyle = 5, kNewLevelStyle = 6, kOldCutStyle = 4, kNewCutStyle = 7;
// Shades of the zones and bands.
constexpr int kOldShade = 0, kMixShade = 1, kNewShade = 2, kEitherShade = 3;

std::string fixed(double v, int decimals) { return fixedText(v, decimals); }

// A composition or a level with `digits` significant digits, without
// trailing zeros, in scientific form when very large or small.
std::string general(double v, int digits = 6) { return significantText(v, digits); }

std::string level(double v) { return general(v, 4); }

std::string metres(double v) { return fixed(v, 2) + " m"; }

std::vector<double> minutes(const std::vector<double>& seconds) {
  std::vector<double> m;
  m.reserve(seconds.size());
  for (double s : seconds) m.push_back(s / 60.0);
  return m;
}

// Distance along the product, over the evaluated length exactly.
plot::Axis distanceAxis(const ReportData& d) {
  plot::Axis a{"distance from the transition point", "m", {}, {}};
  if (!d.distance.empty()) {
    a.min = std::min(d.distance.front(), d.distance.back());
    a.max = std::max(d.distance.front(), d.distance.back());
  }
  return a;
}

// The zones of the product under one criterion's cuts, over the evaluated length.
std::vector<plot::Band> zones(double first, double last, double dold, double dnew) {
  if (dnew >= dold)
    return {{first, dold, "old grade", kOldShade},
            {dold, dnew, "intermixed", kMixShade},
            {dnew, last, "new grade", kNewShade}};
  // A new cut before the old one: nothing needs downgrading, and the two
  // grades may be divided anywhere between the cuts.
  return {{first, dnew, "old grade", kOldShade},
          {dnew, dold, "either grade", kEitherShade},
          {dold, last, "new grade", kNewShade}};
}

std::string transitionChart(const ReportData& d) {
  plot::Chart c;
  const CriterionData* sel = d.selectedCriterion();
  c.title = "Transition along the product" +
            (sel ? " (criterion " + std::to_string(sel->number) + ", " + sel->label + ")" : "");
  c.x = distanceAxis(d);
  c.y = {"concentration, 0 old heat to 1 new heat", "", -0.05, 1.05};
  if (!d.distance.empty() && sel)
    c.xBands = zones(d.distance.front(), d.distance.back(), d.dold, d.dnew);
  c.series = {{"16-point average", d.distance, d.avg16, kAvg16Style},
              {"surface/centreline average", d.distance, d.avgcs, kAvgcsStyle},
              {"centreline", d.distance, d.centreline, kCentreStyle},
              {"surface", d.distance, d.surface, kSurfaceStyle}};
  c.levels = {{d.oldCutLevel, "old cut level " + level(d.oldCutLevel) + " (" + d.oldCritName + ")",
               kOldLevelStyle},
              {d.newCutLevel, "new cut level " + level(d.newCutLevel) + " (" + d.newCritName + ")",
               kNewLevelStyle}};
  if (sel)
    c.markers = {{d.dold, "old cut " + metres(d.dold), kOldCutStyle},
                 {d.dnew, "new cut " + metres(d.dnew), kNewCutStyle}};
  c.width = 720;
  c.plotHeight = 300;
  return plot::renderSvg(c);
}

std::string elementChart(const ReportData& d, std::size_t e) {
  const ElementData& el = d.elements[e];
  plot::Chart c;
  c.title = el.name;
  c.x = distanceAxis(d);
  c.y = d.compositionUnit.empty() ? plot::Axis{el.name + " content, in the deck's unit", "", {}, {}}
                                  : plot::Axis{el.name + " content", d.compositionUnit, {}, {}};
  c.yBands = {{el.oldMin, el.oldMax, "old grade " + general(el.oldMin) + " to " + general(el.oldMax),
               kOldShade},
              {el.newMin, el.newMax, "new grade " + general(el.newMin) + " to " + general(el.newMax),
               kNewShade}};
  c.series = {{"16-point average", d.distance, el.avg16, kAvg16Style},
              {"centreline", d.distance, el.centreline, kCentreStyle},
              {"surface", d.distance, el.surface, kSurfaceStyle}};
  if (const CriterionData* sel = d.selectedCriterion(); sel && e < sel->elements.size()) {
    const Cuts& cuts = sel->elements[e];
    c.markers = {{cuts.dold, "old cut " + metres(cuts.dold), kOldCutStyle},
                 {cuts.dnew, "new cut " + metres(cuts.dnew), kNewCutStyle}};
  }
  c.width = 460;
  c.plotHeight = 170;
  return plot::renderSvg(c);
}

// A quantity against time; its axis starts at zero, so that a change reads
// at its true size.
std::string timeChart(const std::string& title, const Curve& curve, const std::string& quantity,
                      const std::string& unit, const std::string& label, int style) {
  plot::Chart c;
  c.title = title;
  c.x = {"time from ladle open", "min", {}, {}};
  c.y = {quantity, unit, 0.0, {}};
  c.series = {{label, minutes(curve.time), curve.value, style}};
  c.markers = {{0, "ladle open", 4}};
  c.width = 460;
  c.plotHeight = 160;
  return plot::renderSvg(c);
}

std::string figure(const std::string& svg, const std::string& caption = {}) {
  std::string s = "<figure>\n" + svg;
  if (!caption.empty()) s += "<figcaption>" + escapeXml(caption) + "</figcaption>\n";
  return s + "</figure>\n";
}

const char* kStyle = R"(
:root { color: #111; background: #fff; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 14px;
       line-height: 1.4; margin: 0 auto; max-width: 980px; padding: 16px 20px 40px; }
h1 { font-size: 22px; margin: 0 0 2px; }
h2 { font-size: 17px; margin: 26px 0 8px; border-bottom: 1px solid #999; padding-bottom: 2px; }
.deck-title { margin: 0 0 12px; color: #333; }
.answer { display: grid; grid-template-columns: repeat(auto-fit, minmax(200px, 1fr)); gap: 8px 18px;
          border: 2px solid #0072B2; padding: 10px 14px; margin: 10px 0; }
.answer .item .k { font-size: 12px; color: #333; }
.answer .item .v { font-size: 19px; font-weight: bold; }
.answer .item .n { font-size: 12px; color: #333; }
.warnings { border: 3px solid #D55E00; background: #fff3e8; padding: 8px 14px; margin: 12px 0; }
.warnings h2 { border: 0; margin: 0 0 4px; color: #8a3200; }
.warnings ol { margin: 0; padding-left: 22px; }
.warnings li { white-space: pre-wrap; font-family: "DejaVu Sans Mono", monospace; font-size: 12px;
               margin: 4px 0; }
.no-warnings { color: #333; }
figure { margin: 8px 0 14px; break-inside: avoid; page-break-inside: avoid; }
figure svg { display: block; width: 100%; height: auto; max-width: 100%; }
figcaption { font-size: 12px; color: #333; }
.plots { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(340px, 100%), 1fr)); gap: 4px 20px; }
table { border-collapse: collapse; font-size: 13px; margin: 6px 0 12px; }
th, td { border: 1px solid #bbb; padding: 2px 8px; text-align: right; }
th { background: #eee; }
td.name, th.name { text-align: left; }
tr.overall td { font-weight: bold; border-top: 2px solid #555; }
table.criteria { break-inside: avoid; page-break-inside: avoid; width: 100%; }
.criteria-grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(360px, 100%), 1fr)); gap: 0 20px; }
table.criteria { font-size: 12px; }
caption { text-align: left; font-weight: bold; padding: 4px 0; }
.selected-mark { font-weight: bold; color: #0072B2; }
footer { margin-top: 30px; font-size: 12px; color: #333; }
@media print {
  @page { size: A4; margin: 12mm; }
  body { max-width: none; padding: 0; font-size: 11pt; }
  .plots { grid-template-columns: 1fr 1fr; }
  .criteria-grid { grid-template-columns: 1fr 1fr; }
  h2 { break-after: avoid; page-break-after: avoid; }
  .warnings { background: none; }
}
)";

std::string answerItem(const std::string& key, const std::string& value,
                       const std::string& note = {}) {
  std::string s = "<div class=\"item\"><div class=\"k\">" + escapeXml(key) + "</div><div class=\"v\">" +
                  escapeXml(value) + "</div>";
  if (!note.empty()) s += "<div class=\"n\">" + escapeXml(note) + "</div>";
  return s + "</div>\n";
}

std::string answerSection(const ReportData& d) {
  const CriterionData* sel = d.selectedCriterion();
  // Positions are measured from the transition point: the heat boundary when
  // there is one, else the meniscus at ladle open.
  const std::string reference = d.heatb != 0
                                    ? "from the transition point (heat boundary)"
                                    : "from the transition point (meniscus at ladle open)";
  std::string s = "<section class=\"answer\" id=\"answer\">\n";
  s += answerItem("Intermixed length", metres(d.total),
                  sel ? "criterion " + std::to_string(sel->number) + " (" + sel->label + "): " +
                            sel->description
                      : "criterion " + std::to_string(d.selected) + " is none of the five");
  std::string oldNote = reference, newNote = reference;
  if (d.heatb != 0) {
    oldNote += "; " + metres(d.dold + d.heatb) + " from the meniscus at ladle open";
    newNote += "; " + metres(d.dnew + d.heatb) + " from the meniscus at ladle open";
  }
  s += answerItem("Old cut (end of old grade)", metres(d.dold), oldNote);
  s += answerItem("New cut (start of new grade)", metres(d.dnew), newNote);
  s += answerItem("Critical elements", d.oldCritName + " / " + d.newCritName,
                  d.oldCritName + " sets the old cut, " + d.newCritName + " the new cut");
  if (sel && sel->tonnesPerStrand && sel->tonnesCaster) {
    std::string note = fixed(*sel->tonnesPerStrand, 1) + " t per strand";
    if (d.strandWeight)
      note += " (" + std::to_string(d.nstrand) + " strands x " + metres(sel->overall.dist) + " x " +
              fixed(*d.strandWeight, 2) + " t/m)";
    s += answerItem("Downgraded", fixed(*sel->tonnesCaster, 1) + " t", note);
  }
  s += "</section>\n";
  if (d.warnings.empty()) {
    s += "<p class=\"no-warnings\">The run gave no warning.</p>\n";
  } else {
    s += "<section class=\"warnings\" id=\"warnings\">\n<h2>Warnings of the run (" +
         std::to_string(d.warnings.size()) + ")</h2>\n<ol>\n";
    for (const std::string& w : d.warnings) s += "<li>" + escapeXml(w) + "</li>\n";
    s += "</ol>\n</section>\n";
  }
  return s;
}

std::string criteriaTables(const ReportData& d) {
  std::string s = "<div class=\"criteria-grid\">\n";
  for (const CriterionData& c : d.criteria) {
    s += "<table class=\"criteria\">\n<caption>Criterion " + std::to_string(c.number) + " (" +
         escapeXml(c.label) + "): " + escapeXml(c.description);
    if (c.number == d.selected) s += " <span class=\"selected-mark\">(selected)</span>";
    s += "</caption>\n<tr><th class=\"name\">element</th><th>dold (m)</th><th>dnew (m)</th>"
         "<th>dist (m)</th><th class=\"name\">problem</th></tr>\n";
    for (std::size_t e = 0; e < c.elements.size() && e < d.elements.size(); ++e) {
      const Cuts& k = c.elements[e];
      s += "<tr><td class=\"name\">" + escapeXml(d.elements[e].name) + "</td><td>" +
           fixed(k.dold, 3) + "</td><td>" + fixed(k.dnew, 3) + "</td><td>" + fixed(k.dist, 3) +
           "</td><td class=\"name\">" + escapeXml(e < c.tags.size() ? c.tags[e] : "") +
           "</td></tr>\n";
    }
    s += "<tr class=\"overall\"><td class=\"name\">" + escapeXml(c.label) + "</td><td>" +
         fixed(c.overall.dold, 3) + "</td><td>" + fixed(c.overall.dnew, 3) + "</td><td>" +
         fixed(c.overall.dist, 3) + "</td><td class=\"name\">";
    if (c.tonnesCaster) s += fixed(*c.tonnesCaster, 1) + " t";
    s += "</td></tr>\n</table>\n";
  }
  s += "</div>\n<p>s: the element causes the start of the intermixed product (old cut); e: its end (new "
       "cut); s&amp;e: both; none: no problem caused by this element. The last row of each table "
       "is the case as a whole, with the downgraded tonnes of the caster.</p>\n";
  return s;
}

std::string caseTable(const ReportData& d) {
  const std::string unit = d.compositionUnit.empty() ? "" : " (" + escapeXml(d.compositionUnit) + ")";
  std::string s = "<table class=\"case\">\n<tr><th class=\"name\">element</th><th>old heat" + unit +
                  "</th><th>old grade min</th><th>old grade max</th><th>new heat" + unit +
                  "</th><th>new grade min</th><th>new grade max</th></tr>\n";
  for (const ElementData& e : d.elements)
    s += "<tr><td class=\"name\">" + escapeXml(e.name) + "</td><td>" + general(e.cOld) + "</td><td>" +
         general(e.oldMin) + "</td><td>" + general(e.oldMax) + "</td><td>" + general(e.cNew) +
         "</td><td>" + general(e.newMin) + "</td><td>" + general(e.newMax) + "</td></tr>\n";
  s += "</table>\n<p>" + std::to_string(d.nstrand) + " strand" + (d.nstrand == 1 ? "" : "s") +
       ", section " + fixed(d.sectionDim1, 3) + " m x " + fixed(d.sectionDim2, 3) + " m";
  if (d.strandWeight) s += ", " + fixed(*d.strandWeight, 3) + " t per metre of one strand";
  s += d.heatb != 0 ? ", heat boundary " + metres(d.heatb) + " above the meniscus at ladle open"
                    : ", distances from the meniscus at ladle open";
  s += ". Old cut level " + level(d.oldCutLevel) + " (" + escapeXml(d.oldCritName) +
       "), new cut level " + level(d.newCutLevel) + " (" + escapeXml(d.newCritName) + ").</p>\n";
  return s;
}

}  // namespace

std::string renderPage(const ReportData& d) {
  std::string s;
  s.reserve(200000);
  s += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  s += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
       "'unsafe-inline'\">\n";
  s += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  s += "<title>korva report " + escapeXml(d.jobId) + "</title>\n<style>" + kStyle + "</style>\n";
  s += "</head>\n<body>\n<header>\n<h1>Grade change " + escapeXml(d.jobId) + ": intermixed product</h1>\n";
  s += "<p class=\"deck-title\">" + escapeXml(d.title) + "</p>\n</header>\n";
  s += answerSection(d);

  s += "<h2>Transition along the product</h2>\n";
  s += figure(transitionChart(d),
              "Dimensionless composition: 0 is the old heat, 1 the new heat. Negative distances lie "
              "towards the old grade (cast earlier), positive ones towards the new grade.");

  s += "<h2>Elements along the product</h2>\n<div class=\"plots\">\n";
  for (std::size_t e = 0; e < d.elements.size(); ++e) s += figure(elementChart(d, e));
  s += "</div>\n";

  s += "<h2>Inputs in time</h2>\n<div class=\"plots\">\n";
  s += figure(timeChart("Casting speed", d.castingSpeed, "casting speed", "m/min", "casting speed",
                        0));
  s += figure(timeChart("Tundish content", d.tundishContent, "tundish content", "t",
                        "tundish content", 3));
  if (d.tundishOutlet)
    s += figure(timeChart("Tundish outlet concentration", *d.tundishOutlet,
                          "concentration, 0 old to 1 new", "", "tundish outlet", 2));
  s += "</div>\n";

  s += "<h2>The five criteria</h2>\n" + criteriaTables(d);
  s += "<h2>The case</h2>\n" + caseTable(d);
  s += "<footer>Drawn by korva " + escapeXml(d.programVersion) + " from the result of job " +
       escapeXml(d.jobId) + ".</footer>\n</body>\n</html>\n";
  return s;
}

std::string_view pageStyle() { return kStyle; }

}  // namespace korva::report
