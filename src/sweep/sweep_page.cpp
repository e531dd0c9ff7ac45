#include "sweep/sweep_page.h"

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

constexpr std::size_t kMaxTableRows = 500;

// The axis of a varied quantity: its name, and its unit in the deck (none
// for a factor).
plot::Axis axisOf(const std::string& name) {
  const DeckQuantity* q = findDeckQuantity(name);
  return {name, q ? std::string(q->unit) : std::string(), {}, {}};
}

std::string fixed(double v, int decimals) { return fixedText(v, decimals); }

using report::figure;

// The selected criterion when every variant that ran has the same one, else 0.
int commonSelected(const std::vector<SweepRow>& rows) {
  int sel = 0;
  for (const SweepRow& r : rows) {
    if (!r.ok) continue;
    if (sel == 0) sel = r.selected;
    if (r.selected != sel) return 0;
  }
  return sel;
}

std::string lineCharts(const SweepHeader& h, const std::vector<SweepRow>& rows) {
  const VaryRange& r = h.ranges[0];
  const int sel = commonSelected(rows);
  std::string out;
  for (int kind = 0; kind < 2; ++kind) {
    plot::Chart c;
    c.title = kind == 0 ? "Intermixed length against " + r.name
                        : "Downgraded tonnes against " + r.name;
    c.x = axisOf(r.name);
    c.y = {kind == 0 ? "intermixed length dist" : "downgraded, whole caster", kind == 0 ? "m" : "t",
           {}, {}};
    for (int k = 0; k < kCriteria; ++k) {
      plot::Series s;
      s.label = std::string(kCriterionLabels[static_cast<std::size_t>(k)]) +
                (k + 1 == sel ? " (selected)" : "");
      s.style = k;
      s.weight = k + 1 == sel ? 2.2 : 1.0;
      for (const SweepRow& row : rows) {
        s.x.push_back(row.values[0]);
        const SweepCriterion& cc = row.criteria[static_cast<std::size_t>(k)];
        s.y.push_back(row.ok ? (kind == 0 ? cc.dist : cc.tonnes) : NAN);
      }
      c.series.push_back(std::move(s));
    }
    // Open markers on the answer's points whose answer does not hold: the
    // selected criterion's value there is a bound, not a cut.
    plot::Series bound;
    bound.label = "answer does not hold (see its row)";
    bound.dots = bound.open = true;
    for (const SweepRow& row : rows) {
      if (!row.ok || row.holds) continue;
      const SweepCriterion& cc = row.criteria[static_cast<std::size_t>(row.selected - 1)];
      bound.x.push_back(row.values[0]);
      bound.y.push_back(kind == 0 ? cc.dist : cc.tonnes);
      bound.style = sel ? sel - 1 : 0;
    }
    if (!bound.x.empty()) c.series.push_back(std::move(bound));
    // Shaded where variants stopped: each run of stopped variants, reaching
    // half-way to the neighbouring variants.
    const double halfStep = r.count > 1 ? std::fabs(r.to - r.from) / (r.count - 1) / 2 : 0.5;
    for (std::size_t i = 0; i < rows.size();) {
      if (rows[i].ok) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j + 1 < rows.size() && !rows[j + 1].ok) ++j;
      const double a = rows[i].values[0], b = rows[j].values[0];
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

std::string colourMap(const SweepHeader& h, const std::vector<SweepRow>& rows) {
  const VaryRange &a = h.ranges[0], &b = h.ranges[1];
  plot::ColourMap m;
  const int sel = commonSelected(rows);
  m.title = "Intermixed length, selected criterion" +
            (sel ? std::string(" (") + kCriterionLabels[static_cast<std::size_t>(sel - 1)] + ")"
                 : std::string());
  m.x = axisOf(a.name);
  m.y = axisOf(b.name);
  m.value = {"intermixed length dist", "m", {}, {}};
  m.missingLabel = "variant stopped (see its row)";
  for (int i = 0; i < a.count; ++i) m.xs.push_back(rangeValue(a, i));
  for (int j = 0; j < b.count; ++j) m.ys.push_back(rangeValue(b, j));
  m.markedLabel = "answer does not hold (see its row)";
  m.values.assign(m.xs.size() * m.ys.size(), NAN);
  m.marked.assign(m.values.size(), false);
  for (const SweepRow& r : rows) {
    const std::size_t at = static_cast<std::size_t>(r.variant - 1);
    if (r.ok && at < m.values.size()) {
      m.values[at] = r.criteria[static_cast<std::size_t>(r.selected - 1)].dist;
      m.marked[at] = !r.holds;
    }
  }
  return figure(
      plot::renderSvg(m),
      "Each cell is one variant, coloured by the selected criterion's intermixed length; "
      "the white lines are contours at the values marked on the scale; a hatched cell is a "
      "variant whose answer does not hold.");
}

// The variants' warnings (or their notes) by their first line (what the
// message is about; the lines after it carry the variant's own numbers), in
// the order first met, each with the variants that gave it:
// "... (3 of 9 variants: 1, 2, 5)".
std::vector<std::string> messagesOfVariants(const std::vector<SweepRow>& rows, bool notes) {
  std::map<std::string, std::vector<std::int64_t>> given;
  std::vector<std::string> order;
  for (const SweepRow& r : rows) {
    for (std::size_t i = 0; i < r.warnings.size(); ++i) {
      if (r.isNote(i) != notes) continue;
      const std::string first = r.warnings[i].substr(0, r.warnings[i].find('\n'));
      auto& variants = given[first];
      if (variants.empty()) order.push_back(first);
      if (variants.empty() || variants.back() != r.variant) variants.push_back(r.variant);
    }
  }
  std::vector<std::string> items;
  for (const std::string& m : order) {
    const std::vector<std::int64_t>& v = given[m];
    std::string which;
    for (std::size_t i = 0; i < v.size() && i < 12; ++i)
      which += (i ? ", " : "") + std::to_string(v[i]);
    if (v.size() > 12) which += ", ...";
    items.push_back(m + "\n(" + std::to_string(v.size()) + " of " + std::to_string(rows.size()) +
                    " variants: " + which + ")");
  }
  return items;
}

}  // namespace

std::string sweepPage(const SweepHeader& h, const std::vector<SweepRow>& rows) {
  std::size_t ok = 0, doesNotHold = 0;
  for (const SweepRow& r : rows) {
    ok += r.ok ? 1 : 0;
    doesNotHold += r.ok && !r.holds ? 1 : 0;
  }
  std::string varied;
  for (const VaryRange& r : h.ranges) {
    if (!varied.empty()) varied += " by ";
    varied += r.name + " from " + shortestAsFloat(r.from) + " to " + shortestAsFloat(r.to) + " (" +
              std::to_string(r.count) + " value" + (r.count == 1 ? "" : "s") + ")";
  }

  std::string s;
  s.reserve(100000);
  s += report::pageHead("korva sweep " + h.jobId, report::notesStyle());
  s += "<header>\n<h1>Sweep of " + escapeXml(h.jobId) + ": intermixed product</h1>\n";
  s += "<p class=\"deck-title\">" + escapeXml(varied) + "</p>\n</header>\n";

  s += "<section class=\"answer\" id=\"answer\">\n";
  s += report::answerItem("variants", std::to_string(rows.size()));
  s += report::answerItem("ran to their end", std::to_string(ok));
  if (doesNotHold > 0) s += report::answerItem("answer does not hold", std::to_string(doesNotHold));
  s += report::answerItem("stopped by an input error", std::to_string(rows.size() - ok));
  // The shortest length among the answers that hold: a clipped one is a bound.
  const SweepRow* best = nullptr;
  for (const SweepRow& r : rows) {
    if (!r.ok || !r.holds) continue;
    const float d = r.criteria[static_cast<std::size_t>(r.selected - 1)].dist;
    if (!best || d < best->criteria[static_cast<std::size_t>(best->selected - 1)].dist) best = &r;
  }
  if (best) {
    std::string at;
    for (std::size_t i = 0; i < h.ranges.size(); ++i) {
      at += (i ? ", " : "") + h.ranges[i].name + " = " + shortestAsFloat(best->values[i]);
    }
    const SweepCriterion& c = best->criteria[static_cast<std::size_t>(best->selected - 1)];
    s += "<div class=\"item\"><div class=\"k\">shortest intermixed length (selected criterion)</div>"
         "<div class=\"v\">" + fixed(c.dist, 2) + " m, " + fixed(c.tonnes, 1) +
         " t</div><div class=\"n\">variant " + std::to_string(best->variant) + ": " +
         escapeXml(at) + "</div></div>\n";
  }
  s += "</section>\n";

  if (const std::vector<std::string> warnings = messagesOfVariants(rows, false); !warnings.empty())
    s += report::warningsBox("Warnings of the variants", warnings);
  else
    s += "<p class=\"no-warnings\">No variant gave a warning.</p>\n";
  if (const std::vector<std::string> notes = messagesOfVariants(rows, true); !notes.empty())
    s += report::notesList("Notes of the variants", notes);

  s += "<h2>How the intermix responds</h2>\n";
  if (h.ranges.size() == 1) {
    s += lineCharts(h, rows);
  } else if (h.ranges.size() == 2) {
    s += colourMap(h, rows);
  } else {
    s += "<p>A sweep of more than two quantities is not drawn; its rows are in the table below "
         "and in " + escapeXml(h.jobId) + "-sweep.csv.</p>\n";
  }

  s += "<h2>Variants</h2>\n";
  std::vector<report::Column> columns = {{"variant"}};
  for (const VaryRange& r : h.ranges) columns.push_back({r.name});
  for (const char* c : {"criterion", "dold (m)", "dnew (m)", "dist (m)", "tonnes"})
    columns.push_back({c});
  columns.push_back({"status", true});
  s += "<table class=\"variants\">\n" + report::headerRow(columns);
  for (std::size_t i = 0; i < rows.size() && i < kMaxTableRows; ++i) {
    const SweepRow& r = rows[i];
    s += "<tr><td>" + std::to_string(r.variant) + "</td>";
    for (double v : r.values) s += "<td>" + shortestAsFloat(v) + "</td>";
    if (r.ok) {
      const SweepCriterion& c = r.criteria[static_cast<std::size_t>(r.selected - 1)];
      s += "<td>" + std::string(kCriterionLabels[static_cast<std::size_t>(r.selected - 1)]) +
           "</td><td>" + fixed(c.dold, 2) + "</td><td>" + fixed(c.dnew, 2) + "</td><td>" +
           fixed(c.dist, 2) + "</td><td>" + fixed(c.tonnes, 1) + "</td><td class=\"name\">" +
           escapeXml(rowStatus(r));
      for (std::size_t k = 0; k < r.reasons.size(); ++k) s += (k ? ", " : ": ") + r.reasons[k];
      s += "</td>";
    } else {
      s += "<td></td><td></td><td></td><td></td><td></td><td class=\"name\">" + escapeXml(r.error) +
           "</td>";
    }
    s += "</tr>\n";
  }
  s += "</table>\n";
  if (rows.size() > kMaxTableRows) {
    s += "<p>The first " + std::to_string(kMaxTableRows) + " of " + std::to_string(rows.size()) +
         " variants; all of them are in " + escapeXml(h.jobId) + "-sweep.csv.</p>\n";
  }
  s += report::pageEnd("korva " + versionLine());
  return s;
}

}  // namespace korva
