// The page of a sweep: what it draws for one, two and more varied
// quantities, with stopped variants and warnings among the rows.
#include "sweep/sweep_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "report/page_checks.h"
#include "support/xml_check.h"
#include "version/version.h"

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
  // A row of the table: the selected criterion's cuts, length and tonnes
  // (the first is the shortest answer).
  EXPECT_NE(
      page.find(
          "<tr class=\"shortest\"><td>1</td><td>1</td><td>Ccs</td><td>-15.50</td><td>15.50</td>"
          "<td>31.00</td><td>124.0</td><td class=\"name\">ok (shortest that holds)</td></tr>"),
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

// Two varied quantities: a map of the length and one of the tonnes, each
// with a cell per variant, labelled contours and axes named by the deck's
// words with their units; the criterion codes explained under them.
TEST(SweepPage, TwoQuantitiesDrawLengthAndTonnesMapsWithLabelledContours) {
  Grid g;
  g.ranges = {{"openContent", 30, 60, 4}, {"speedScale", 1.2, 0.8, 5}};
  const std::string page = sweepPage({"slb1", g.ranges, g.size(), {}}, rowsOf(g, {7}));
  const auto svgs = svgElements(page);
  ASSERT_EQ(svgs.size(), 2u);
  for (std::size_t i = 0; i < svgs.size(); ++i) {
    const std::string& svg = svgs[i];
    auto doc = testing::parseXml(svg);
    ASSERT_TRUE(doc);
    EXPECT_NE(svg.find(i == 0 ? "<title>Intermixed length, selected criterion (Ccs)"
                              : "<title>Downgraded tonnes, selected criterion (Ccs)"),
              std::string::npos);
    EXPECT_NE(svg.find(i == 0 ? "intermixed length dist (m)" : "downgraded, whole caster (t)"),
              std::string::npos);
    // One cell per variant, the stopped one grey; contours between them,
    // each with its level written on it.
    const std::size_t cells = svg.find("<g class=\"cells\"");
    const std::string cellGroup = svg.substr(cells, svg.find("</g>", cells) - cells);
    EXPECT_EQ(count(cellGroup, "<rect"), 20);
    EXPECT_EQ(count(cellGroup, "#bbbbbb"), 1);
    const int contours = count(svg, "<path d=\"M") / 2;
    EXPECT_GE(contours, 1);
    EXPECT_EQ(count(svg, "class=\"contour-label\""), contours);
    EXPECT_NE(svg.find("tundish content at ladle open (t)"), std::string::npos);
    EXPECT_NE(svg.find("factor on every casting speed"), std::string::npos);
    EXPECT_EQ(svg.find("openContent"), std::string::npos);
    EXPECT_NE(svg.find("variant stopped"), std::string::npos);
  }
  // The tonnes map holds the tonnes: its scale reaches the largest, 4 x 50.
  EXPECT_NE(svgs[1].find(">200<"), std::string::npos);
  EXPECT_EQ(svgs[0].find(">200<"), std::string::npos);
  EXPECT_EQ(count(page,
                  "A16 16-point average, Acs average of surface and centreline, Ccs both "
                  "centreline and surface, Csf surface, Cct centreline."),
            1);
}

// A sweep of more variants than a printed page of rows tables only those
// that matter: the shortest and longest answers that hold, the first of those
// that do not hold and of those that stopped, and a regular sample; it says
// the CSV holds every row. A sweep of a page of rows tables every one.
TEST(SweepPage, ManyVariantsTableTheShortestLongestOffAndASample) {
  Grid g;
  g.ranges = {{"boxLen1", 1, 2, 61}, {"boxLen2", 1, 2, 61}};
  std::vector<SweepRow> rows = rowsOf(g, {5, 6, 3000});
  // The longest in the middle, the shortest near the end; ten that do not hold.
  rows[1999].criteria[2].dist = 9000;
  rows[3700].criteria[2].dist = 1;
  for (std::size_t v = 100; v < 110; ++v) rows[v - 1].holds = false;
  const std::string page = sweepPage({"slb1", g.ranges, g.size(), {}}, rows);
  const std::string table = testing::elementOf(page, "table", "class=\"variants\"");
  std::vector<std::int64_t> listed;
  const std::regex row(R"re(<tr(?: class="(\w+)")?><td>(\d+)</td>)re");
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row);
       it != std::sregex_iterator(); ++it)
    listed.push_back(std::stoll((*it)[2]));
  EXPECT_LE(listed.size(), SweepPageBuilder::kMaxTableRows);
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  auto has = [&](std::int64_t v) {
    return std::find(listed.begin(), listed.end(), v) != listed.end();
  };
  EXPECT_TRUE(has(2000) && has(3701));  // the longest and the shortest
  EXPECT_NE(table.find("<tr class=\"longest\"><td>2000</td>"), std::string::npos);
  EXPECT_NE(table.find("<tr class=\"shortest\"><td>3701</td>"), std::string::npos);
  EXPECT_TRUE(has(5) && has(6) && has(3000));  // every one that stopped
  for (std::int64_t v = 100; v < 100 + static_cast<std::int64_t>(SweepPageBuilder::kOffRows); ++v)
    EXPECT_TRUE(has(v)) << v;
  EXPECT_FALSE(has(100 + SweepPageBuilder::kOffRows));
  // The sample: one in every 156 variants from the first.
  for (std::int64_t v = 1; v <= g.size(); v += 156) EXPECT_TRUE(has(v)) << v;
  EXPECT_NE(page.find(std::to_string(listed.size()) + " of 3721 variants:"), std::string::npos);
  EXPECT_NE(page.find("slb1-sweep.csv holds every row."), std::string::npos);

  Grid small;
  small.ranges = {{"boxLen2", 1, 2, static_cast<int>(SweepPageBuilder::kMaxTableRows)}};
  const std::string all = sweepPage({"slb1", small.ranges, small.size(), {}}, rowsOf(small, {}));
  EXPECT_EQ(count(testing::elementOf(all, "table", "class=\"variants\""), "</td></tr>"),
            static_cast<int>(SweepPageBuilder::kMaxTableRows));
  EXPECT_EQ(all.find("holds every row"), std::string::npos);
}

