/*
 * Turns one finished PlanReport into its three written forms: the text report, the JSON document
 * and the CSV table. Each is returned as a string, and the report is only read. Lengths and tonnes
 * start from whole counts of steps and pass through tonnesPerStrand and casterTonnes, so the three
 * forms agree with each other and with the page. Text and JSON also share the totals, the saving
 * and the value, while the CSV holds the pieces alone. Counter readings exist only when
 * counterAtOpen is set, and each form tests that before it calls counterAt.
 */
#include "plan/plan_report.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "result/run_result.h"
#include "run/converged_resolution.h"
#include "textio/csv.h"
#include "textio/number_text.h"

namespace korva {

namespace {

// The decimals a position or a length of the grid takes: those of the step,
// two at least.
int gridDecimals(double step) {
  // Adds decimals until the step times 10^d is a whole number. A step of 0.5 gives 50 at once and
  // keeps 2; 0.125 gives 12.5, then 125, and takes 3. The tolerance grows with the scaled step, so
  // a step that is not exact in binary, such as 0.1, still counts as whole. A step like 1/3 never
  // fits and stops at 6.
  int d = 2;
  while (d < 6 && std::fabs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) >
                      1e-6 * step * std::pow(10.0, d)) {
    ++d;
  }
  return d;
}

// A value for a program: the shortest decimal of its single-precision value,
// as korva's other documents give the model's reals.
double tidy(double v) { return std::stod(shortestText(static_cast<float>(v))); }

// The sums are kept in whole steps, so no rounding builds up; they become tonnes only when
// written.
struct Totals {
  long oldSteps = 0, newSteps = 0, orderSteps = 0, downgradedSteps = 0;
  // Being a map, it lists the orders by name and not in the order of the orders file.
  std::map<std::string, long> byOrder;
};

Totals totalsOf(const PlanReport& r) {
  Totals t;
  // Each order starts at zero, so one that got no piece is still reported, with 0 t.
  for (const std::string& o : r.orders) t.byOrder[o] = 0;
  for (const PlanPiece& p : r.plan.pieces) {
    if (p.grade == "old") {
      t.oldSteps += p.steps;
    } else if (p.grade == "new") {
      t.newSteps += p.steps;
    } else if (p.grade == "downgraded") {
      t.downgradedSteps += p.steps;
    } else {
      // Whatever is not one of the three fixed names counts as an order grade, so orderSteps
      // equals the sum over byOrder.
      t.orderSteps += p.steps;
      t.byOrder[p.grade] += p.steps;
    }
  }
  return t;
}

// With 0.5 m steps, 1.2 t/m and 2 strands, 40 hand steps against 25 planned give 48 - 30 = 18 t.
// The result is negative if the plan downgrades more than the hand plan.
double savedTonnes(const PlanReport& r) {
  return casterTonnes(r, r.hand.downgradedSteps) - casterTonnes(r, r.plan.downgradedSteps);
}

// Names the element and the position that kept a piece out of a grade; planText prints it for
// downgraded pieces only.
std::string ruledOutText(const RuledOut& why) {
  return why.element + " at " + fixedText(why.position, 2) + " m";
}

// The value of the plan's pieces: the value of each step x the tonnes of a
// step.
double planValue(const PlanReport& r) { return r.plan.value * casterTonnes(r, 1); }

}  // namespace

// Steps times metres per step times tonnes per metre: 12 steps of 0.5 m at 1.2 t/m weigh 7.2 t.
double tonnesPerStrand(const PlanReport& r, long steps) {
  return static_cast<double>(steps) * r.lengths.step * r.strandWeight;
}

// Every strand is taken to carry the same pieces, so 7.2 t on one strand is 43.2 t on six.
double casterTonnes(const PlanReport& r, long steps) {
  return tonnesPerStrand(r, steps) * r.strands;
}

// Call it only when counterAtOpen is set, since reading an empty optional is undefined. The
// position counts from the transition point; the heat boundary goes in separately, and the sum is
// done in single precision.
float counterAt(const PlanReport& r, double position) {
  return counterReading(static_cast<float>(position), static_cast<float>(r.heatBoundary),
                        *r.counterAtOpen);
}

