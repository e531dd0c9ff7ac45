#include "report/page.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "report/page_checks.h"
#include "report/report_fixture.h"
#include "report/report_json.h"
#include "support/xml_check.h"

namespace korva::report {
namespace {

using korva::testing::allTexts;
using korva::testing::fetchesIn;
using korva::testing::parseXml;
using korva::testing::smallResult;
using korva::testing::svgElements;
using korva::testing::withVerdict;

std::string pageOf(const nlohmann::json& j) { return *reportPageFromJson(j.dump(), "tst1.json"); }

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ReportPage, OnePlotPerElementAndEveryPlotWellFormed) {
  const std::string page = pageOf(smallResult());
  const auto svgs = svgElements(page);
  // Transition, two elements, casting speed, tundish content, tundish outlet.
  ASSERT_EQ(svgs.size(), 6u);
  std::string titles;
  for (const std::string& svg : svgs) {
    const auto doc = parseXml(svg);
    ASSERT_TRUE(doc) << svg.substr(0, 300);
    titles += korva::testing::firstText(xmlDocGetRootElement(doc.get()), "title") + "|";
  }
  EXPECT_EQ(titles,
            "Transition along the product (criterion 3, Ccs)|C|Mn|Casting speed|Tundish content|"
            "Tundish outlet concentration|");
  EXPECT_TRUE(fetchesIn(page).empty()) << fetchesIn(page).front();
  EXPECT_EQ(korva::testing::shellProblem(page, "korva report tst1"), "");

  nlohmann::json noOutlet = smallResult();
  noOutlet["tundish_outlet"] = nullptr;
  EXPECT_EQ(svgElements(pageOf(noOutlet)).size(), 5u);
}

TEST(ReportPage, AnswerWarningsAndCriteriaFromTheResult) {
  const std::string page = pageOf(smallResult());
  for (const char* shown :
       {"13.83 m", "-1.23 m", "12.60 m", "C / Mn", "58.8 t", "29.4 t per strand",
        "2 strands x 13.83 m x 2.13 t/m", "criterion 3 (Ccs)", "Warnings of the run (2)",
        "tst1.inp line 12: Casting speed &lt; 0.2 m/min &amp; beyond the model&#39;s scope",
        "Results are not reliable", "Criterion 5 (Cct): centerline only",
        "<td class=\"name\">C</td><td>-1.23</td><td>11.60</td><td>12.83</td>"})
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  // Five tables of the criteria, each with one row per element and the case's row.
  EXPECT_EQ(count(page, "<table class=\"criteria\">"), 5);
  EXPECT_EQ(count(page, "<tr class=\"overall\">"), 5);
  EXPECT_EQ(count(page, "(selected)"), 1);
  // The deck's own text is shown, never taken as markup.
  EXPECT_NE(page.find("Test case &lt;b&gt;&amp;amp; &quot;quotes&quot;"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST(ReportPage, ZonesAndCutsOfTheSelectedCriterion) {
  const auto svgs = svgElements(pageOf(smallResult()));
  const auto doc = parseXml(svgs.front());
  const std::string texts = allTexts(xmlDocGetRootElement(doc.get()), "text");
  for (const char* t : {"old grade|", "intermixed|", "new grade|", "old cut -1.23 m|", "new cut 12.60 m|",
                        "old cut level 0.1667 (C)|", "new cut level 0.8571 (Mn)|",
                        "distance from the transition point (m)|"})
    EXPECT_NE(texts.find(t), std::string::npos) << t << " in " << texts;

  // A new cut before the old one: nothing is intermixed, either grade fits between.
  nlohmann::json early = smallResult();
  early["selected"]["dold"] = 3.0;
  early["selected"]["dnew"] = 1.0;
  const auto doc2 = parseXml(svgElements(pageOf(early)).front());
  const std::string texts2 = allTexts(xmlDocGetRootElement(doc2.get()), "text");
  EXPECT_NE(texts2.find("either grade|"), std::string::npos);
  EXPECT_EQ(texts2.find("intermixed|"), std::string::npos);
}

// The legends of the transition at the edges of its zones: equal cuts and
// cuts at the ends of the evaluated length leave nothing to either grade; a
// new cut a hair before the old one does.
TEST(ReportPage, ZoneLegendsAtTheirEdges) {
  struct Case {
    const char* name;
    double dold, dnew;
    std::string legend;  // the legend's first entries: the zones, then the cuts after the levels
  };
  const std::string lines =
      "16-point average|surface/centreline average|centreline|surface|old cut level 0.1667 "
      "(C)|new cut level 0.8571 (Mn)|";
  const Case cases[] = {
      {"equal cuts", 4.0, 4.0,
       "old grade|intermixed|new grade|" + lines + "old cut 4.00 m|new cut 4.00 m|"},
      {"cuts at the ends", -5.0, 20.0,
       "old grade|intermixed|new grade|" + lines + "old cut -5.00 m|new cut 20.00 m|"},
      {"new cut just before the old", 4.0, 3.999,
       "old grade|either grade|new grade|" + lines + "old cut 4.00 m|new cut 4.00 m|"},
  };
  for (const Case& c : cases) {
    nlohmann::json r = smallResult();
    r["selected"]["dold"] = c.dold;
    r["selected"]["dnew"] = c.dnew;
    const std::string svg = svgElements(pageOf(r)).front();
    const auto legend = parseXml(korva::testing::elementOf(svg, "g", "class=\"legend\""));
    ASSERT_TRUE(legend) << c.name;
    EXPECT_EQ(allTexts(xmlDocGetRootElement(legend.get()), "text"), c.legend) << c.name;
  }
}

// Each figure of the answer box in its own item, with the note under it:
// the cuts from the meniscus at ladle open first (the heat boundary lies
// heatb above it), then from the transition point; the box's tonnes are the
// caster's, one strand's stand in the note.
TEST(ReportPage, AnswerBoxFiguresStandInTheirOwnItems) {
  using korva::testing::AnswerItem;
  using korva::testing::answerItems;
  const std::string criterion =
      "criterion 3 (Ccs): satisfy criterion for both surface and centerline";
  const std::string meniscus = "from the meniscus at ladle open";
  const std::vector<AnswerItem> asWritten = {
      {"Old cut (end of old grade)", "-1.23 m", meniscus},
      {"New cut (start of new grade)", "12.60 m", meniscus},
      {"Cuts from the transition point (meniscus at ladle open)", "-1.23 m / 12.60 m",
       "the transition point is the meniscus at ladle open"},
      {"Intermixed length", "13.83 m", criterion},
      {"Downgraded", "58.8 t", "29.4 t per strand (2 strands x 13.83 m x 2.13 t/m)"},
      {"Critical elements", "C / Mn", "C sets the old cut, Mn the new cut"}};
  // A heat boundary 2.5 m up and three strands: 3 x 29.39 t on the caster.
  nlohmann::json moved = smallResult();
  moved["case"]["heat_boundary"]["offset_m"] = 2.5;
  moved["case"]["strands"] = 3;
  moved["criteria"][2]["tonnes"] = 88.17;
  const std::vector<AnswerItem> boundary = {
      {"Old cut (end of old grade)", "1.27 m", meniscus},
      {"New cut (start of new grade)", "15.10 m", meniscus},
      {"Cuts from the transition point (heat boundary)", "-1.23 m / 12.60 m",
       "the heat boundary is 2.50 m above the meniscus at ladle open"},
      {"Intermixed length", "13.83 m", criterion},
      {"Downgraded", "88.2 t", "29.4 t per strand (3 strands x 13.83 m x 2.13 t/m)"},
      {"Critical elements", "C / Mn", "C sets the old cut, Mn the new cut"}};
  // A new cut before the old one: the box says that nothing is downgraded.
  nlohmann::json crossed = smallResult();
  crossed["selected"]["dold"] = 3.0;
  crossed["selected"]["dnew"] = 1.0;
  crossed["selected"]["total"] = 0.0;
  const std::vector<AnswerItem> early = {
      {"Old cut (end of old grade)", "3.00 m", meniscus},
      {"New cut (start of new grade)", "1.00 m", meniscus},
      {"Cuts from the transition point (meniscus at ladle open)", "3.00 m / 1.00 m",
       "the transition point is the meniscus at ladle open"},
      {"Intermixed length", "0.00 m",
       criterion +
           ". A new cut before the old cut (dnew &lt; dold) means that no part of the product "
           "needs downgrading: the dividing line between the two grades can be anywhere between "
           "the new cut and the old cut."},
      {"Downgraded", "58.8 t", "29.4 t per strand (2 strands x 13.83 m x 2.13 t/m)"},
      {"Critical elements", "C / Mn", "C sets the old cut, Mn the new cut"}};
  for (const auto& [document, want] : {std::pair{smallResult(), asWritten},
                                       std::pair{moved, boundary}, std::pair{crossed, early}}) {
    const std::vector<AnswerItem> got = answerItems(pageOf(document));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].key, want[i].key);
      EXPECT_EQ(got[i].value, want[i].value) << want[i].key;
      EXPECT_EQ(got[i].note, want[i].note) << want[i].key;
    }
  }
}

// Each element's plot draws the case's cuts as "old cut / new cut" and the
// element's own cuts, where they differ and lie inside the evaluated
// length, quietly under the element's name.
TEST(ReportPage, ElementPlotsNameTheirOwnCutsApart) {
  nlohmann::json r = smallResult();  // C: -1.23 / 11.60, Mn: -0.23 / 12.60; the case -1.23 / 12.60
  r["criteria"][2]["elements"][1]["dnew"] = 20.0;  // Mn's new cut on the end: no cut of its own
  const auto svgs = svgElements(pageOf(r));
  ASSERT_GE(svgs.size(), 3u);
  const auto c = parseXml(svgs[1]);
  const auto mn = parseXml(svgs[2]);
  const std::string cTexts = allTexts(xmlDocGetRootElement(c.get()), "text");
  const std::string mnTexts = allTexts(xmlDocGetRootElement(mn.get()), "text");
  for (const char* t : {"old cut -1.23 m|", "new cut 12.60 m|", "C: 11.60 m|"})
    EXPECT_NE(cTexts.find(t), std::string::npos) << t << " in " << cTexts;
  EXPECT_EQ(cTexts.find("C: -1.23 m"), std::string::npos) << cTexts;  // the case's own old cut
  EXPECT_NE(mnTexts.find("Mn: -0.23 m|"), std::string::npos) << mnTexts;
  EXPECT_EQ(mnTexts.find("Mn: 20.00 m"), std::string::npos) << mnTexts;
  EXPECT_EQ(count(svgs[1], "class=\"marker quiet\""), 1);
}

// With the counter known (from JOB.json or korva report's option, which
// wins), the profile charts are drawn a second time on the counter's axis,
// the view by distance shown first and as the page without a counter draws
// it; without the counter the page holds no switch.
TEST(ReportPage, TheProfilesOnTheCounterAxisWhenTheCounterIsKnown) {
  nlohmann::json r = smallResult();
  r["case"]["heat_boundary"]["offset_m"] = 0.5;
  r["selected"]["dold_counter_m"] = 5.0;  // another counter's, replaced by the option's
  r["selected"]["dnew_counter_m"] = 6.0;
  const std::string plain = pageOf(smallResult());
  const std::string page = *reportPageFromJson(r.dump(), "tst1.json", 1000.0);
  EXPECT_EQ(plain.find("axis-counter"), std::string::npos);
  const auto plainSvgs = svgElements(plain);
  const auto svgs = svgElements(page);
  ASSERT_EQ(svgs.size(), plainSvgs.size() + 3);  // the transition and each element again
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(svgs[i], plainSvgs[i]) << i;
  // (-1.23 + 0.5) + 1000 and (12.6 + 0.5) + 1000, in single precision.
  EXPECT_NE(page.find(">999.27 m / 1013.10 m<"), std::string::npos);
  const std::size_t distance = page.find("<div class=\"by-distance\">");
  const std::size_t counter = page.find("<div class=\"by-counter\">");
  ASSERT_NE(distance, std::string::npos);
  ASSERT_LT(distance, counter);
  EXPECT_LT(page.find("id=\"axis-distance\" class=\"axis-choice\" checked>"), distance);
  const std::string expected[][4] = {
      {"cast-length counter (m)|", "old cut 999.27 m|", "new cut 1013.10 m|", "intermixed|"},
      {"cast-length counter (m)|", "old cut 999.27 m|", "new cut 1013.10 m|", "C: 1012.10 m|"},
      {"cast-length counter (m)|", "old cut 999.27 m|", "new cut 1013.10 m|", "Mn: 1000.27 m|"}};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& svg = svgs[3 + i];
    EXPECT_GT(page.find(svg), counter);
    const auto doc = parseXml(svg);
    ASSERT_TRUE(doc);
    const std::string texts = allTexts(xmlDocGetRootElement(doc.get()), "text");
    for (const std::string& t : expected[i])
      EXPECT_NE(texts.find(t), std::string::npos) << t << " in " << texts;
    EXPECT_EQ(texts.find("distance from the transition point"), std::string::npos) << texts;
  }
  // No id of the page twice: each drawing's patterns stay its own.
  const std::regex id(R"re(id="([^"]+)")re");
  std::set<std::string> ids;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), id); it != std::sregex_iterator();
       ++it)
    EXPECT_TRUE(ids.insert((*it)[1].str()).second) << (*it)[1].str();
}

