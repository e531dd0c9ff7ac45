// The page of a sweep: what it draws for one, two and more varied
// quantities, with stopped variants and warnings among the rows.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "report/page_checks.h"
#include "support/xml_check.h"
#include "sweep/sweep_page.h"

namespace korva {
namespace {

using testing::fetchesIn;
using testing::svgElements;

// Rows of a grid with made-up numbers: criterion k has dist 10 k + the
// variant number; variants listed in `stopped` stopped.
std::vector<SweepRow> rowsOf(const Grid& g, const std::vector<std::int64_t>& stopped) {
  std::vector<SweepRow> rows;
  for (std::int64_t v = 1; v <= g.size(); ++v) {
    SweepRow r;
    r.variant = v;
    r.values = g.values(v);
    r.ok = std::find(stopped.begin(), stopped.end(), v) == stopped.end();
    if (r.ok) {
      for (int k = 0; k < kCriteria; ++k) {
        const float d = static_cast<float>(10 * (k + 1) + v);
        r.criteria[static_cast<std::size_t>(k)] = {-d / 2, d / 2, d, 4 * d};
      }
      r.selected = 3;
      r.warnings = {"slb1.inp line 10: Element 'Cr    ' in old heat is always in spec"};
      r.kinds = {MessageKind::Note};
      if (v % 2 == 0) {
        r.warnings.push_back("WARNING: Mixing range exceeds simulation domain!,\nfrom " +
                             std::to_string(v));
        r.kinds.push_back(MessageKind::Warning);
      }
    } else {
      r.error = "ERROR: Box model region exceeds metallurgical length! <&>";
    }
    rows.push_back(r);
  }
  return rows;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SweepPage, OneQuantityDrawsLengthAndTonnesOfEveryCriterionTheSelectedStrongest) {
  Grid g;
  g.ranges = {{"boxLen2", 1, 30, 7}};
  const std::string page = sweepPage({"slb1", g.ranges, g.size(), {}}, rowsOf(g, {6, 7}));
  EXPECT_TRUE(fetchesIn(page).empty());
  EXPECT_EQ(testing::shellProblem(page, "korva sweep slb1"), "");
  const auto svgs = svgElements(page);
  ASSERT_EQ(svgs.size(), 2u);
  for (const std::string& svg : svgs) {
    ASSERT_TRUE(testing::parseXml(svg)) << svg.substr(0, 300);
    EXPECT_EQ(count(svg, "<g class=\"series\""), kCriteria);
    // The selected criterion (Ccs) named so and drawn wider than the others.
    EXPECT_NE(svg.find("Ccs (selected)"), std::string::npos);
    std::smatch m;
    std::vector<double> widths;
    const std::regex series("<g class=\"series\"[^>]*stroke-width=\"([0-9.]+)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), series); it != std::sregex_iterator(); ++it) {
      widths.push_back(std::stod((*it)[1]));
    }
    ASSERT_EQ(widths.size(), 5u);
    for (int k : {0, 1, 3, 4}) EXPECT_GT(widths[2], 1.5 * widths[k]);
    EXPECT_NE(svg.find("variants that stopped"), std::string::npos);
  }
  EXPECT_NE(page.find("(m)"), std::string::npos);
  // A row of the table: the selected criterion's cuts, length and tonnes.
  EXPECT_NE(page.find("<tr><td>1</td><td>1</td><td>Ccs</td><td>-15.50</td><td>15.50</td>"
                      "<td>31.00</td><td>124.0</td><td class=\"name\">ok</td></tr>"),
            std::string::npos);
  // Each kind of warning once, with the variants that gave it, in the
  // warnings box; the notes in the quiet list after it.
  EXPECT_EQ(count(page, "Mixing range exceeds simulation domain"), 1);
  const std::size_t box = page.find("<section class=\"warnings\"");
  const std::size_t notes = page.find("<section class=\"notes\"");
  ASSERT_NE(box, std::string::npos);
  ASSERT_NE(notes, std::string::npos);
  EXPECT_LT(box, notes);
  const std::string warnings = page.substr(box, notes - box);
  EXPECT_NE(warnings.find("Mixing range exceeds simulation domain!,\n(2 of 7 variants: 2, 4)"),
            std::string::npos);
  EXPECT_EQ(warnings.find("always in spec"), std::string::npos);
  EXPECT_NE(page.find("always in spec\n(5 of 7 variants: 1, 2, 3, 4, 5)", notes),
            std::string::npos);
  // The stopped variants' messages in the table, escaped.
  EXPECT_EQ(count(page, "metallurgical length! &lt;&amp;&gt;"), 2);
}

// A criterion is named the selected one only when every variant that ran
// selected it: one later variant selecting another, before or after it in
// the list of criteria, leaves every line plain.
TEST(SweepPage, TheSelectedCriterionIsNamedOnlyWhenEveryVariantSelectsIt) {
  for (const auto& [other, named] :
       {std::pair{3, true}, std::pair{4, false}, std::pair{2, false}}) {
    SCOPED_TRACE(other);
    Grid g;
    g.ranges = {{"boxLen2", 1, 30, 7}};
    std::vector<SweepRow> rows = rowsOf(g, {1});
    rows[4].selected = other;
    const auto svgs = svgElements(sweepPage({"slb1", g.ranges, g.size(), {}}, rows));
    ASSERT_EQ(svgs.size(), 2u);
    for (const std::string& svg : svgs)
      EXPECT_EQ(svg.find("(selected)") != std::string::npos, named);
  }
}

TEST(SweepPage, TwoQuantitiesDrawAColourMapWithContours) {
  Grid g;
  g.ranges = {{"openContent", 30, 60, 4}, {"speedScale", 1.2, 0.8, 5}};
  const std::string page = sweepPage({"slb1", g.ranges, g.size(), {}}, rowsOf(g, {7}));
  const auto svgs = svgElements(page);
  ASSERT_EQ(svgs.size(), 1u);
  const std::string& svg = svgs[0];
  auto doc = testing::parseXml(svg);
  ASSERT_TRUE(doc);
  // One cell per variant, the stopped one grey; contours between them.
  const std::size_t cells = svg.find("<g class=\"cells\"");
  const std::string cellGroup = svg.substr(cells, svg.find("</g>", cells) - cells);
  EXPECT_EQ(count(cellGroup, "<rect"), 20);
  EXPECT_EQ(count(cellGroup, "#bbbbbb"), 1);
  EXPECT_GE(count(svg, "<path d=\"M"), 2);
  EXPECT_NE(svg.find("openContent (t)"), std::string::npos);
  EXPECT_NE(svg.find("variant stopped"), std::string::npos);
}

TEST(SweepPage, MoreQuantitiesAreTabledNotDrawn) {
  Grid g;
  g.ranges = {{"rho", 7000, 7100, 2}, {"boxLen1", 1, 2, 2}, {"boxLen2", 1, 2, 2}};
  const std::string page = sweepPage({"slb1", g.ranges, g.size(), {}}, rowsOf(g, {}));
  EXPECT_TRUE(svgElements(page).empty());
  EXPECT_EQ(count(page, "<tr><td>"), 8);
  EXPECT_NE(page.find("not drawn"), std::string::npos);
}

// The grid's values as the runs used them, the shortest decimal of each
// float: 0.12345679 (not 0.123457), 2.2 (not 2.1999999999999997).
TEST(SweepPage, VariedValuesAreTheShortestDecimalsOfTheirFloats) {
  Grid g;
  g.ranges = {{"boxLen1", 0.123456789, 1, 2}, {"boxLen2", 2, 2.3, 4}};
  const std::string page = sweepPage({"slb1", g.ranges, g.size(), {}}, rowsOf(g, {}));
  EXPECT_NE(page.find("boxLen1 from 0.12345679 to 1 (2 values)"), std::string::npos);
  EXPECT_NE(page.find("<td>0.12345679</td><td>2.2</td>"), std::string::npos);
  EXPECT_EQ(page.find("2.1999999999999997"), std::string::npos);
}

// Variants whose answer does not hold are marked where they are drawn (open
// markers on the line charts, hatched cells on the map), say so with their
// reasons in the table, and are not offered as the shortest length.
TEST(SweepPage, VariantsWhoseAnswerDoesNotHoldAreMarkedOnEveryDrawing) {
  struct Case {
    std::vector<VaryRange> ranges;
    std::vector<std::int64_t> notHeld, stopped;
  };
  for (const Case& c :
       {Case{{{"boxLen2", 1, 30, 7}}, {1, 3}, {6}},
        Case{{{"openContent", 30, 60, 4}, {"speedScale", 1.2, 0.8, 5}}, {1, 2, 9}, {7}}}) {
    Grid g;
    g.ranges = c.ranges;
    std::vector<SweepRow> rows = rowsOf(g, c.stopped);
    for (std::int64_t v : c.notHeld) {
      rows[static_cast<std::size_t>(v - 1)].holds = false;
      rows[static_cast<std::size_t>(v - 1)].reasons = {"mixing_past_new_end",
                                                       "new_heat_outside_grade"};
    }
    const std::string page = sweepPage({"slb1", g.ranges, g.size(), {}}, rows);
    SCOPED_TRACE(c.ranges.size());
    const int marked = static_cast<int>(c.notHeld.size());
    EXPECT_TRUE(fetchesIn(page).empty());
    for (const std::string& svg : svgElements(page)) {
      ASSERT_TRUE(testing::parseXml(svg)) << svg.substr(0, 300);
      EXPECT_NE(svg.find("answer does not hold (see its row)"), std::string::npos);
      if (c.ranges.size() == 1) {
        const std::size_t open = svg.find("<g class=\"series dots open\">");
        ASSERT_NE(open, std::string::npos);
        EXPECT_EQ(count(svg.substr(open, svg.find("</g>", open) - open), "<circle"), marked);
      } else {
        const std::size_t at = svg.find("<g class=\"marked\"");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(count(svg.substr(at, svg.find("</g>", at) - at), "<path class=\"hatch\""),
                  marked);
      }
    }
    EXPECT_EQ(count(page, "does not hold: mixing_past_new_end, new_heat_outside_grade</td>"),
              marked);
    // Variant 1 has the shortest length, but it does not hold: variant 2 is
    // the shortest that holds (variant 3 where 2 does not hold either).
    const std::string shortest = c.ranges.size() == 1 ? "variant 2: " : "variant 3: ";
    EXPECT_NE(page.find(shortest), std::string::npos);
  }
  // Rows that all hold draw no marks.
  Grid g;
  g.ranges = {{"openContent", 30, 60, 4}, {"speedScale", 1.2, 0.8, 5}};
  const std::string page = sweepPage({"slb1", g.ranges, g.size(), {}}, rowsOf(g, {}));
  EXPECT_EQ(page.find("class=\"hatch\""), std::string::npos);
  EXPECT_EQ(page.find("answer does not hold (see its row)"), std::string::npos);
  EXPECT_EQ(page.find("does not hold:"), std::string::npos);
}

// The answer box of a sweep: its counts, and the shortest intermixed length
// among the answers that hold with its tonnes, its variant and the values
// it ran with; neither the longest nor a later variant of the same length.
TEST(SweepPage, TheAnswerBoxNamesTheShortestVariantThatHolds) {
  struct Case {
    const char* name;
    std::vector<float> dist;  // the selected criterion's, by variant
    std::vector<std::int64_t> stopped, notHeld;
    std::string shortest, variant;  // the shortest's figure and note; none when empty
  };
  const Case cases[] = {
      {"shortest between longer ones",
       {14, 12, 9, 17, 11},
       {},
       {},
       "9.00 m, 36.0 t",
       "variant 3: boxLen2 = 2"},
      {"a tie goes to the first",
       {14, 9, 12, 9, 17},
       {},
       {},
       "9.00 m, 36.0 t",
       "variant 2: boxLen2 = 1.5"},
      {"the longest first, the shortest last",
       {17, 12, 14, 11, 9},
       {},
       {},
       "9.00 m, 36.0 t",
       "variant 5: boxLen2 = 3"},
      {"the shortest stopped, the next does not hold",
       {14, 12, 9, 17, 11.25f},
       {3},
       {2},
       "11.25 m, 45.0 t",
       "variant 5: boxLen2 = 3"},
      {"none holds", {14, 12, 9, 17, 11}, {1, 2}, {3, 4, 5}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid g;
    g.ranges = {{"boxLen2", 1, 3, 5}};
    std::vector<SweepRow> rows = rowsOf(g, c.stopped);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const float d = c.dist[i];
      if (rows[i].ok) rows[i].criteria[2] = {-d / 2, d / 2, d, 4 * d};
    }
    for (std::int64_t v : c.notHeld) rows[static_cast<std::size_t>(v - 1)].holds = false;
    std::vector<testing::AnswerItem> want = {
        {"variants", "5", ""}, {"ran to their end", std::to_string(5 - c.stopped.size()), ""}};
    if (!c.notHeld.empty())
      want.push_back({"answer does not hold", std::to_string(c.notHeld.size()), ""});
    want.push_back({"stopped by an input error", std::to_string(c.stopped.size()), ""});
    if (!c.shortest.empty())
      want.push_back({"shortest intermixed length (selected criterion)", c.shortest, c.variant});
    const std::vector<testing::AnswerItem> got =
        testing::answerItems(sweepPage({"slb1", g.ranges, g.size(), {}}, rows));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].key, want[i].key);
      EXPECT_EQ(got[i].value, want[i].value) << want[i].key;
      EXPECT_EQ(got[i].note, want[i].note) << want[i].key;
    }
  }
}

}  // namespace
}  // namespace korva
