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
  c.id = "transition";
  c.width = 720;
  c.plotHeight = 260;
  return plot::renderSvg(c);
}

// The width of a chart drawn two to a row: its smallest text, 11 px, stays
// above 7 pt when A4 prints two of them side by side.
constexpr double kSmallChartWidth = 380;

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
    // The case's cuts are the ones acted on; the element's own cuts stand
    // beside them quietly, named as its own, where they differ from the
    // case's and lie inside the evaluated length (a cut on its end is no cut
    // of the element's at all).
    c.markers = {{d.dold, "old cut " + metres(d.dold), kOldCutStyle},
                 {d.dnew, "new cut " + metres(d.dnew), kNewCutStyle}};
    for (const double own : {sel->elements[e].dold, sel->elements[e].dnew}) {
      if (ownCutShown(d, own)) c.markers.push_back({own, el.name + ": " + metres(own), 0, true});
    }
  }
  c.id = "element" + std::to_string(e + 1);
  c.markersInLegend = false;
  c.width = kSmallChartWidth;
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
  c.width = kSmallChartWidth;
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
  s += pageHead("korva report " + d.jobId, std::string(kReportStyle) + std::string(notesStyle()));
  s += "<header>\n<h1>Grade change " + escapeXml(d.jobId) + ": intermixed product</h1>\n";
  s += "<p class=\"deck-title\">" + escapeXml(d.title) + "</p>\n</header>\n";
  s += answerSection(d);

  s += partStart(Part::Pictures);
  s += "<h2>Transition along the product</h2>\n";
  s +=
      figure(transitionChart(d),
             "Dimensionless composition: 0 is the old heat, 1 the new heat. Negative distances lie "
             "towards the old grade (cast earlier), positive ones towards the new grade.");
  s += "<h2>Elements along the product</h2>\n<div class=\"plots\">\n";
  for (std::size_t e = 0; e < d.elements.size(); ++e) s += figure(elementChart(d, e));
  s += "</div>\n" + partEnd();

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