// "The case" comes last, with the model parameters and the run date that
// tell two prints apart; a result that kept neither still draws its page.
TEST(ReportPage, TheCaseHoldsTheModelParametersAndTheRunDate) {
  nlohmann::json r = withVerdict(nlohmann::json::array());
  r["resolution"] = 1;
  r["run_date"] = "2026-12-25";
  r["model"] = {{"fractions",
                 {{"rows", -1},
                  {"ladle_open",
                   {{"vf_m1", 0.4},
                    {"vf_m2", 0.15},
                    {"vf_p1", 0.15},
                    {"vf_p2", 0.05},
                    {"vf_d1", 0.15},
                    {"vf_d2", 0.1}}}}},
                {"box_lengths_m", {1.5, 2.0}},
                {"base_dispersion_m2_per_s", 0.001}};
  const std::string page = pageOf(r);
  EXPECT_EQ(korva::testing::partOrderProblem(page), "");
  const std::string kase = korva::testing::elementOf(page, "section", "data-part=\"case\"");
  for (const char* shown : {"m1 0.400, m2 0.150, p1 0.150, p2 0.050, d1 0.150, d2 0.100",
                            "tundish fractions at ladle open", "1.50 m and 2.00 m", "0.001 m2/s",
                            "1 (the base model)", "Run on 2026-12-25 with korva 0.3.0.", "C</td>"})
    EXPECT_NE(kase.find(shown), std::string::npos) << shown << " in " << kase;
  const std::string old = pageOf(smallResult());
  EXPECT_EQ(korva::testing::partOrderProblem(old), "");
  EXPECT_NE(old.find("Run on a day the result does not record with korva 0.3.0."),
            std::string::npos);
  EXPECT_EQ(old.find("class=\"model\""), std::string::npos);

  nlohmann::json badDate = r;
  badDate["run_date"] = "2026-13-01";
  EXPECT_EQ(reportPageFromJson(badDate.dump(), "tst1.json").error().text(),
            "tst1.json: run_date: expected a date YYYY-MM-DD");
  nlohmann::json oneBox = r;
  oneBox["model"]["box_lengths_m"] = {1.5};
  EXPECT_EQ(reportPageFromJson(oneBox.dump(), "tst1.json").error().text(),
            "tst1.json: model.box_lengths_m: expected two numbers");
}