std::string planText(const PlanReport& r) {
  // Positions and lengths take the step's decimals, so that neighbouring cuts stay apart in print;
  // tonnes take two.
  const int d = gridDecimals(r.lengths.step);
  auto m = [d](double v) { return fixedText(v, d); };
  auto t = [](double v) { return fixedText(v, 2); };
  std::string s = "Cut plan of job '" + r.jobId + "': criterion " + std::to_string(r.criterion) +
                  " (" + r.criterionLabel + "), pieces " + m(r.lengths.minSteps * r.lengths.step) +
                  " to " + m(r.lengths.maxSteps * r.lengths.step) + " m in steps of " +
                  shortestText(r.lengths.step) + " m\n";
  s += "First cut " + m(r.firstCut) + " m from the transition point; " + std::to_string(r.strands) +
       " strands of " + fixedText(r.strandWeight, 4) + " t/m\n";
  s += "Positions in m from the transition point, and from the meniscus at ladle open (" +
       fixedText(r.heatBoundary, 2) + " m more)\n";
  if (r.counterAtOpen) {
    s += "The strand's cast-length counter reads " + fixedText(*r.counterAtOpen, 2) +
         " m at the meniscus at ladle open\n";
  }
  if (r.resolution > 1) s += "The cuts were run " + levelText(r.resolution) + ".\n";
  s += "\n";
  // The widths here must match those of the rows below, column by column: 6, 10, 10, 11, 10, 9,
  // 10, 10.
  s += padLeft("piece", 6) + padLeft("from", 10) + padLeft("to", 10) + padLeft("from men.", 11) +
       padLeft("to men.", 10) + padLeft("length", 9) + padLeft("t/strand", 10) +
       padLeft("t caster", 10) + "  grade\n";
  int number = 0;
  for (const PlanPiece& p : r.plan.pieces) {
    ++number;
    s += padLeft(std::to_string(number), 6) + padLeft(m(p.from), 10) + padLeft(m(p.to), 10) +
         padLeft(m(p.from + r.heatBoundary), 11) + padLeft(m(p.to + r.heatBoundary), 10) +
         padLeft(m(static_cast<double>(p.steps) * r.lengths.step), 9) +
         padLeft(t(tonnesPerStrand(r, p.steps)), 10) + padLeft(t(casterTonnes(r, p.steps)), 10) +
         "  " + p.grade;
    // Only a downgraded piece has reasons to show: what kept it out of the old grade and what kept
    // it out of the new.
    if (p.grade == "downgraded") {
      s += "  (old: " + ruledOutText(p.outOfOld) + "; new: " + ruledOutText(p.outOfNew) + ")";
    }
    s += '\n';
  }
  // Lists the start of the first piece and then the end of each, so three pieces give four cuts.
  // This counts on each piece starting where the one before ends. The test for no pieces guards
  // front().
  if (r.counterAtOpen && !r.plan.pieces.empty()) {
    s += "Cuts at counter (m):";
    s.append(" ").append(m(counterAt(r, r.plan.pieces.front().from)));
    for (const PlanPiece& p : r.plan.pieces) s.append(" ").append(m(counterAt(r, p.to)));
    s += '\n';
  }
  const Totals tot = totalsOf(r);
  s += "\nTotals (t, caster): old " + t(casterTonnes(r, tot.oldSteps)) + ", new " +
       t(casterTonnes(r, tot.newSteps)) + ", orders " + t(casterTonnes(r, tot.orderSteps)) +
       ", downgraded " + t(casterTonnes(r, tot.downgradedSteps)) + '\n';
  for (const auto& [name, steps] : tot.byOrder) {
    s += "  order " + name + ": " + t(casterTonnes(r, steps)) + " t\n";
  }
  // Empty without a band, so the hand plan's sentence reads on unbroken.
  const std::string atRisk = r.band ? " at risk " + significantText(r.band->alpha) : "";
  s += "Hand plan: old cut " + m(r.hand.oldCut) + " m, new cut " + m(r.hand.newCut) + " m (dold " +
       fixedText(r.dold, 2) + " m and dnew " + fixedText(r.dnew, 2) + " m" + atRisk +
       " rounded outward to whole pieces), downgraded " +
       t(casterTonnes(r, r.hand.downgradedSteps)) + " t\n";
  if (r.counterAtOpen) {
    s += "Hand plan at counter: old cut " + m(counterAt(r, r.hand.oldCut)) + " m, new cut " +
         m(counterAt(r, r.hand.newCut)) + " m\n";
  }
  s += "Saved: " + t(savedTonnes(r)) + " t of downgraded product\n";
  // Shown only when values were given, as the total depends on the value per tonne of each grade.
  if (r.values) {
    s += "Value: " + t(planValue(r)) + " (chosen for the most value; per t: old " +
         shortestText(r.values->oldValue) + ", new " + shortestText(r.values->newValue) +
         ", downgraded " + shortestText(r.values->downgradedValue);
    // The values of the orders are matched to the names by index, so both lists must have the same
    // order and length.
    for (std::size_t i = 0; i < r.orders.size(); ++i)
      s += ", " + r.orders[i] + " " + shortestText(r.values->orders[i]);
    s += ")\n";
  }
  if (r.band) {
    s += "Planned on the band " + r.band->file + ": each deciding profile at its " +
         significantText(r.band->alpha) + " and " + significantText(1 - r.band->alpha) +
         " points over " + std::to_string(r.band->samples) +
         " samples, and the hand plan on its cuts at risk " + significantText(r.band->alpha) + "\n";
  }
  if (r.plan.beyondEvaluated) {
    s += "The last cut lies beyond the evaluated length (" + m(r.evaluatedEnd) +
         " m): the product there is taken as it is at its end.\n";
  }
  return s;
}

