/*
 * Builds a sweep's HTML page from rows handed over one at a time. The constructor sizes the grids
 * of a two-quantity sweep and sets the table's sampling stride from the header. add then folds a
 * row into the counts, the extremes, the grouped messages, the drawing data and the table's rows,
 * and page turns that state into text. Rows must come in variant order, and page must follow the
 * last add, because its totals and extremes cover just the rows seen so far. sweepPage runs the
 * same sequence over a list already in memory.
 */
#include "sweep/sweep_page.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "plot/chart.h"
#include "plot/colour_map.h"
#include "plot/svg_text.h"
#include "report/page_shell.h"
#include "run/deck_quantities.h"
#include "textio/number_text.h"
#include "version/version.h"

namespace korva {

namespace {

using plot::escapeXml;

// A varied quantity by the words the deck's documentation gives it ("tundish
// content at ladle open"), its name where the table has no row for it.
std::string quantityWords(const std::string& name) {
  const DeckQuantity* q = findDeckQuantity(name);
  if (!q) return name;
  std::string_view w = q->words;
  // The article goes because the words follow "against" in a chart title and stand alone as an
  // axis label.
  if (w.starts_with("the ")) w.remove_prefix(4);
  return std::string(w);
}

// The axis of a varied quantity: its words, and its unit in the deck (none
// for a factor).
plot::Axis axisOf(const std::string& name) {
  const DeckQuantity* q = findDeckQuantity(name);
  // A name the table does not know still gets an axis, labelled with the name itself and without a
  // unit.
  return {quantityWords(name), q ? std::string(q->unit) : std::string(), {}, {}};
}

// The sweep's own parts: the legend line of the criteria, and the shortest
// and longest answer's rows of the table in bold.
constexpr std::string_view kSweepStyle = R"(
.criteria { font-size: 12px; color: #333; margin: 0 0 10px; }
tr.shortest td, tr.longest td { font-weight: bold; }
)";

// What the criterion codes of the drawings and the table stand for.
constexpr std::string_view kCriterionLegend =
    "Criteria: A16 16-point average, Acs average of surface and centreline, Ccs both centreline "
    "and surface, Csf surface, Cct centreline.";

std::string fixed(double v, int decimals) { return fixedText(v, decimals); }

using report::figure;

using Point = SweepPageBuilder::Point;

// Draws the two charts of a one-quantity sweep, lengths and then tonnes, with one series per
// criterion. sel is the criterion number counted from 1 that the variants which ran have in
// common, or 0 when there is no such criterion. The points are joined in the order of rows, which
// is variant order.
std::string lineCharts(const SweepHeader& h, const std::vector<Point>& rows, int sel) {
  const VaryRange& r = h.ranges[0];
  std::string out;
  for (int kind = 0; kind < 2; ++kind) {
    plot::Chart c;
    c.title = kind == 0 ? "Intermixed length against " + quantityWords(r.name)
                        : "Downgraded tonnes against " + quantityWords(r.name);
    c.x = axisOf(r.name);
    c.y = {kind == 0 ? "intermixed length dist" : "downgraded, whole caster", kind == 0 ? "m" : "t",
           {}, {}};
    for (int k = 0; k < kCriteria; ++k) {
      plot::Series s;
      // k counts from 0 and sel from 1, hence k + 1. With sel 0 nothing matches, so no line is
      // labelled as selected or drawn heavier.
      s.label = std::string(kCriterionLabels[static_cast<std::size_t>(k)]) +
                (k + 1 == sel ? " (selected)" : "");
      s.style = k;
      s.weight = k + 1 == sel ? 2.2 : 1.0;
      for (const Point& row : rows) {
        s.x.push_back(row.x);
        const SweepCriterion& cc = row.criteria[static_cast<std::size_t>(k)];
        // A stopped variant still adds a point, with NaN as its value: x and y stay the same
        // length and the line breaks there instead of joining its neighbours.
        s.y.push_back(row.ok ? (kind == 0 ? cc.dist : cc.tonnes) : NAN);
      }
      c.series.push_back(std::move(s));
    }
    // Open markers on the answer's points whose answer does not hold: the
    // selected criterion's value there is a bound, not a cut.
    plot::Series bound;
    bound.label = "answer does not hold (see its row)";
    bound.dots = bound.open = true;
    for (const Point& row : rows) {
      if (!row.ok || row.holds) continue;
      // The marker sits on the row's own selected criterion, which may differ from row to row; sel
      // only settles the style the markers share, falling back to 0 when there is no common
      // criterion. selected counts from 1, so it is lowered by one to index criteria.
      const SweepCriterion& cc = row.criteria[static_cast<std::size_t>(row.selected - 1)];
      bound.x.push_back(row.x);
      bound.y.push_back(kind == 0 ? cc.dist : cc.tonnes);
      bound.style = sel ? sel - 1 : 0;
    }
    // Added only when it has a point, so a sweep whose answers all hold does not carry its label.
    if (!bound.x.empty()) c.series.push_back(std::move(bound));
    // Shaded where variants stopped: each run of stopped variants, reaching
    // half-way to the neighbouring variants.
    const double halfStep = r.count > 1 ? std::fabs(r.to - r.from) / (r.count - 1) / 2 : 0.5;
    // i stands at the start of a run of stopped variants and j at its last one. For a range from 0
    // to 4 with 5 values the half step is 0.5; if the variants at 1 and 2 stopped, one band runs
    // from 0.5 to 2.5. A range of a single value has no step to divide, so its half width is set
    // to 0.5.
    for (std::size_t i = 0; i < rows.size();) {
      if (rows[i].ok) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j + 1 < rows.size() && !rows[j + 1].ok) ++j;
      // A range may run downwards, in which case the run's first x is the larger one; min and max
      // put the band's ends in ascending order.
      const double a = rows[i].x, b = rows[j].x;
      // Only the first band carries the label, so that several runs of stopped variants do not
      // repeat it.
      c.xBands.push_back({std::min(a, b) - halfStep, std::max(a, b) + halfStep,
                          c.xBands.empty() ? "variants that stopped" : "", 3});
      i = j + 1;
    }
    out +=
        figure(plot::renderSvg(c),
               kind == 0 ? "The length of cast product that belongs to neither grade, under each "
                           "criterion; a variant that stopped leaves a gap, an open marker is "
                           "a variant whose answer does not hold."
                         : "The intermixed length times the strand weight per metre and the "
                           "number of strands, under each criterion.");
  }
  return out;
}

// The map of the selected criterion's intermixed length (kind 0) or
// downgraded tonnes (kind 1) over the two varied quantities.
std::string colourMap(const SweepHeader& h, const std::vector<float>& cells,
                      const std::vector<bool>& marked, int sel, int kind) {
  const VaryRange &a = h.ranges[0], &b = h.ranges[1];
  plot::ColourMap m;
  // The criterion is named in the title only when sel is not 0; otherwise the cells may mix
  // criteria, each showing the one its own variant selected.
  m.title = std::string(kind == 0 ? "Intermixed length" : "Downgraded tonnes") +
            ", selected criterion" +
            (sel ? std::string(" (") + kCriterionLabels[static_cast<std::size_t>(sel - 1)] + ")"
                 : std::string());
  m.x = axisOf(a.name);
  m.y = axisOf(b.name);
  m.value = kind == 0 ? plot::Axis{"intermixed length dist", "m", {}, {}}
                      : plot::Axis{"downgraded, whole caster", "t", {}, {}};
  m.missingLabel = "variant stopped (see its row)";
  // The axis values are computed again from the ranges, not taken from rows, so the column or row
  // of a variant that stopped still has its place.
  for (int i = 0; i < a.count; ++i) m.xs.push_back(rangeValue(a, i));
  for (int j = 0; j < b.count; ++j) m.ys.push_back(rangeValue(b, j));
  m.markedLabel = "answer does not hold (see its row)";
  m.values.assign(cells.begin(), cells.end());
  m.marked = marked;
  return figure(plot::renderSvg(m),
                std::string("Each cell is one variant, coloured by the selected criterion's ") +
                    (kind == 0 ? "intermixed length" : "downgraded tonnes") +
                    "; the white lines are contours at the values marked on them and on the "
                    "scale; a hatched cell is a variant whose answer does not hold.");
}

// The variants' warnings (or their notes), each with the variants that gave
// it: "... (3 of 9 variants: 1, 2, 5)".
std::vector<std::string> messagesOfVariants(const std::vector<SweepPageBuilder::Message>& given,
                                            bool notes, std::int64_t variants) {
  std::vector<std::string> items;
  for (const SweepPageBuilder::Message& m : given) {
    // Warnings and notes share one list; each call picks one kind and keeps the order in which the
    // messages were first met.
    if (m.note != notes) continue;
    std::string which;
    for (std::size_t i = 0; i < m.first.size(); ++i)
      which += (i ? ", " : "") + std::to_string(m.first[i]);
    // m.first lists only the first variants that gave the message while m.count counts them all.
    // If three were listed out of five, the text would end "(5 of 9 variants: 1, 2, 3, ...)".
    if (m.count > static_cast<std::int64_t>(m.first.size())) which += ", ...";
    items.push_back(m.text + "\n(" + std::to_string(m.count) + " of " + std::to_string(variants) +
                    " variants: " + which + ")");
  }
  return items;
}

}  // namespace

