/*
 * Builds the whole HTML page of a cut plan as one string, from the finished report, the product's
 * profiles and the grades' limits. planPage appends the parts in reading order: header, answer
 * box, verdict and warnings when there are any, one chart for each element, the table of pieces
 * and the case. The helpers above it each return one piece of markup or text and leave the report
 * unchanged. Positions are held in metres from the transition point, lengths and weights as counts
 * of steps, and both are converted only where they are written.
 */
#include "plan/plan_page.h"

#include <algorithm>
#include <set>
#include <vector>

#include "plot/chart.h"
#include "plot/palette.h"
#include "plot/svg_text.h"
#include "report/page_shell.h"
#include "textio/number_text.h"
#include "version/version.h"

namespace korva {

namespace {

// The shade of a grade on every drawing of the page: old, downgraded and
// new as the report's zones of old grade, intermixed and new grade; each
// order grade one of its own (palette), in the order of the orders file, so
// that grades stay apart in grey print.
int shadeOf(const PlanReport& r, const std::string& grade) {
  // The three fixed names are tested before the orders, so the order grades start at shade 3.
  if (grade == "old") return 0;
  if (grade == "downgraded") return 1;
  if (grade == "new") return 2;
  const auto order = std::find(r.orders.begin(), r.orders.end(), grade);
  // The first order grade takes shade 3, the second 4, and so on; after kShades - 3 of them the
  // count starts again at 3, which keeps the result inside the palette. A name not among the
  // orders counts as one past the last.
  return 3 + static_cast<int>(order - r.orders.begin()) % (plot::kShades - 3);
}

// These follow the order in which decidingProfiles lists the two profiles of criterion 3, as
// planPage picks the name by the profile's index.
const char* const kProfileNames[2] = {"centreline", "surface"};

// A position from the meniscus at ladle open, then as a counter reading when
// the counter is known.
std::string fromMeniscusText(const PlanReport& r, double position) {
  // The heat boundary is the distance from the transition point to the meniscus at ladle open:
  // with 4 m of it, position -1.5 reads 2.5 m. counterAt takes the position without this shift.
  std::string s = report::metresText(position + r.heatBoundary);
  if (r.counterAtOpen) s += " (counter " + report::metresText(counterAt(r, position)) + ")";
  return s;
}

std::string answerPart(const PlanReport& r) {
  using report::answerItem;
  using report::metresText;
  using report::tonnesText;
  // The answer box holds the plan's downgraded tonnes, the hand plan's, and the difference of the
  // two.
  std::vector<std::string> items;
  std::string pieces = std::to_string(r.plan.pieces.size()) + " pieces";
  // front() and back() need at least one piece, so an empty plan says only "0 pieces". The span is
  // right only while the pieces stand in order along the strand.
  if (!r.plan.pieces.empty()) {
    pieces += ", cut from " + fromMeniscusText(r, r.plan.pieces.front().from) + " to " +
              fromMeniscusText(r, r.plan.pieces.back().to) + " from the meniscus at ladle open";
  }
  items.push_back(
      answerItem("downgraded", tonnesText(casterTonnes(r, r.plan.downgradedSteps)), pieces));
  items.push_back(answerItem("by hand", tonnesText(casterTonnes(r, r.hand.downgradedSteps)),
                             "cuts at " + fromMeniscusText(r, r.hand.oldCut) + " and " +
                                 fromMeniscusText(r, r.hand.newCut) +
                                 " from the meniscus at ladle open; " + metresText(r.hand.oldCut) +
                                 " and " + metresText(r.hand.newCut) +
                                 " from the transition point"));
  // The difference comes out negative if the plan downgrades more steps than the hand plan.
  items.push_back(answerItem("saved", tonnesText(casterTonnes(r, r.hand.downgradedSteps) -
                                                 casterTonnes(r, r.plan.downgradedSteps))));
  return report::answerBox(items);
}

std::string piecesTable(const PlanReport& r) {
  using plot::escapeXml;
  // Two decimals here whatever the step, whereas planText takes its decimals from the step.
  auto m = [](double v) { return fixedText(v, 2); };
  std::vector<report::Column> columns = {{"piece"}, {"from (m)"}, {"to (m)"}};
  // The two counter columns depend on the same test as the counter cells in the rows below; change
  // both together or the cells shift under the wrong headings.
  if (r.counterAtOpen) columns.insert(columns.end(), {{"from counter (m)"}, {"to counter (m)"}});
  columns.insert(columns.end(), {{"length (m)"}, {"t caster"}, {"grade", true}});
  std::string s = "<table id=\"pieces\">\n" + report::headerRow(columns);
  int number = 0;
  for (const PlanPiece& p : r.plan.pieces) {
    // The last cell is left open on purpose: the counter cells, or else the length cell, begin by
    // closing it.
    s += "<tr><td>" + std::to_string(++number) + "</td><td>" + m(p.from) + "</td><td>" + m(p.to);
    if (r.counterAtOpen) {
      s += "</td><td>" + m(counterAt(r, p.from)) + "</td><td>" + m(counterAt(r, p.to));
    }
    // The length comes from the count of steps: 12 steps of 0.5 m give 6.00.
    s += "</td><td>" + m(static_cast<double>(p.steps) * r.lengths.step) + "</td><td>" +
         fixedText(casterTonnes(r, p.steps), 1) + "</td><td>" + escapeXml(p.grade) + "</td></tr>\n";
  }
  return s + "</table>\n";
}

// The case as the page's last part tells it: the job, the criterion, the
// lengths and the first cut, the strands, the orders and the band.
std::string caseBody(const PlanReport& r) {
  using plot::escapeXml;
  using report::metresText;
  // The limits on length are kept in steps, so 10 steps of 0.5 m are told as 5 m. The sentence
  // ends without its full stop, because the counter clause may still follow.
  std::string s =
      "<p>Job " + escapeXml(r.jobId) + ", criterion " + std::to_string(r.criterion) + " (" +
      escapeXml(r.criterionLabel) + "); pieces " + metresText(r.lengths.minSteps * r.lengths.step) +
      " to " + metresText(r.lengths.maxSteps * r.lengths.step) + " long on cuts " +
      shortestText(r.lengths.step) + " m apart from the first cut at " + metresText(r.firstCut) +
      " from the transition point; " + std::to_string(r.strands) + " strands of " +
      fixedText(r.strandWeight, 4) + " t/m; " + metresText(r.heatBoundary) +
      " from the transition point to the meniscus at ladle open";
  if (r.counterAtOpen) s += ", where the counter reads " + metresText(*r.counterAtOpen);
  s += ".";
  if (!r.orders.empty()) {
    s += " Order grades:";
    for (std::size_t i = 0; i < r.orders.size(); ++i)
      s += (i == 0 ? " " : ", ") + escapeXml(r.orders[i]);
    s += ".";
  }
  if (r.band) s += " On the risk profiles of " + escapeXml(r.band->file) + ".";
  return s + "</p>\n";
}

}  // namespace

std::string planPage(const PlanReport& r, const PlanProduct& product, const PlanGrades& grades) {
  using plot::escapeXml;
  using report::Part;
  using report::partEnd;
  using report::partStart;
  std::string s;
  // The style rule left-aligns the last column, which in the table of pieces is the grade, so a
  // new column there belongs before it.
  s += report::pageHead("korva plan " + r.jobId, "td:last-child { text-align: left; }\n");
  s += "<header>\n<h1>Cut plan of " + escapeXml(r.jobId) + "</h1>\n";
  s += "<p class=\"deck-title\">criterion " + std::to_string(r.criterion) + " (" +
       escapeXml(r.criterionLabel) + "), pieces " +
       fixedText(r.lengths.minSteps * r.lengths.step, 2) + " to " +
       fixedText(r.lengths.maxSteps * r.lengths.step, 2) + " m in steps of " +
       shortestText(r.lengths.step) + " m, from the cut at " + fixedText(r.firstCut, 2) + " m" +
       (r.band ? ", on the risk profiles of " + escapeXml(r.band->file) : std::string()) +
       "</p>\n</header>\n";
  s += answerPart(r);
  // These two parts appear only when there is something to tell, the first with one list item for
  // each reason.
  if (!r.doesNotHold.empty()) {
    s += partStart(Part::Verdict, "The run's answer does not hold") + "<ul>\n";
    for (const std::string& why : r.doesNotHold) s += "<li>" + escapeXml(why) + "</li>\n";
    s += "</ul>\n<p>The hand plan takes the run's cuts as they are.</p>\n" + partEnd();
  }
  if (r.plan.beyondEvaluated) {
    s += partStart(Part::Warnings) +
         "<p id=\"beyond\">The last cut lies beyond the evaluated length (" +
         report::metresText(r.evaluatedEnd) +
         "): the product there is taken as it is at its end.</p>\n" + partEnd();
  }

  s += partStart(Part::Pictures, "The pieces over the profiles");
  // The index e also ties an element to its limits, since GradeLimit names its element by number;
  // the elements must keep that numbering.
  for (std::size_t e = 0; e < product.elements.size(); ++e) {
    const PlanElement& el = product.elements[e];
    plot::Chart c;
    c.title =
        el.name + ": the pieces over the deciding profile" + (el.profiles.size() > 1 ? "s" : "");
    // Pieces, profiles and hand cuts are all drawn from the transition point, so nothing on the
    // chart adds the heat boundary.
    c.x = {"distance from the transition point", "m", {}, {}};
    c.y = {el.name, "deck unit", {}, {}};
    // Each grade named once in the legend, on its first piece.
    std::set<std::string> named;
    for (const PlanPiece& p : r.plan.pieces) {
      // Pieces graded old, downgraded, old get the labels "old", "downgraded" and "". The set is
      // made anew for each element, so every chart has a full legend.
      const bool first = named.insert(p.grade).second;
      c.xBands.push_back(plot::Band{p.from, p.to, first ? p.grade : "", shadeOf(r, p.grade)});
    }
    // Adds the limits a grade sets on this element as horizontal bands, and nothing if it has none
    // here. The shade is found by name, so a grade's band matches its pieces only if both carry
    // the same name.
    auto band = [&](const Grade& g) {
      for (const GradeLimit& l : g.limits) {
        if (l.element != static_cast<int>(e)) continue;
        c.yBands.push_back(plot::Band{l.min, l.max, g.name + " grade", shadeOf(r, g.name)});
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
        // Criterion 3 on a band has four profiles, so half is 2: k = 0 and 1 are centreline and
        // surface at ALPHA, k = 2 and 3 the same at 1 - ALPHA. With ALPHA 0.05 the labels start
        // "0.05 point" and "0.95 point". With two profiles half is 1 and the name is left off.
        line.label = significantText(k < half ? r.band->alpha : 1 - r.band->alpha) + " point" +
                     (half > 1 ? ", " + std::string(kProfileNames[k % half]) : "");
      }
      line.style = static_cast<int>(k);
      // All profiles share the one list of positions, so each needs its values in that same order.
      line.x = product.positions;
      line.y = el.profiles[k];
      c.series.push_back(line);
    }
    // The hand cuts belong to the whole product, so the same two markers stand on every element's
    // chart.
    c.markers.push_back(plot::Marker{r.hand.oldCut, "hand old cut", 2});
    c.markers.push_back(plot::Marker{r.hand.newCut, "hand new cut", 2});
    s += report::figure(plot::renderSvg(c), el.name +
                                                ": pieces coloured by grade (old, new, "
                                                "order grades, downgraded) over the "
                                                "grade bands");
  }
  s += partEnd();
  s += partStart(Part::Tables, "Pieces") + piecesTable(r) + partEnd();
  s += report::caseSection(caseBody(r), r.model, r.runDate, programVersion());
  s += report::pageEnd(versionLine());
  return s;
}

}  // namespace korva