// A run's own value may hold deck text in another encoding: the page
// shows it with U+FFFD and every drawing stays well-formed XML.
TEST(ReportPage, DeckTextThatIsNotUtf8) {
  ResultJson value = ResultJson::parse(smallResult().dump());
  value["title"] = "Nuance \xE9t\xE9";
  value["case"]["elements"][1]["name"] = "Mn\xB5";
  value["profiles"]["elements"][1]["name"] = "Mn\xB5";
  for (auto& c : value["criteria"]) c["elements"][1]["name"] = "Mn\xB5";
  const std::string page = *reportPageFromValue(value, "tst1.json");
  EXPECT_NE(page.find("Nuance \xEF\xBF\xBDt\xEF\xBF\xBD"), std::string::npos);
  for (const std::string& svg : svgElements(page)) EXPECT_TRUE(parseXml(svg)) << svg.substr(0, 200);
}

std::string value(const std::string& v) { return "<div class=\"v\">" + v + "</div>"; }

// The answer box of each verdict: a clipped cut is a bound, a heat outside
// its grade has no cut on its side, the reasons stand above the warnings.
TEST(ReportPage, AnswerBoxSaysWhetherTheAnswerHolds) {
  using nlohmann::json;
  const json newEnd = {
      {"code", "mixing_past_new_end"},
      {"text", "the mixing runs past the new end of the evaluated length (20.00 m)"},
      {"criterion", 3}};
  const json oldEnd = {
      {"code", "mixing_past_old_end"},
      {"text", "the mixing runs past the old end of the evaluated length (-5.00 m)"},
      {"criterion", 3}};
  const json otherEnd = {
      {"code", "mixing_past_new_end"},
      {"text", "the mixing runs past the new end of the evaluated length (20.00 m)"},
      {"criterion", 5}};
  const json newOutside = {
      {"code", "new_heat_outside_grade"},
      {"text", "the new heat is outside its grade: C 0.06 with the grade 0.08 to 0.12"},
      {"element", "C"}};
  const json oldOutside = {
      {"code", "old_heat_outside_grade"},
      {"text", "the old heat is outside its grade: Mn 0.75 with the grade 0.8 to 0.9"},
      {"element", "Mn"}};
  const json massBalance = {{"code", "mass_balance_not_reliable"},
                            {"text", "the tundish's mass balance is not reliable"}};
  struct Case {
    const char* name;
    json reasons;
    std::vector<std::string> shown, absent;
  };
  const std::string noNewCut = "no cut: the new heat is outside its grade";
  const std::string noOldCut = "no cut: the old heat is outside its grade";
  const Case cases[] = {
      {"holds",
       json::array(),
       {value("13.83 m"), value("-1.23 m"), value("12.60 m"), value("58.8 t")},
       {"id=\"verdict\"", "id=\"other-criteria\"", "at least", "at most", "no cut"}},
      {"clipped new end",
       {newEnd},
       {value("at least 13.83 m"), value("-1.23 m"), value("at least 12.60 m"),
        value("at least 58.8 t"), "at least 29.4 t per strand", "<h2>The answer does not hold</h2>",
        "<li>the mixing runs past the new end of the evaluated length (20.00 m)</li>"},
       {"at most", "no cut"}},
      {"clipped old end",
       {oldEnd},
       {value("at least 13.83 m"), value("at most -1.23 m"), value("12.60 m"),
        value("at least 58.8 t"), "(-5.00 m)</li>"},
       {"no cut"}},
      {"new heat outside grade",
       {newOutside},
       {value(noNewCut), value("-1.23 m"), "<h2>The answer does not hold</h2>",
        "C 0.06 with the grade 0.08 to 0.12"},
       {"at least", value("13.83 m"), value("58.8 t"), noOldCut, "t per strand"}},
      {"old heat outside grade",
       {oldOutside},
       {value(noOldCut), value("12.60 m"), "Mn 0.75 with the grade 0.8 to 0.9"},
       {"at least", value("-1.23 m"), noNewCut}},
      {"mass balance",
       {massBalance},
       {value("13.83 m"), "<h2>The answer does not hold</h2>",
        "the tundish&#39;s mass balance is not reliable"},
       {"at least", "no cut"}},
      // Another criterion's clipped cut is that criterion's: the answer holds.
      {"other criterion clipped",
       {otherEnd},
       {value("13.83 m"), value("12.60 m"), "id=\"other-criteria\"",
        "<li>criterion 5 only: the mixing runs past the new end"},
       {"id=\"verdict\"", "at least"}},
      {"both",
       {newEnd, otherEnd},
       {value("at least 12.60 m"), "<li class=\"other\">criterion 5 only: "},
       {"id=\"other-criteria\""}},
  };
  for (const Case& c : cases) {
    const std::string page = pageOf(withVerdict(c.reasons));
    for (const std::string& v : c.shown)
      EXPECT_NE(page.find(v), std::string::npos) << c.name << ": " << v;
    for (const std::string& v : c.absent)
      EXPECT_EQ(page.find(v), std::string::npos) << c.name << ": " << v;
    // The reasons come before the warnings, both after the answer box.
    if (page.find("id=\"verdict\"") != std::string::npos) {
      EXPECT_LT(page.find("id=\"answer\""), page.find("id=\"verdict\"")) << c.name;
      EXPECT_LT(page.find("id=\"verdict\""), page.find("id=\"warnings\"")) << c.name;
    }
  }
}