SweepPageBuilder::SweepPageBuilder(const SweepHeader& header) : h_(header) {
  if (h_.ranges.size() == 2) {
    const std::size_t cells =
        static_cast<std::size_t>(h_.ranges[0].count) * static_cast<std::size_t>(h_.ranges[1].count);
    // NaN marks a cell without a value. add fills only the cells of variants that ran, so what is
    // left is drawn as a stopped variant.
    cells_.assign(cells, NAN);
    tonnes_.assign(cells, NAN);
    marked_.assign(cells, false);
  }
  const auto variants = static_cast<std::int64_t>(h_.variants);
  if (variants > static_cast<std::int64_t>(kMaxTableRows)) {
    const auto slots = static_cast<std::int64_t>(kSampleRows);
    // Rounded up, so that the sample never exceeds kSampleRows. Were that 300, a sweep of 1000
    // variants would get a stride of (1000 + 299) / 300 = 4 and sample 250 rows: variants 1, 5, 9
    // and so on.
    stride_ = (variants + slots - 1) / slots;
  }
}

// Takes in the next row. The order matters: the first of equal extremes, the first variants listed
// under a message and the first rows kept outside the sample all mean first in the order of these
// calls.
void SweepPageBuilder::add(const SweepRow& r) {
  ++rows_;
  if (r.ok) {
    ++ok_;
    // Counted within ok_, not beside it: a run that reached its end without an answer that holds
    // raises both.
    doesNotHold_ += r.holds ? 0 : 1;
    // The selected criterion when every variant that ran has the same one,
    // else 0.
    if (selected_ < 0) selected_ = r.selected;
    // Once 0 it stays 0, since a row that ran has a criterion number of at least 1 and so never
    // equals it. Criteria 2, 2, 3, 2 give 2, 2, 0, 0.
    if (r.selected != selected_) selected_ = 0;
  }
  // The shortest length among the answers that hold: a clipped one is a
  // bound; the first of equal ones.
  if (r.ok && r.holds) {
    auto dist = [](const SweepRow& x) {
      return x.criteria[static_cast<std::size_t>(x.selected - 1)].dist;
    };
    // The strict comparisons keep the earlier row on a tie. A single answer that holds becomes
    // both the shortest and the longest.
    if (!best_ || dist(r) < dist(*best_)) best_ = r;
    if (!longest_ || dist(r) > dist(*longest_)) longest_ = r;
  }
  // The variants' messages by their first line (what the message is about;
  // the lines after it carry the variant's own numbers), in the order first
  // met.
  for (std::size_t i = 0; i < r.warnings.size(); ++i) {
    // Without a line break find returns npos, and substr then takes the whole message.
    const std::string first = r.warnings[i].substr(0, r.warnings[i].find('\n'));
    const bool note = r.isNote(i);
    // The index offered is the place the new message is about to take, so the push_back must
    // follow directly whenever the key was added. The kind is part of the key: the same text as a
    // warning and as a note makes two entries.
    auto [at, added] = messageAt_.try_emplace({first, note}, messages_.size());
    if (added) messages_.push_back({first, note, 0, {}, 0});
    Message& m = messages_[at->second];
    // One variant may give several messages with the same first line; it counts once, because the
    // count is shown as a number of variants. The check on count keeps a new entry's initial last
    // from being taken for a variant.
    if (m.count > 0 && m.last == r.variant) continue;
    ++m.count;
    m.last = r.variant;
    if (m.first.size() < kListedVariants) m.first.push_back(r.variant);
  }
  if (h_.ranges.size() == 1) {
    points_.push_back(
        {r.values.empty() ? 0.0 : r.values[0], r.ok, r.holds, r.selected, r.criteria});
  } else if (h_.ranges.size() == 2) {
    // Variants are numbered from 1 and the cells from 0.
    const std::size_t at = static_cast<std::size_t>(r.variant - 1);
    if (r.ok && at < cells_.size()) {
      cells_[at] = r.criteria[static_cast<std::size_t>(r.selected - 1)].dist;
      tonnes_[at] = r.criteria[static_cast<std::size_t>(r.selected - 1)].tonnes;
      marked_[at] = !r.holds;
    }
  }
  // The sample is tried first, so a stopped row that falls on the stride is stored once and does
  // not use up the kOffRows allowance. Stopped rows and rows that do not hold have separate
  // allowances, so many of one kind cannot crowd out the other. Rows beyond these still count in
  // the totals.
  if ((r.variant - 1) % stride_ == 0) {
    table_.push_back(r);
  } else if (!r.ok && offStopped_ < kOffRows) {
    ++offStopped_;
    off_.push_back(r);
  } else if (r.ok && !r.holds && offHolds_ < kOffRows) {
    ++offHolds_;
    off_.push_back(r);
  }
}