std::string planJson(const PlanReport& r) {
  using nlohmann::json;
  // The library's json object sorts its keys by name, so the order of these assignments does not
  // show in the output. Optional facts are left out when unset, not written as null.
  json j;
  j["format"] = 1;
  j["job"] = r.jobId;
  j["criterion"] = {{"number", r.criterion}, {"label", r.criterionLabel}};
  // Multiplying can leave a tail in double precision: 7 steps of 0.1 make 0.7000000000000001,
  // which tidy brings back to 0.7. The step itself is written as it stands.
  j["lengths"] = {{"min_m", tidy(r.lengths.minSteps * r.lengths.step)},
                  {"max_m", tidy(r.lengths.maxSteps * r.lengths.step)},
                  {"step_m", r.lengths.step}};
  j["first_cut_m"] = tidy(r.firstCut);
  j["heat_boundary_m"] = tidy(r.heatBoundary);
  j["strands"] = r.strands;
  j["strand_weight_t_per_m"] = tidy(r.strandWeight);
  if (r.counterAtOpen) j["counter_at_open_m"] = tidy(*r.counterAtOpen);
  // Written only above level 1, so a reader should take a missing key to mean no finer grid.
  if (r.resolution > 1) j["grid_resolution"] = r.resolution;
  // Made an array from the start, so that a plan without pieces gives [] and not null.
  json pieces = json::array();
  int number = 0;
  for (const PlanPiece& p : r.plan.pieces) {
    json piece = {{"number", ++number},
                  {"from_m", tidy(p.from)},
                  {"to_m", tidy(p.to)},
                  {"from_meniscus_m", tidy(p.from + r.heatBoundary)},
                  {"to_meniscus_m", tidy(p.to + r.heatBoundary)},
                  {"length_m", tidy(static_cast<double>(p.steps) * r.lengths.step)},
                  {"tonnes_per_strand", tidy(tonnesPerStrand(r, p.steps))},
                  {"tonnes", tidy(casterTonnes(r, p.steps))},
                  {"grade", p.grade}};
    if (r.counterAtOpen) {
      piece["from_counter_m"] = tidy(counterAt(r, p.from));
      piece["to_counter_m"] = tidy(counterAt(r, p.to));
    }
    if (p.grade == "downgraded") {
      // Lists of pairs that start with a string become objects, so "old" and "new" each hold an
      // element and a position.
      piece["ruled_out"] = {
          {"old", {{"element", p.outOfOld.element}, {"position_m", tidy(p.outOfOld.position)}}},
          {"new", {{"element", p.outOfNew.element}, {"position_m", tidy(p.outOfNew.position)}}}};
    }
    pieces.push_back(piece);
  }
  j["pieces"] = pieces;
  const Totals tot = totalsOf(r);
  j["totals"] = {{"downgraded_t", tidy(casterTonnes(r, tot.downgradedSteps))},
                 {"old_t", tidy(casterTonnes(r, tot.oldSteps))},
                 {"new_t", tidy(casterTonnes(r, tot.newSteps))},
                 {"orders_t", tidy(casterTonnes(r, tot.orderSteps))}};
  // Made an object explicitly, so that a plan without orders gives {} and not null.
  json byOrder = json::object();
  for (const auto& [name, steps] : tot.byOrder) byOrder[name] = tidy(casterTonnes(r, steps));
  // Has to come after the assignment of "totals", which would replace the object and drop this
  // key.
  j["totals"]["by_order_t"] = byOrder;
  j["hand_plan"] = {{"old_cut_m", tidy(r.hand.oldCut)},
                    {"new_cut_m", tidy(r.hand.newCut)},
                    {"downgraded_t", tidy(casterTonnes(r, r.hand.downgradedSteps))}};
  if (r.counterAtOpen) {
    j["hand_plan"]["old_cut_counter_m"] = tidy(counterAt(r, r.hand.oldCut));
    j["hand_plan"]["new_cut_counter_m"] = tidy(counterAt(r, r.hand.newCut));
  }
  j["saved_t"] = tidy(savedTonnes(r));
  j["beyond_evaluated_length"] = r.plan.beyondEvaluated;
  if (r.values) j["value"] = tidy(planValue(r));
  if (r.band) {
    j["band"] = {{"file", r.band->file},
                 {"alpha", r.band->alpha},
                 {"samples", r.band->samples},
                 {"dold_m", tidy(r.dold)},
                 {"dnew_m", tidy(r.dnew)}};
  }
  // dump throws if a string is not valid UTF-8, so grade, element and file names must be in that
  // encoding.
  return j.dump(2) + "\n";
}

