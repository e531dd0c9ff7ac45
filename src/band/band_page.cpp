/*
 * Turns a band's JSON document into one HTML string. bandPage runs from top to bottom and appends
 * each part in page order, while the helpers above it return finished fragments: answer items,
 * figures and table cells. A figure is described as a plot::Chart, rendered to SVG and wrapped
 * with its caption. The numbers come from the document; the separate list of cuts feeds the two
 * distribution curves. The document is const, so a key read with [] has to exist; the margin and
 * the run date are the two that may be absent.
 */
#include "band/band_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "plot/chart.h"
#include "plot/svg_text.h"
#include "report/page_shell.h"
#include "textio/number_text.h"
#include "version/version.h"

namespace korva {

namespace {

using Json = nlohmann::ordered_json;
using plot::escapeXml;

// The drawings of the elements and of the cuts stand two to a row (`.plots`),
// so that the page prints on few A4 pages; their markers are labelled on the
// plot and left out of the legend.

std::vector<double> numbers(const Json& a) {
  // Every entry has to be a number: get throws on a null or a text, so a gap in the JSON array
  // does not pass as 0.
  std::vector<double> v;
  for (const Json& x : a) v.push_back(x.get<double>());
  return v;
}

// Takes the JSON value itself, so that callers can pass a field without converting it; a null
// field throws here.
std::string metres(const Json& v) { return report::metresText(v.get<double>()); }

std::string tonnes(const Json& v) { return report::tonnesText(v.get<double>()); }

// Gives the answers in the order the box shows them: the cuts at risk first, then the deck as
// written, then the margin if there is one. Each item is a label, a main value and a qualifying
// text.
std::vector<std::string> answerItems(const Json& doc) {
  const Json& r = doc["risk"];
  const Json& d = doc["deterministic"];
  // The leading space belongs to the suffix, because it is appended straight to the labels below.
  const std::string at = " at risk " + significantText(r["alpha"].get<double>());
  std::vector<std::string> items = {
      report::answerItem("old cut" + at, metres(r["dold"]),
                         "+/- " + metres(r["dold_error"]) + " sampling error"),
      report::answerItem("new cut" + at, metres(r["dnew"]),
                         "+/- " + metres(r["dnew_error"]) + " sampling error"),
      report::answerItem("intermixed" + at, metres(r["total"]), tonnes(r["tonnes"])),
      report::answerItem("deck as written", metres(d["total"]),
                         tonnes(d["tonnes"]) + ", cuts " + metres(d["dold"]) + " and " +
                             metres(d["dnew"]) +
                             (d["holds"].get<bool>() ? "" : " (does not hold)"))};
  // The margin is optional, so its presence is tested before the key is read; without it the box
  // has four items.
  if (doc.contains("margin")) {
    const Json& m = doc["margin"];
    items.push_back(report::answerItem(
        "margin " + significantText(m["m"].get<double>()) + " m", metres(m["total"]),
        tonnes(m["tonnes"]) + ", risk " + significantText(m["risk_old"].get<double>()) + " old, " +
            significantText(m["risk_new"].get<double>()) + " new"));
  }
  return items;
}

// One element's deciding profiles: the deck's, the 5 and 95 % points
// around it, the grades' ranges and the cuts at risk and as written.
std::string profileFigure(const Json& doc, const Json& element) {
  const Json& r = doc["risk"];
  const Json& d = doc["deterministic"];
  // All profiles of all elements share this one array of positions, so each profile's deck, p5 and
  // p95 arrays must have its length.
  const std::vector<double> x = numbers(doc["profiles"]["positions"]);
  const std::string name = element["name"].get<std::string>();
  plot::Chart c;
  c.title = name + ": deciding profile" + (element["profiles"].size() > 1 ? "s" : "") +
            ", 5 to 95 % band";
  c.width = report::kSmallChartWidth;
  c.plotHeight = 170;
  c.markersInLegend = false;
  c.x = {"distance from the transition point", "m", {}, {}};
  c.y = {name, "deck unit", {}, {}};
  c.yBands.push_back(plot::Band{element["old_min"].get<double>(), element["old_max"].get<double>(),
                                "old grade", 0});
  c.yBands.push_back(plot::Band{element["new_min"].get<double>(), element["new_max"].get<double>(),
                                "new grade", 2});
  // Each profile takes two neighbouring style numbers, one for the deck's line and one for its
  // points: 0 and 1 for the first profile, 2 and 3 for the second.
  int style = 0;
  for (const Json& p : element["profiles"]) {
    const std::string which = p["profile"].get<std::string>();
    c.series.push_back(
        plot::Series{which + ", deck as written", x, numbers(p["deck"]), style, 1.5});
    // The 5 and 95 % points as one series of two lines, so that the legend
    // names their one look once.
    plot::Series points{which + ", 5 and 95 % points", x, numbers(p["p5"]), style + 1, 0.7};
    const std::vector<double> p95 = numbers(p["p95"]);
    // The NaN pair parts the two lines. Without it the curve would run from the last 5 % point
    // back to the first 95 % point. With 100 positions the series holds 100 + 1 + 100 points, and
    // x and y must grow by the same amounts.
    points.x.push_back(std::numeric_limits<double>::quiet_NaN());
    points.y.push_back(std::numeric_limits<double>::quiet_NaN());
    points.x.insert(points.x.end(), x.begin(), x.end());
    points.y.insert(points.y.end(), p95.begin(), p95.end());
    c.series.push_back(std::move(points));
    style += 2;
  }
  // The markers stand at distances along the product, so they share the x axis with the profiles
  // and are the same on every element's figure.
  c.markers.push_back(plot::Marker{r["dold"].get<double>(), "old cut at risk", 4});
  c.markers.push_back(plot::Marker{r["dnew"].get<double>(), "new cut at risk", 4});
  c.markers.push_back(plot::Marker{d["dold"].get<double>(), "deck old cut", 7});
  c.markers.push_back(plot::Marker{d["dnew"].get<double>(), "deck new cut", 7});
  return report::figure(plot::renderSvg(c),
                        name +
                            " along the product: the deck's deciding profile, the 5 and 95 % "
                            "points over the samples at each position, the cuts at risk");
}

// The empirical distribution of one cut over the samples that hold, with
// its 5, 50 and 95 % points, the cut at risk and the deck's own.
std::string cutFigure(const Json& doc, const char* key, const char* words,
                      std::vector<double> cuts) {
  // The curve below needs ascending cuts. The vector came by value, so sorting it leaves the
  // caller's order alone.
  std::sort(cuts.begin(), cuts.end());
  plot::Chart c;
  c.title = std::string("Distribution of the ") + words;
  c.width = report::kSmallChartWidth;
  c.plotHeight = 150;
  c.markersInLegend = false;
  c.x = {words, "m", {}, {}};
  // The share axis is fixed at 0 to 1, so the old and the new cut's drawings can be compared by
  // eye.
  c.y = {"share of the samples at or before", "", 0.0, 1.0};
  plot::Series edf{"samples that hold", {}, {}, 0, 1};
  // The cut at index i gets the share (i + 1) / n: four cuts stand at 0.25, 0.5, 0.75 and 1. Equal
  // cuts give points one above the other. With no cuts the loop does not run, so nothing is
  // divided by 0 and the curve stays empty.
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    edf.x.push_back(cuts[i]);
    edf.y.push_back(static_cast<double>(i + 1) / static_cast<double>(cuts.size()));
  }
  c.series.push_back(edf);
  // One key serves three objects, but their shapes differ: under selected it leads to an object of
  // points, under risk and deterministic to a plain number.
  const Json& s = doc["selected"][key];
  c.markers.push_back(plot::Marker{s["p5"].get<double>(), "5 %", 1});
  c.markers.push_back(plot::Marker{s["p50"].get<double>(), "50 %", 2});
  c.markers.push_back(plot::Marker{s["p95"].get<double>(), "95 %", 1});
  c.markers.push_back(plot::Marker{doc["risk"][key].get<double>(), "at risk", 4});
  c.markers.push_back(plot::Marker{doc["deterministic"][key].get<double>(), "deck", 7});
  return report::figure(plot::renderSvg(c), std::string("The ") + words +
                                                " of every sample that holds, in order, with "
                                                "its 5, 50 and 95 % points and the cut at risk");
}

// The drivers as bars: each input's rank correlation with the old cut and
// with the new cut, each with its sampling error either side.
std::string driversFigure(const Json& drivers) {
  // A NaN point ends a stroke, so that many separate bars can share one series and one legend
  // entry.
  const double gap = std::numeric_limits<double>::quiet_NaN();
  plot::Chart c;
  c.title = "Rank correlation of each input with the cuts";
  c.plotHeight = 180;
  // Half a unit is left free at both ends. Three inputs give an axis from 0.5 to 3.5, on which the
  // outermost bars, at 0.85 and 3.15, are still inside.
  c.x = {"input (numbered as in the table below)", "", 0.5,
         static_cast<double>(drivers.size()) + 0.5};
  c.y = {"rank correlation", "", -1.0, 1.0};
  plot::Series bars[2] = {{"old cut", {}, {}, 0, 5}, {"new cut", {}, {}, 1, 5}};
  plot::Series errors{"sampling error", {}, {}, 4, 1};
  for (std::size_t i = 0; i < drivers.size(); ++i) {
    for (int k = 0; k < 2; ++k) {
      const char* key = k == 0 ? "dold" : "dnew";
      // The two bars of an input stand either side of its number: for the second input the old
      // cut's is at 1.85 and the new cut's at 2.15.
      const double at = static_cast<double>(i + 1) + (k == 0 ? -0.15 : 0.15);
      const double r = drivers[i][key].get<double>();
      const double e = drivers[i][std::string(key) + "_error"].get<double>();
      // A bar is the upright stroke from 0 to the correlation, downwards when it is negative; the
      // gap keeps it from being joined to the next input's bar.
      bars[k].x.insert(bars[k].x.end(), {at, at, gap});
      bars[k].y.insert(bars[k].y.end(), {0, r, gap});
      // The error stroke has the same x as its bar and spans r - e to r + e, so 0.8 with an error
      // of 0.1 runs from 0.7 to 0.9. Both cuts add to this one series.
      errors.x.insert(errors.x.end(), {at, at, gap});
      errors.y.insert(errors.y.end(), {r - e, r + e, gap});
    }
  }
  c.series = {bars[0], bars[1], errors};
  return report::figure(plot::renderSvg(c),
                        "How much each input drives the cuts: its rank correlation with the old "
                        "and the new cut over the samples that hold, with its sampling error");
}

// Escapes its text, so pass plain text: markup would show as characters, and text already escaped
// would be escaped twice.
std::string cell(const std::string& text) { return "<td>" + escapeXml(text) + "</td>"; }

// A null limit means that the input has no bound on that side, so it is shown as a word and get is
// not reached, which would throw.
std::string valueOrOpen(const Json& v) {
  return v.is_null() ? "open" : significantText(v.get<double>());
}

}  // namespace