// The builder keeps only what it draws: 100 000 variants of three
// quantities make a page of the size of a few hundred.
TEST(SweepPage, AHundredThousandVariantsMakeAPageOfAPrintedTable) {
  SweepHeader h{"slb1",
                {{"rho", 7000, 7100, 100}, {"boxLen1", 1, 2, 100}, {"boxLen2", 1, 2, 10}},
                100000,
                {}};
  SweepPageBuilder b(h);
  SweepRow r;
  r.ok = true;
  r.selected = 1;
  r.values = {7000, 1, 1};
  for (std::int64_t v = 1; v <= h.variants; ++v) {
    r.variant = v;
    r.criteria[0] = {0, 1, static_cast<float>(v % 977), 1};
    b.add(r);
  }
  const std::string page = b.page();
  EXPECT_LT(page.size(), 30000u);
  EXPECT_LE(count(page, "</td></tr>"), static_cast<int>(SweepPageBuilder::kMaxTableRows));
}

// The footer names korva once, with its version.
TEST(SweepPage, TheFooterNamesKorvaOnce) {
  Grid g;
  g.ranges = {{"boxLen2", 1, 2, 2}};
  const std::string footer =
      testing::elementOf(sweepPage({"slb1", g.ranges, g.size(), {}}, rowsOf(g, {})), "footer", "");
  EXPECT_NE(footer.find(versionLine()), std::string::npos);
  EXPECT_EQ(footer.find("korva korva"), std::string::npos);
}

// "The case" gives the day of the sweep, the deck's model parameters and
// the level of the grids, as the header keeps them from the JSON.
TEST(SweepPage, TheCaseGivesTheRunDateAndTheDecksModel) {
  Grid g;
  g.ranges = {{"boxLen2", 1, 2, 2}};
  SweepHeader h{"slb1", g.ranges, g.size(), {}};
  h.gridResolution = 2;
  h.runDate = "2026-12-25";
  h.deckModel = RunModel{{0.4f, 0.15f, 0.15f, 0.05f, 0.15f, 0.1f}, -1, 1.5f, 2.0f, 0.001f};
  const std::string kase =
      testing::elementOf(sweepPage(h, rowsOf(g, {})), "section", "data-part=\"case\"");
  for (const char* shown :
       {"m1 0.400, m2 0.150, p1 0.150, p2 0.050, d1 0.150, d2 0.100", "1.50 m and 2.00 m",
        "0.001 m2/s", "grids</th><td class=\"name\">2</td>", "Run on 2026-12-25"})
    EXPECT_NE(kase.find(shown), std::string::npos) << shown << " in " << kase;
}

TEST(SweepPage, MoreQuantitiesAreTabledNotDrawn) {
  Grid g;
  g.ranges = {{"rho", 7000, 7100, 2}, {"boxLen1", 1, 2, 2}, {"boxLen2", 1, 2, 2}};
  const std::string page = sweepPage({"slb1", g.ranges, g.size(), {}}, rowsOf(g, {}));
  EXPECT_TRUE(svgElements(page).empty());
  EXPECT_EQ(count(testing::elementOf(page, "table", "class=\"variants\""), "</td></tr>"), 8);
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