std::string planCsv(const PlanReport& r) {
  // With the counter at ladle open, each piece's ends also as counter readings.
  std::vector<std::string> header = {"piece",
                                     "from_m",
                                     "to_m",
                                     "from_meniscus_m",
                                     "to_meniscus_m",
                                     "length_m",
                                     "tonnes_per_strand",
                                     "tonnes",
                                     "grade",
                                     "out_of_old_element",
                                     "out_of_old_m",
                                     "out_of_new_element",
                                     "out_of_new_m"};
  // The counter columns go at the end, so the first thirteen keep their places with or without
  // them.
  if (r.counterAtOpen) header.insert(header.end(), {"from_counter_m", "to_counter_m"});
  std::string s = csvRow(header);
  // Rounds as tidy does but keeps the text, so the CSV and the JSON show the same figures.
  auto n = [](double v) { return shortestText(static_cast<float>(v)); };
  int number = 0;
  for (const PlanPiece& p : r.plan.pieces) {
    // Other pieces leave the four reason cells empty, which keeps every row as long as the header.
    const bool down = p.grade == "downgraded";
    std::vector<std::string> row = {std::to_string(++number),
                                    n(p.from),
                                    n(p.to),
                                    n(p.from + r.heatBoundary),
                                    n(p.to + r.heatBoundary),
                                    n(static_cast<double>(p.steps) * r.lengths.step),
                                    n(tonnesPerStrand(r, p.steps)),
                                    n(casterTonnes(r, p.steps)),
                                    csvField(p.grade),
                                    down ? csvField(p.outOfOld.element) : "",
                                    down ? n(p.outOfOld.position) : "",
                                    down ? csvField(p.outOfNew.element) : "",
                                    down ? n(p.outOfNew.position) : ""};
    // Needs the same test as the header's two extra columns, or rows and header would differ in
    // length.
    if (r.counterAtOpen) row.insert(row.end(), {n(counterAt(r, p.from)), n(counterAt(r, p.to))});
    s += csvRow(row);
  }
  return s;
}

}  // namespace korva