// Notes stand in a quiet list of their own; the warnings box holds warnings
// only and is absent without them. A result of format 1 kept no kind: all
// its messages are warnings, and its answer holds.
TEST(ReportPage, NotesApartFromWarnings) {
  nlohmann::json notesOnly = withVerdict(nlohmann::json::array());
  notesOnly["warnings"] = {{{"kind", "note"},
                            {"code", "element_always_in_spec"},
                            {"text", "Element 'Cr' in old heat is always in spec"}},
                           {{"kind", "note"},
                            {"code", "same_in_both_heats"},
                            {"text", "Element 'Ni' same in both heats"},
                            {"where", "tst1.inp line 7"}}};
  const std::string quiet = pageOf(notesOnly);
  EXPECT_EQ(quiet.find("class=\"warnings\""), std::string::npos);
  EXPECT_NE(quiet.find("The run gave no warning."), std::string::npos);
  EXPECT_NE(quiet.find("<h2>Notes of the run (2)</h2>"), std::string::npos);
  EXPECT_NE(quiet.find("<li>tst1.inp line 7: Element &#39;Ni&#39; same in both heats</li>"),
            std::string::npos);

  nlohmann::json mixed = notesOnly;
  mixed["warnings"].push_back(smallResult()["warnings"][1]);
  mixed["warnings"][2]["kind"] = "warning";
  mixed["warnings"][2]["code"] = "mass_balance";
  const std::string page = pageOf(mixed);
  const std::size_t box = page.find("<section class=\"warnings\"");
  const std::size_t notes = page.find("<section class=\"notes\"");
  ASSERT_NE(box, std::string::npos);
  ASSERT_NE(notes, std::string::npos);
  const std::string warningsBox = page.substr(box, page.find("</section>", box) - box);
  EXPECT_NE(warningsBox.find("Warnings of the run (1)"), std::string::npos);
  EXPECT_NE(warningsBox.find("Results are not reliable"), std::string::npos);
  EXPECT_EQ(warningsBox.find("always in spec"), std::string::npos);

  // A message of a kind this korva does not know is never hidden among the notes.
  nlohmann::json unknown = notesOnly;
  unknown["warnings"][1]["kind"] = "caution";
  const std::string shown = pageOf(unknown);
  EXPECT_NE(shown.find("Warnings of the run (1)"), std::string::npos);
  EXPECT_NE(shown.find("<h2>Notes of the run (1)</h2>"), std::string::npos);

  const std::string old = pageOf(smallResult());
  EXPECT_NE(old.find("Warnings of the run (2)"), std::string::npos);
  EXPECT_EQ(old.find("class=\"notes\""), std::string::npos);
  EXPECT_EQ(old.find("id=\"verdict\""), std::string::npos);
}