// The rows of the table in variant order: the sample, the rows that do not
// hold or stopped, the shortest and the longest answer, each once.
std::vector<SweepRow> SweepPageBuilder::tableRows() const {
  std::vector<SweepRow> rows = table_;
  rows.insert(rows.end(), off_.begin(), off_.end());
  if (best_) rows.push_back(*best_);
  if (longest_) rows.push_back(*longest_);
  // The extremes may also be in the sample or among the extra rows. Sorting by variant brings such
  // copies together, which unique needs, as it drops only neighbouring duplicates; the copies are
  // of the same row, so it does not matter which one stays.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const SweepRow& a, const SweepRow& b) { return a.variant < b.variant; });
  rows.erase(
      std::unique(rows.begin(), rows.end(),
                  [](const SweepRow& a, const SweepRow& b) { return a.variant == b.variant; }),
      rows.end());
  return rows;
}

std::string SweepPageBuilder::page() const {
  const SweepHeader& h = h_;
  const std::int64_t ok = ok_, doesNotHold = doesNotHold_;
  // selected_ is still negative when no variant ran; the drawings then get 0, as when the criteria
  // differ.
  const int sel = std::max(selected_, 0);
  std::string varied;
  for (const VaryRange& r : h.ranges) {
    if (!varied.empty()) varied += " by ";
    varied += r.name + " from " + shortestAsFloat(r.from) + " to " + shortestAsFloat(r.to) + " (" +
              std::to_string(r.count) + " value" + (r.count == 1 ? "" : "s") + ")";
  }

  std::string s;
  // Only a starting capacity, to save reallocations; a longer page grows past it.
  s.reserve(100000);
  s += report::pageHead("korva sweep " + h.jobId,
                        std::string(report::notesStyle()) + std::string(kSweepStyle));
  s += "<header>\n<h1>Sweep of " + escapeXml(h.jobId) + ": intermixed product</h1>\n";
  s += "<p class=\"deck-title\">" + escapeXml(varied) + "</p>\n</header>\n";

  std::vector<std::string> answer;
  answer.push_back(report::answerItem("variants", std::to_string(rows_)));
  answer.push_back(report::answerItem("ran to their end", std::to_string(ok)));
  if (doesNotHold > 0)
    answer.push_back(report::answerItem("answer does not hold", std::to_string(doesNotHold)));
  // Of 9 variants with 7 run to their end, 2 of those not holding, the box shows 9, 7, 2 and 2:
  // the stopped ones are what ok leaves, whether or not the answers hold.
  answer.push_back(report::answerItem("stopped by an input error", std::to_string(rows_ - ok)));
  // Empty when no answer holds; the box then leaves this item out and does not offer a bound as
  // the shortest length.
  if (best_) {
    const SweepRow* best = &*best_;
    std::string at;
    for (std::size_t i = 0; i < h.ranges.size(); ++i) {
      // Relies on the row holding one value per range, in the order of the ranges.
      at += (i ? ", " : "") + h.ranges[i].name + " = " + shortestAsFloat(best->values[i]);
    }
    const SweepCriterion& c = best->criteria[static_cast<std::size_t>(best->selected - 1)];
    answer.push_back(
        report::answerItem("shortest intermixed length (selected criterion)",
                           report::metresText(c.dist) + ", " + report::tonnesText(c.tonnes),
                           "variant " + std::to_string(best->variant) + ": " + at));
  }
  s += report::answerBox(answer);

  s += report::partStart(report::Part::Warnings);
  if (const std::vector<std::string> warnings = messagesOfVariants(messages_, false, rows_);
      !warnings.empty())
    s += report::warningsBox("Warnings of the variants", warnings);
  else
    s += "<p class=\"no-warnings\">No variant gave a warning.</p>\n";
  if (const std::vector<std::string> notes = messagesOfVariants(messages_, true, rows_);
      !notes.empty())
    s += report::notesList("Notes of the variants", notes);
  s += report::partEnd();

  s += report::partStart(report::Part::Pictures, "How the intermix responds");
  if (h.ranges.size() == 1) {
    s += lineCharts(h, points_, sel);
  } else if (h.ranges.size() == 2) {
    s += colourMap(h, cells_, marked_, sel, 0);
    s += colourMap(h, tonnes_, marked_, sel, 1);
  } else {
    s += "<p>A sweep of more than two quantities is not drawn; its rows are in the table below "
         "and in " + escapeXml(h.jobId) + "-sweep.csv.</p>\n";
  }

  if (h.ranges.size() <= 2)
    s += "<p class=\"criteria\">" + std::string(kCriterionLegend) + "</p>\n";
  s += report::partEnd();

  s += report::partStart(report::Part::Tables, "Variants");
  const std::vector<SweepRow> shown = tableRows();
  // Fewer rows than variants means that some were left out, and the reader is told how the shown
  // ones were chosen.
  if (shown.size() < static_cast<std::size_t>(rows_)) {
    s += "<p class=\"sampled\">" + std::to_string(shown.size()) + " of " + std::to_string(rows_) +
         " variants: the shortest and the longest intermixed length that holds, the first " +
         std::to_string(kOffRows) + " whose answer does not hold and the first " +
         std::to_string(kOffRows) + " that stopped, and one variant in every " +
         std::to_string(stride_) + " from the first. " + escapeXml(h.jobId) +
         "-sweep.csv holds every row.</p>\n";
  }
  std::vector<report::Column> columns = {{"variant"}};
  for (const VaryRange& r : h.ranges) columns.push_back({r.name});
  for (const char* c : {"criterion", "dold (m)", "dnew (m)", "dist (m)", "tonnes"})
    columns.push_back({c});
  columns.push_back({"status", true});
  s += "<table class=\"variants\">\n" + report::headerRow(columns);
  for (const SweepRow& r : shown) {
    const bool shortest = best_ && r.variant == best_->variant;
    const bool longest = longest_ && r.variant == longest_->variant;
    // The shortest is tested first, so a row that is both extremes is marked as the shortest only.
    // The status text further down makes the same choice.
    s += std::string(shortest  ? "<tr class=\"shortest\">"
                     : longest ? "<tr class=\"longest\">"
                               : "<tr>") +
         "<td>" + std::to_string(r.variant) + "</td>";
    for (double v : r.values) s += "<td>" + shortestAsFloat(v) + "</td>";
    if (r.ok) {
      // The row's own criterion is shown, not the common one, so the table stays right for a sweep
      // whose variants selected different criteria.
      const SweepCriterion& c = r.criteria[static_cast<std::size_t>(r.selected - 1)];
      s += "<td>" + std::string(kCriterionLabels[static_cast<std::size_t>(r.selected - 1)]) +
           "</td><td>" + fixed(c.dold, 2) + "</td><td>" + fixed(c.dnew, 2) + "</td><td>" +
           fixed(c.dist, 2) + "</td><td>" + fixed(c.tonnes, 1) + "</td><td class=\"name\">" +
           escapeXml(rowStatus(r));
      for (std::size_t k = 0; k < r.reasons.size(); ++k) s += (k ? ", " : ": ") + r.reasons[k];
      s += std::string(shortest  ? " (shortest that holds)"
                       : longest ? " (longest that holds)"
                                 : "") +
           "</td>";
    } else {
      // The five empty cells stand for the criterion and its four numbers, which keeps the message
      // under the status heading. A column added above needs a cell in both branches.
      s += "<td></td><td></td><td></td><td></td><td></td><td class=\"name\">" + escapeXml(r.error) +
           "</td>";
    }
    s += "</tr>\n";
  }
  s += "</table>\n";
  s += report::partEnd();
  s += report::caseSection(
      "<p>" + escapeXml(varied) + "; every variant in " + escapeXml(h.jobId) + "-sweep.csv.</p>\n",
      report::modelParameters(h.deckModel, h.gridResolution), h.runDate, programVersion());
  s += report::pageEnd(versionLine());
  return s;
}

std::string sweepPage(const SweepHeader& h, const std::vector<SweepRow>& rows) {
  SweepPageBuilder page(h);
  for (const SweepRow& r : rows) page.add(r);
  return page.page();
}

}  // namespace korva
