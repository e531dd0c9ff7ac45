#include "report/page.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "plot/chart.h"
#include "plot/svg_text.h"
#include "report/page_shell.h"
#include "result/run_result.h"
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

std::string metres(double v) { return metresText(v); }

// The words of the .dst's note on a new cut before the old cut.
constexpr std::string_view kNewBeforeOldNote =
    "A new cut before the old cut (dnew < dold) means that no part of the product needs "
    "downgrading: the dividing line between the two grades can be anywhere between the new cut "
    "and the old cut.";

std::vector<double> minutes(const std::vector<double>& seconds) {
  std::vector<double> m;
  m.reserve(seconds.size());
  for (double s : seconds) m.push_back(s / 60.0);
  return m;
}

// The axis along the product a profile chart is drawn on: the distance from
// the transition point, or the reading of the strand's cast-length counter,
// which is the distance plus the counter's reading at the transition point
// (`offset`, the selected old cut's reading less the cut).
struct AlongAxis {
  double offset = 0;
  bool counter = false;
  double at(double x) const { return counter ? x + offset : x; }
  std::vector<double> at(const std::vector<double>& xs) const {
    std::vector<double> out;
    out.reserve(xs.size());
    for (double x : xs) out.push_back(at(x));
    return out;
  }
  std::string id(std::string base) const { return counter ? base + "-counter" : base; }
};