// A run on an evaluated length that --extend-domain lengthened says so in
// the answer box, in the console's words; a run on the deck's own says
// nothing of it.
TEST(ReportPage, AnExtendedDomainStandsBesideTheAnswer) {
  nlohmann::json extended = withVerdict(nlohmann::json::array());
  extended["domain"] = {{"extended", true}, {"lead_m", 20.0}, {"length_m", 60.0}};
  const std::string page = pageOf(extended);
  const std::size_t box = page.find("<section class=\"answer\"");
  const std::size_t item = page.find(
      "<div class=\"k\">Evaluated length</div><div class=\"v\">60.0 m</div><div "
      "class=\"n\">evaluated length extended to 60.0 m (lead 20.0 m) by --extend-domain</div>");
  ASSERT_NE(item, std::string::npos) << page.substr(box, 3000);
  EXPECT_LT(box, item);
  EXPECT_LT(item, page.find("</section>", box));
  EXPECT_EQ(pageOf(withVerdict(nlohmann::json::array())).find("Evaluated length"),
            std::string::npos);
}

TEST(ReportPage, ADocumentThatIsNoRunResultIsRefusedWithTheKey) {
  struct Case {
    std::string text;
    std::string message;
  };
  nlohmann::json missing = smallResult();
  missing["criteria"][1].erase("dold");
  nlohmann::json wrongKind = smallResult();
  wrongKind["profiles"]["surface"][2] = "high";
  nlohmann::json later = smallResult();
  later["format"] = 3;
  nlohmann::json noVerdict = withVerdict(nlohmann::json::array());
  noVerdict.erase("verdict");
  nlohmann::json noKind = withVerdict(nlohmann::json::array());
  noKind["warnings"][1].erase("kind");
  nlohmann::json holdsText = withVerdict(nlohmann::json::array());
  holdsText["verdict"]["holds"] = "yes";
  nlohmann::json rowMissing = smallResult();
  rowMissing["criteria"][2]["elements"].erase(1);
  nlohmann::json rowOfAnother = smallResult();
  rowOfAnother["criteria"][4]["elements"][1]["name"] = "C";
  nlohmann::json domainText = withVerdict(nlohmann::json::array());
  domainText["domain"] = {{"extended", "yes"}, {"lead_m", 20.0}, {"length_m", 60.0}};
  nlohmann::json domainLength = withVerdict(nlohmann::json::array());
  domainLength["domain"] = {{"extended", true}, {"lead_m", 20.0}};
  nlohmann::json hugeCount = smallResult();
  hugeCount["case"]["strands"] = 4294967298ull;
  nlohmann::json shortList = smallResult();
  shortList["profiles"]["elements"][1]["centreline"].erase(4);
  nlohmann::json longTimes = smallResult();
  longTimes["curves"]["casting_speed"]["time_s"].push_back(4000.0);
  const Case cases[] = {
      {"{\"job\": ", "tst1.json: not a JSON document"},
      {"{\"job\": 8" + std::string(60, '8') + "}", "tst1.json: not a JSON document"},
      {"[1, 2]", "tst1.json: document: expected an object"},
      {later.dump(), "tst1.json: format: written in format 3; this korva reads formats 1 to 2"},
      {missing.dump(), "tst1.json: criteria[1].dold: missing"},
      {wrongKind.dump(), "tst1.json: profiles.surface[2]: expected a number"},
      {noVerdict.dump(), "tst1.json: verdict: missing"},
      {noKind.dump(), "tst1.json: warnings[1].kind: missing"},
      {holdsText.dump(), "tst1.json: verdict.holds: expected true or false"},
      {rowMissing.dump(),
       "tst1.json: criteria[2].elements: expected one row per element of the case"},
      {rowOfAnother.dump(),
       "tst1.json: criteria[4].elements[1].name: expected 'Mn', the element of the case at that "
       "place"},
      {domainText.dump(), "tst1.json: domain.extended: expected true or false"},
      {domainLength.dump(), "tst1.json: domain.length_m: missing"},
      {hugeCount.dump(), "tst1.json: case.strands: an integer out of range"},
      {shortList.dump(),
       "tst1.json: profiles.elements[1]: the profiles differ in length from ds_m"},
      {longTimes.dump(),
       "tst1.json: curves.casting_speed: the time_s and speed_m_per_min lists differ in length"},
  };
  for (const Case& c : cases) {
    const Result<std::string> page = reportPageFromJson(c.text, "tst1.json");
    ASSERT_FALSE(page.ok()) << "accepted: " << c.message;
    EXPECT_EQ(page.error().text().rfind(c.message, 0), 0u) << page.error().text();
  }
}

}  // namespace
}  // namespace korva::report