// The fragments are joined in reading order and each part is closed before the next one starts, so
// a part must be moved together with its start and end. The cuts are expected to be those of the
// samples that hold, since the captions say so. The model parameters go to the closing case
// section alone.
std::string bandPage(const Json& doc, const std::vector<SampleCuts>& cuts,
                     const report::ModelParameters& model) {
  const std::string job = doc["job"].get<std::string>();
  const std::string samples = std::to_string(doc["samples"].get<std::int64_t>());
  // Kept unescaped, because it is used twice and escaped at each place. The seed is read as an
  // unsigned 64-bit number, so the largest seeds do not turn negative.
  const std::string design = samples + " samples (Latin hypercube, seed " +
                             std::to_string(doc["seed"].get<std::uint64_t>()) + "), criterion " +
                             doc["selected"]["criterion"].get<std::string>();
  std::string s = report::pageHead("korva band " + job, "td.name { text-align: left; }\n");
  s += "<header>\n<h1>Band of " + escapeXml(job) + "</h1>\n";
  s += "<p class=\"deck-title\">" + escapeXml(design) + "</p>\n</header>\n";
  s += report::answerBox(answerItems(doc));
  s += report::partStart(report::Part::Verdict);
  // The count is the document's own, not the difference between the samples and the size of cuts.
  s += "<p id=\"not-holding\">Samples whose answer does not hold: " +
       std::to_string(doc["not_holding"].get<std::int64_t>()) + " of " + samples +
       ", left out of every statistic and drawing.</p>\n";
  s += report::partEnd();

  s += report::partStart(report::Part::Pictures);
  s += "<section id=\"profiles\">\n<h2>Deciding profiles along the product</h2>\n";
  s += "<div class=\"plots\">\n";
  for (const Json& e : doc["profiles"]["elements"]) s += profileFigure(doc, e);
  s += "</div>\n</section>\n";

  // The pairs are split into two lists because each cut is sorted on its own; which old cut
  // belonged to which new cut does not matter to the curves.
  std::vector<double> dold, dnew;
  for (const SampleCuts& c : cuts) {
    dold.push_back(c.dold);
    dnew.push_back(c.dnew);
  }
  s += "<section id=\"cuts\">\n<h2>Distribution of the cuts</h2>\n<div class=\"plots\">\n";
  // The lists are handed over, not copied, and are not to be used after these two calls.
  s += cutFigure(doc, "dold", "old cut", std::move(dold));
  s += cutFigure(doc, "dnew", "new cut", std::move(dnew));
  s += "</div>\n</section>\n";

  // The chart and the table read the same array in the same order, which is what makes the numbers
  // under the bars match the table's first column.
  const Json& drivers = doc["drivers"];
  s += "<section id=\"drivers\">\n<h2>Drivers</h2>\n" + driversFigure(drivers) + "</section>\n";
  s += report::partEnd();

  s += report::partStart(report::Part::Tables, "Rank correlations of the inputs with the cuts");
  s += "<table id=\"driver-table\">\n" +
       report::headerRow({{"input"}, {"name", true}, {"old cut"}, {"+/-"}, {"new cut"}, {"+/-"}});
  for (std::size_t i = 0; i < drivers.size(); ++i) {
    const Json& d = drivers[i];
    s += "<tr>" + cell(std::to_string(i + 1)) + "<td class=\"name\">" +
         escapeXml(d["name"].get<std::string>()) + "</td>";
    // The keys stand in the order of the header's last four columns; changing one list means
    // changing the other.
    for (const char* k : {"dold", "dold_error", "dnew", "dnew_error"}) {
      s += cell(fixedText(d[k].get<double>(), 3));
    }
    s += "</tr>\n";
  }
  s += "</table>\n";
  s += report::partEnd();

  s += report::partStart(report::Part::Inputs);
  s += "<section id=\"inputs\">\n<h2>Inputs</h2>\n<table id=\"input-table\">\n" +
       report::headerRow({{"input"},
                          {"name", true},
                          {"distribution", true},
                          {"deck"},
                          {"lowest accepted"},
                          {"highest accepted"}});
  // These numbers count the entries of inputs, while the chart and the driver table count those of
  // drivers. They agree as far as the document keeps both arrays in one order.
  int number = 0;
  for (const Json& in : doc["inputs"]) {
    s += "<tr>" + cell(std::to_string(++number)) + "<td class=\"name\">" +
         escapeXml(in["name"].get<std::string>()) + "</td><td class=\"name\">" +
         escapeXml(in["distribution"].get<std::string>()) + "</td>" +
         cell(significantText(in["deck"].get<double>())) + cell(valueOrOpen(in["low"])) +
         cell(valueOrOpen(in["high"])) + "</tr>\n";
  }
  s += "</table>\n</section>\n";
  s += report::partEnd();
  // A document without a run date passes an empty string on instead of failing.
  s += report::caseSection("<p>" + escapeXml(job) + ".inp, " + escapeXml(design) +
                               "; every sample in " + escapeXml(job) + "-band.csv.</p>\n",
                           model, doc.value("run_date", std::string()), programVersion());
  s += report::pageEnd(versionLine());
  return s;
}

}  // namespace korva