// Along the product, over the evaluated length exactly.
plot::Axis distanceAxis(const ReportData& d, const AlongAxis& along = {}) {
  plot::Axis a{
      along.counter ? "cast-length counter" : "distance from the transition point", "m", {}, {}};
  if (!d.distance.empty()) {
    a.min = along.at(std::min(d.distance.front(), d.distance.back()));
    a.max = along.at(std::max(d.distance.front(), d.distance.back()));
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

// The selected cuts on a profile chart, named by their place on its axis.
std::vector<plot::Marker> cutMarkers(const ReportData& d, const AlongAxis& along) {
  return {{along.at(d.dold), "old cut " + metres(along.at(d.dold)), kOldCutStyle},
          {along.at(d.dnew), "new cut " + metres(along.at(d.dnew)), kNewCutStyle}};
}

std::string transitionChart(const ReportData& d, const AlongAxis& along = {}) {
  plot::Chart c;
  const CriterionData* sel = d.selectedCriterion();
  c.title = "Transition along the product" +
            (sel ? " (criterion " + std::to_string(sel->number) + ", " + sel->label + ")" : "");
  c.x = distanceAxis(d, along);
  c.y = {"concentration, 0 old heat to 1 new heat", "", -0.05, 1.05};
  if (!d.distance.empty() && sel)
    c.xBands = zones(along.at(d.distance.front()), along.at(d.distance.back()), along.at(d.dold),
                     along.at(d.dnew));
  const std::vector<double> x = along.at(d.distance);
  c.series = {{"16-point average", x, d.avg16, kAvg16Style},
              {"surface/centreline average", x, d.avgcs, kAvgcsStyle},
              {"centreline", x, d.centreline, kCentreStyle},
              {"surface", x, d.surface, kSurfaceStyle}};
  c.levels = {{d.oldCutLevel, "old cut level " + level(d.oldCutLevel) + " (" + d.oldCritName + ")",
               kOldLevelStyle},
              {d.newCutLevel, "new cut level " + level(d.newCutLevel) + " (" + d.newCritName + ")",
               kNewLevelStyle}};
  if (sel) c.markers = cutMarkers(d, along);
  c.id = along.id("transition");
  c.width = 720;
  c.plotHeight = 260;
  return plot::renderSvg(c);
}

// Whether an element's own cut is drawn beside the case's: inside the
// evaluated length, and not on the case's own cut.
bool ownCutShown(const ReportData& d, double own) {
  if (d.distance.empty()) return false;
  const double first = std::min(d.distance.front(), d.distance.back());
  const double last = std::max(d.distance.front(), d.distance.back());
  constexpr double kSame = 0.005;  // within the 0.01 m the page shows
  return own > first + kSame && own < last - kSame && std::fabs(own - d.dold) > kSame &&
         std::fabs(own - d.dnew) > kSame;
}

std::string elementChart(const ReportData& d, std::size_t e, const AlongAxis& along = {}) {
  const ElementData& el = d.elements[e];
  plot::Chart c;
  c.title = el.name;
  c.x = distanceAxis(d, along);
  c.y = d.compositionUnit.empty() ? plot::Axis{el.name + " content, in the deck's unit", "", {}, {}}
                                  : plot::Axis{el.name + " content", d.compositionUnit, {}, {}};
  c.yBands = {{el.oldMin, el.oldMax, "old grade " + general(el.oldMin) + " to " + general(el.oldMax),
               kOldShade},
              {el.newMin, el.newMax, "new grade " + general(el.newMin) + " to " + general(el.newMax),
               kNewShade}};
  const std::vector<double> x = along.at(d.distance);
  c.series = {{"16-point average", x, el.avg16, kAvg16Style},
              {"centreline", x, el.centreline, kCentreStyle},
              {"surface", x, el.surface, kSurfaceStyle}};
  if (const CriterionData* sel = d.selectedCriterion(); sel && e < sel->elements.size()) {
    // The case's cuts are the ones acted on; the element's own cuts stand
    // beside them quietly, named as its own, where they differ from the
    // case's and lie inside the evaluated length (a cut on its end is no cut
    // of the element's at all).
    c.markers = cutMarkers(d, along);
    for (const double own : {sel->elements[e].dold, sel->elements[e].dnew}) {
      if (ownCutShown(d, own))
        c.markers.push_back({along.at(own), el.name + ": " + metres(along.at(own)), 0, true});
    }
  }
  c.id = along.id("element" + std::to_string(e + 1));
  c.markersInLegend = false;
  c.width = report::kSmallChartWidth;
  c.plotHeight = 140;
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
  c.markersInLegend = false;
  c.width = report::kSmallChartWidth;
  c.plotHeight = 120;
  return plot::renderSvg(c);
}

// The report's own parts on top of the pages' base style: the tables of the
// five criteria, two to a row on paper, with the case's row in bold.
constexpr std::string_view kReportStyle = R"(
tr.overall td { font-weight: bold; border-top: 2px solid #555; }
table.criteria { break-inside: avoid; page-break-inside: avoid; width: 100%; font-size: 12px; }
.criteria-grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(360px, 100%), 1fr)); gap: 0 20px; }
.selected-mark { font-weight: bold; color: #0072B2; }
.verdict { border: 4px double #111; background: #ececec; padding: 8px 14px; margin: 12px 0; }
.verdict h2 { border: 0; margin: 0 0 4px; color: #000; }
.verdict ul { margin: 0; padding-left: 22px; font-weight: bold; }
.verdict li.other { font-weight: normal; }
.other-criteria { color: #333; font-size: 12px; margin: 8px 0; }
.other-criteria h2 { font-size: 13px; border: 0; margin: 0 0 2px; color: #333; }
.other-criteria ul { margin: 0; padding-left: 22px; }
@media print {
  .criteria-grid { grid-template-columns: 1fr 1fr 1fr; gap: 0 10px; }
  table.criteria { font-size: 11px; }
  table.criteria th, table.criteria td { padding: 1px 4px; }
  .verdict { background: none; }
}
)";

// The switch of the profile charts' axis, on a page whose counter is known:
// two radio buttons ahead of the two views, the one checked showing its
// view; the page prints the view shown, without the switch.
constexpr std::string_view kAxisSwitchStyle = R"(
.axis-choice { position: absolute; opacity: 0; }
.axis-switch label { border: 1px solid #888; border-radius: 3px; padding: 1px 8px; cursor: pointer; }
#axis-distance:checked ~ .axis-switch label[for=axis-distance],
#axis-counter:checked ~ .axis-switch label[for=axis-counter] { background: #333; color: #fff; }
.axis-choice:focus-visible ~ .axis-switch { outline: 2px solid #0072B2; }
.by-counter, #axis-counter:checked ~ .by-distance { display: none; }
#axis-counter:checked ~ .by-counter { display: block; }
@media print { .axis-switch { display: none; } }
)";

// A list of plain texts as items.
std::string items(const std::vector<std::string>& texts, std::string_view itemClass = {}) {
  std::string s;
  for (const std::string& t : texts)
    s += (itemClass.empty() ? "<li>" : "<li class=\"" + std::string(itemClass) + "\">") +
         escapeXml(t) + "</li>\n";
  return s;
}

// Why the answer does not hold, above the warnings: the reasons of the
// answer, then the clipped cuts of the other criteria, which are reasons of
// those criteria only. When the answer holds, the others' clipped cuts are
// listed quietly.
std::string verdictSection(const ReportData& d) {
  std::vector<std::string> ofAnswer, ofOthers;
  for (const VerdictReasonData& r : d.reasons) {
    if (r.criterion == 0 || r.criterion == d.selected)
      ofAnswer.push_back(r.text);
    else
      ofOthers.push_back("criterion " + std::to_string(r.criterion) + " only: " + r.text);
  }
  if (!d.holds)
    return "<section class=\"verdict\" id=\"verdict\" data-part=\"verdict\">\n<h2>The answer does "
           "not hold</h2>\n<ul>\n" +
           items(ofAnswer) + items(ofOthers, "other") + "</ul>\n</section>\n";
  if (ofOthers.empty()) return {};
  return "<section class=\"other-criteria\" id=\"other-criteria\" data-part=\"verdict\">\n<h2>The "
         "answer holds; other "
         "criteria are clipped</h2>\n<ul>\n" +
         items(ofOthers) + "</ul>\n</section>\n";
}

std::string answerSection(const ReportData& d) {
  const CriterionData* sel = d.selectedCriterion();
  // The plant acts on cuts from the meniscus at ladle open; the model
  // measures them from the transition point, the heat boundary when there
  // is one (heatb above the meniscus), else the meniscus itself.
  const std::string transitionPoint = d.heatb != 0
                                          ? "from the transition point (heat boundary)"
                                          : "from the transition point (meniscus at ladle open)";
  // A heat outside its grade has no cut on its side: that product never
  // meets the grade. A cut at an end of the evaluated length is a bound: the
  // mixing runs on past it.
  const bool oldOutside = d.answerHasReason("old_heat_outside_grade");
  const bool newOutside = d.answerHasReason("new_heat_outside_grade");
  const bool clipped =
      d.answerHasReason("mixing_past_old_end") || d.answerHasReason("mixing_past_new_end");
  const std::string noCut = newOutside   ? "no cut: the new heat is outside its grade"
                            : oldOutside ? "no cut: the old heat is outside its grade"
                                         : "";
  auto amount = [&](const std::string& figure) {
    return !noCut.empty() ? noCut : clipped ? "at least " + figure : figure;
  };
  auto oldCut = [&](double at) {
    return oldOutside                                 ? "no cut: the old heat is outside its grade"
           : d.answerHasReason("mixing_past_old_end") ? "at most " + metres(at)
                                                      : metres(at);
  };
  auto newCut = [&](double at) {
    return newOutside                                 ? "no cut: the new heat is outside its grade"
           : d.answerHasReason("mixing_past_new_end") ? "at least " + metres(at)
                                                      : metres(at);
  };
  std::vector<std::string> box;
  box.push_back(answerItem("Old cut (end of old grade)", oldCut(d.dold + d.heatb),
                           "from the meniscus at ladle open"));
  box.push_back(answerItem("New cut (start of new grade)", newCut(d.dnew + d.heatb),
                           "from the meniscus at ladle open"));
  // The cuts as readings of the strand's cast-length counter, when the
  // result holds them: after the cuts from the meniscus, before the model's.
  if (d.doldCounter && d.dnewCounter) {
    box.push_back(answerItem("Cuts at the cast-length counter",
                             oldCut(*d.doldCounter) + " / " + newCut(*d.dnewCounter),
                             "the counter's reading at the meniscus at ladle open plus the cut "
                             "from there"));
  }
  box.push_back(answerItem(
      "Cuts " + transitionPoint, oldCut(d.dold) + " / " + newCut(d.dnew),
      d.heatb != 0 ? "the heat boundary is " + metres(d.heatb) + " above the meniscus at ladle open"
                   : "the transition point is the meniscus at ladle open"));
  std::string criterion = sel ? "criterion " + std::to_string(sel->number) + " (" + sel->label +
                                    "): " + sel->description
                              : "criterion " + std::to_string(d.selected) + " is none of the five";
  if (d.dnew < d.dold && noCut.empty()) criterion += ". " + std::string(kNewBeforeOldNote);
  box.push_back(answerItem("Intermixed length", amount(metres(d.total)), criterion));
  if (sel && sel->tonnesPerStrand && sel->tonnesCaster) {
    // No figure stands beside a downgrade that has none.
    std::string note =
        !noCut.empty() ? "" : amount(tonnesText(*sel->tonnesPerStrand)) + " per strand";
    if (d.strandWeight && noCut.empty())
      note += " (" + std::to_string(d.nstrand) + " strands x " + metres(sel->overall.dist) + " x " +
              fixed(*d.strandWeight, 2) + " t/m)";
    box.push_back(answerItem("Downgraded", amount(tonnesText(*sel->tonnesCaster)), note));
  }
  box.push_back(answerItem("Critical elements", d.oldCritName + " / " + d.newCritName,
                           d.oldCritName + " sets the old cut, " + d.newCritName + " the new cut"));
  // The cuts above come from a longer evaluated length than the deck's.
  if (const auto& domain = d.extendedDomain) {
    box.push_back(
        answerItem("Evaluated length", fixed(domain->length, 1) + " m",
                   extendedDomainText(domain->length, domain->leadLength) + " by --extend-domain"));
  }
  std::string s = answerBox(box);
  s += verdictSection(d);
  s += partStart(Part::Warnings);
  if (d.warnings.empty()) {
    s += "<p class=\"no-warnings\">The run gave no warning.</p>\n";
  } else {
    s += warningsBox("Warnings of the run (" + std::to_string(d.warnings.size()) + ")", d.warnings);
  }
  if (!d.notes.empty())
    s += notesList("Notes of the run (" + std::to_string(d.notes.size()) + ")", d.notes);
  return s + partEnd();
}

std::string criteriaTables(const ReportData& d) {
  const std::vector<Column> columns = {
      {"element", true}, {"dold (m)"}, {"dnew (m)"}, {"dist (m)"}, {"problem", true}};
  std::string s = "<div class=\"criteria-grid\">\n";
  for (const CriterionData& c : d.criteria) {
    s += "<table class=\"criteria\">\n<caption>Criterion " + std::to_string(c.number) + " (" +
         escapeXml(c.label) + "): " + escapeXml(c.description);
    if (c.number == d.selected) s += " <span class=\"selected-mark\">(selected)</span>";
    s += "</caption>\n" + headerRow(columns);
    for (std::size_t e = 0; e < c.elements.size() && e < d.elements.size(); ++e) {
      const Cuts& k = c.elements[e];
      s += "<tr><td class=\"name\">" + escapeXml(d.elements[e].name) + "</td><td>" +
           fixed(k.dold, 2) + "</td><td>" + fixed(k.dnew, 2) + "</td><td>" + fixed(k.dist, 2) +
           "</td><td class=\"name\">" + escapeXml(e < c.tags.size() ? c.tags[e] : "") +
           "</td></tr>\n";
    }
    s += "<tr class=\"overall\"><td class=\"name\">" + escapeXml(c.label) + "</td><td>" +
         fixed(c.overall.dold, 2) + "</td><td>" + fixed(c.overall.dnew, 2) + "</td><td>" +
         fixed(c.overall.dist, 2) + "</td><td class=\"name\">";
    if (c.tonnesCaster) s += tonnesText(*c.tonnesCaster);
    s += "</td></tr>\n</table>\n";
  }
  s += "</div>\n<p>s: the element causes the start of the intermixed product (old cut); e: its end "
       "(new "
       "cut); s&amp;e: both; none: no problem caused by this element. The last row of each table "
       "is the case as a whole, with the downgraded tonnes of the caster. " +
       escapeXml(kNewBeforeOldNote) + "</p>\n";
  return s;
}

std::string caseTable(const ReportData& d) {
  const std::string unit = d.compositionUnit.empty() ? "" : " (" + d.compositionUnit + ")";
  std::string s = "<table class=\"case\">\n";
  s += headerRow({{"element", true},
                  {"old heat" + unit},
                  {"old grade min"},
                  {"old grade max"},
                  {"new heat" + unit},
                  {"new grade min"},
                  {"new grade max"}});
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
  // With the counter known, the profile charts are drawn on either axis.
  const bool counter = d.doldCounter.has_value();
  s += pageHead("korva report " + d.jobId,
                std::string(kReportStyle) + std::string(notesStyle()) +
                    (counter ? std::string(kAxisSwitchStyle) : std::string()));
  s += "<header>\n<h1>Grade change " + escapeXml(d.jobId) + ": intermixed product</h1>\n";
  s += "<p class=\"deck-title\">" + escapeXml(d.title) + "</p>\n</header>\n";
  s += answerSection(d);

  s += partStart(Part::Pictures);
  const auto profiles = [&](const AlongAxis& along) {
    std::string p = "<h2>Transition along the product</h2>\n";
    p += figure(transitionChart(d, along),
                along.counter
                    ? "Dimensionless composition: 0 is the old heat, 1 the new heat. Along the "
                      "product in readings of the strand's cast-length counter: lower readings lie "
                      "towards the old grade (cast earlier), higher ones towards the new grade."
                    : "Dimensionless composition: 0 is the old heat, 1 the new heat. Negative "
                      "distances lie towards the old grade (cast earlier), positive ones towards "
                      "the new grade.");
    p += "<h2>Elements along the product</h2>\n<div class=\"plots\">\n";
    for (std::size_t e = 0; e < d.elements.size(); ++e) p += figure(elementChart(d, e, along));
    return p + "</div>\n";
  };
  if (counter) {
    s += "<input type=\"radio\" name=\"axis\" id=\"axis-distance\" class=\"axis-choice\" "
         "checked>\n<input type=\"radio\" name=\"axis\" id=\"axis-counter\" "
         "class=\"axis-choice\">\n<p class=\"axis-switch\">Along the product: <label "
         "for=\"axis-distance\">distance from the transition point</label> <label "
         "for=\"axis-counter\">cast-length counter</label></p>\n";
    s += "<div class=\"by-distance\">\n" + profiles({}) + "</div>\n";
    s += "<div class=\"by-counter\">\n" + profiles({*d.doldCounter - d.dold, true}) + "</div>\n";
  } else {
    s += profiles({});
  }
  s += partEnd();

  s += partStart(Part::Tables, "The five criteria") + criteriaTables(d) + partEnd();

  s += partStart(Part::Inputs, "Inputs in time") + "<div class=\"plots\">\n";
  s += figure(timeChart("Casting speed", d.castingSpeed, "casting speed", "m/min", "casting speed",
                        0));
  s += figure(timeChart("Tundish content", d.tundishContent, "tundish content", "t",
                        "tundish content", 3));
  if (d.tundishOutlet)
    s += figure(timeChart("Tundish outlet concentration", *d.tundishOutlet,
                          "concentration, 0 old to 1 new", "", "tundish outlet", 2));
  s += "</div>\n" + partEnd();

  s += caseSection(caseTable(d), d.model, d.runDate, d.programVersion);
  s += pageEnd("Drawn by korva " + d.programVersion + " from the result of job " + d.jobId + ".");
  return s;
}

}  // namespace korva::report
