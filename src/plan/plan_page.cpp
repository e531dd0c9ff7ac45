#include "plan/plan_page.h"

#include <set>

#include "plot/chart.h"
#include "plot/svg_text.h"
#include "report/page_shell.h"
#include "textio/number_text.h"
#include "version/version.h"

namespace korva {

namespace {

// The shade of a grade: old, new, an order grade, downgraded, as on every
// drawing of the page.
int shadeOf(const std::string& grade) {
  if (grade == "old") return 0;
  if (grade == "new") return 1;
  if (grade == "downgraded") return 2;
  return 3;
}

const char* const kProfileNames[2] = {"centreline", "surface"};

}  // namespace

std::string planPage(const PlanReport& r, const PlanProduct& product, const PlanGrades& grades) {
  using plot::escapeXml;
  auto t = [](double v) { return fixedText(v, 2); };
  std::string s;
  s += report::pageHead("korva plan " + r.jobId, "td:last-child { text-align: left; }\n");
  s += "<header>\n<h1>Cut plan of " + escapeXml(r.jobId) + "</h1>\n";
  s += "<p class=\"deck-title\">criterion " + std::to_string(r.criterion) + " (" +
       escapeXml(r.criterionLabel) + "), pieces " + t(r.lengths.minSteps * r.lengths.step) +
       " to " + t(r.lengths.maxSteps * r.lengths.step) + " m in steps of " +
       shortestText(r.lengths.step) + " m, from the cut at " + t(r.firstCut) + " m" +
       (r.band ? ", on the risk profiles of " + escapeXml(r.band->file) : std::string()) +
       "</p>\n</header>\n";

  s += "<section class=\"answer\" id=\"answer\">\n";
  s += report::answerItem("downgraded", t(casterTonnes(r, r.plan.downgradedSteps)) + " t",
                          std::to_string(r.plan.pieces.size()) + " pieces");
  s += report::answerItem("by hand", t(casterTonnes(r, r.hand.downgradedSteps)) + " t",
                          "cuts at " + t(r.hand.oldCut) + " and " + t(r.hand.newCut) + " m" +
                              (r.counterAtOpen ? ", at counter " + t(counterAt(r, r.hand.oldCut)) +
                                                     " and " + t(counterAt(r, r.hand.newCut)) + " m"
                                               : std::string()));
  s += report::answerItem(
      "saved",
      t(casterTonnes(r, r.hand.downgradedSteps) - casterTonnes(r, r.plan.downgradedSteps)) + " t");
  s += "</section>\n";
  if (r.plan.beyondEvaluated) {
    s += "<p id=\"beyond\">The last cut lies beyond the evaluated length (" + t(r.evaluatedEnd) +
         " m): the product there is taken as it is at its end.</p>\n";
  }

  std::vector<report::Column> columns = {{"piece"}, {"from (m)"}, {"to (m)"}};
  if (r.counterAtOpen) columns.insert(columns.end(), {{"from counter (m)"}, {"to counter (m)"}});
  columns.insert(columns.end(), {{"length (m)"}, {"t caster"}, {"grade", true}});
  s += "<table id=\"pieces\">\n" + report::headerRow(columns);
  int number = 0;
  for (const PlanPiece& p : r.plan.pieces) {
    s += "<tr><td>" + std::to_string(++number) + "</td><td>" + t(p.from) + "</td><td>" + t(p.to);
    if (r.counterAtOpen) {
      s += "</td><td>" + t(counterAt(r, p.from)) + "</td><td>" + t(counterAt(r, p.to));
    }
    s += "</td><td>" + t(static_cast<double>(p.steps) * r.lengths.step) + "</td><td>" +
         t(casterTonnes(r, p.steps)) + "</td><td>" + escapeXml(p.grade) + "</td></tr>\n";
  }
  s += "</table>\n";

  for (std::size_t e = 0; e < product.elements.size(); ++e) {
    const PlanElement& el = product.elements[e];
    plot::Chart c;
    c.title =
        el.name + ": the pieces over the deciding profile" + (el.profiles.size() > 1 ? "s" : "");
    c.x = {"distance from the transition point", "m", {}, {}};
    c.y = {el.name, "deck unit", {}, {}};
    // Each grade named once in the legend, on its first piece.
    std::set<std::string> named;
    for (const PlanPiece& p : r.plan.pieces) {
      const bool first = named.insert(p.grade).second;
      c.xBands.push_back(plot::Band{p.from, p.to, first ? p.grade : "", shadeOf(p.grade)});
    }
    auto band = [&](const Grade& g) {
      for (const GradeLimit& l : g.limits) {
        if (l.element != static_cast<int>(e)) continue;
        c.yBands.push_back(plot::Band{l.min, l.max, g.name + " grade", shadeOf(g.name)});
      }
    };
    band(grades.oldGrade);
    band(grades.newGrade);
    for (const Grade& g : grades.orders) band(g);
    for (std::size_t k = 0; k < el.profiles.size(); ++k) {
      plot::Series line;
      line.label = el.profiles.size() > 1 ? kProfileNames[k % 2] : r.criterionLabel + " profile";
      if (r.band) {
        // A band's profiles: every deciding profile at ALPHA, then at 1 - ALPHA.
        const std::size_t half = el.profiles.size() / 2;
        line.label = significantText(k < half ? r.band->alpha : 1 - r.band->alpha) + " point" +
                     (half > 1 ? ", " + std::string(kProfileNames[k % half]) : "");
      }
      line.style = static_cast<int>(k);
      line.x = product.positions;
      line.y = el.profiles[k];
      c.series.push_back(line);
    }
    c.markers.push_back(plot::Marker{r.hand.oldCut, "hand old cut", 2});
    c.markers.push_back(plot::Marker{r.hand.newCut, "hand new cut", 2});
    s += report::figure(plot::renderSvg(c), el.name +
                                                ": pieces coloured by grade (old, new, "
                                                "order grades, downgraded) over the "
                                                "grade bands");
  }
  s += report::pageEnd("korva " + versionLine());
  return s;
}

}  // namespace korva
