// The page of a band drawn from a small band document: in the shell, the
// answer box first with the cuts at risk, the deck's and the margin's, the
// samples left out, a drawing per element, per cut and of the drivers, and
// the tables' numbers the document's.
#include "band/band_page.h"

#include <gtest/gtest.h>

#include "report/page_checks.h"
#include "support/text_count.h"

namespace korva::testing {
namespace {

using Json = nlohmann::ordered_json;

Json smallBand() {
  return Json::parse(R"({
    "job": "slb1", "samples": 5, "seed": 7, "not_holding": 1, "run_date": "2026-01-01",
    "inputs": [{"name": "rho", "distribution": "normal:10", "deck": 7000, "low": 1000,
                "high": null}],
    "deterministic": {"dold": -10.547, "dnew": 3.285, "total": 13.832, "tonnes": 58.79,
                      "holds": false},
    "selected": {"criterion": "Ccs",
                 "dold": {"p5": -10.6, "p50": -10.5, "p95": -10.4},
                 "dnew": {"p5": 3.2, "p50": 3.3, "p95": 3.4}},
    "risk": {"alpha": 0.01, "dold": -10.663, "dold_error": 0.023, "dnew": 3.371,
             "dnew_error": 0.013, "total": 14.034, "tonnes": 59.65},
    "margin": {"m": 1, "dold": -11.547, "dnew": 4.285, "total": 15.832, "tonnes": 67.3,
               "risk_old": 0, "risk_new": 0.25},
    "drivers": [{"name": "rho", "dold": -0.9674, "dold_error": 0.0041, "dnew": 0.104,
                 "dnew_error": 0.066}],
    "profiles": {"criterion": "Ccs", "positions": [-1, 0, 1],
      "elements": [{"name": "C", "old_min": 0.16, "old_max": 0.2, "new_min": 0.04,
                    "new_max": 0.08,
                    "profiles": [{"profile": "centreline", "deck": [0.18, 0.12, 0.06],
                                  "p5": [0.17, 0.11, 0.06], "p50": [0.18, 0.12, 0.06],
                                  "p95": [0.18, 0.13, 0.07], "low": [0.17, 0.1, 0.06],
                                  "high": [0.18, 0.14, 0.07]}]}]}
  })");
}

TEST(BandPage, AnswerFirstThenEverySectionWithTheDocumentsNumbers) {
  const Json doc = smallBand();
  report::ModelParameters model;
  model.boxLengths = std::array<double, 2>{1.5, 2.25};
  const std::string page =
      bandPage(doc, {{-10.6, 3.3}, {-10.5, 3.2}, {-10.4, 3.4}, {-10.5, 3.3}}, model);
  EXPECT_EQ(shellProblem(page, "korva band slb1"), "");
  EXPECT_TRUE(fetchesIn(page).empty());
  const std::vector<AnswerItem> items = answerItems(page);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].key, "old cut at risk 0.01");
  EXPECT_EQ(items[0].value, "-10.66 m");
  EXPECT_EQ(items[0].note, "+/- 0.02 m sampling error");
  EXPECT_EQ(items[1].value, "3.37 m");
  EXPECT_EQ(items[1].note, "+/- 0.01 m sampling error");
  EXPECT_EQ(items[2].value, "14.03 m");
  EXPECT_EQ(items[2].note, "59.6 t");
  EXPECT_EQ(items[3].key, "deck as written");
  EXPECT_EQ(items[3].note, "58.8 t, cuts -10.55 m and 3.29 m (does not hold)");
  EXPECT_EQ(items[4].key, "margin 1 m");
  EXPECT_EQ(items[4].note, "67.3 t, risk 0 old, 0.25 new");
  EXPECT_EQ(partOrderProblem(page), "");
  // The case: the deck's model parameters and the day of the run.
  const std::string theCase = elementOf(page, "section", "data-part=\"case\"");
  EXPECT_NE(theCase.find("Run on 2026-01-01 with korva "), std::string::npos) << theCase;
  EXPECT_NE(theCase.find("<td class=\"name\">1.50 m and 2.25 m</td>"), std::string::npos)
      << theCase;
  EXPECT_NE(theCase.find("5 samples (Latin hypercube, seed 7), criterion Ccs"), std::string::npos);
  // The answer first, then the sections in their order.
  std::size_t at = page.find("id=\"answer\"");
  for (const char* id : {"not-holding", "profiles", "cuts", "drivers", "inputs"}) {
    const std::size_t next = page.find("id=\"" + std::string(id) + "\"");
    EXPECT_LT(at, next) << id;
    at = next;
  }
  EXPECT_NE(page.find("does not hold: 1 of 5,"), std::string::npos);
  // One drawing for the element, two for the cuts, one for the drivers.
  EXPECT_EQ(svgElements(elementOf(page, "section", "id=\"profiles\"")).size(), 1u);
  EXPECT_EQ(svgElements(elementOf(page, "section", "id=\"cuts\"")).size(), 2u);
  EXPECT_EQ(svgElements(elementOf(page, "section", "id=\"drivers\"")).size(), 1u);
  EXPECT_NE(page.find("<td>-0.967</td><td>0.004</td><td>0.104</td><td>0.066</td>"),
            std::string::npos);
  EXPECT_NE(elementOf(page, "table", "id=\"input-table\"")
                .find("<td>7000</td><td>1000</td><td>open</td>"),
            std::string::npos);

  // The 5 and 95 % lines of a profile share one look and one legend entry.
  const std::string profiles = elementOf(page, "section", "id=\"profiles\"");
  EXPECT_EQ(countOf(profiles, ">centreline, 5 and 95 % points</text>"), 1);
  EXPECT_EQ(profiles.find(", 95 %"), std::string::npos);
  // Two lines, not one joined from the 5 % line's end back to the 95 %'s
  // start: the deck's line and the two points'.
  EXPECT_EQ(countOf(profiles, "<polyline"), 3);

  // Without a margin no margin item; a deck that holds says nothing of it.
  Json plain = doc;
  plain.erase("margin");
  plain["deterministic"]["holds"] = true;
  const std::vector<AnswerItem> fewer = answerItems(bandPage(plain, {}));
  ASSERT_EQ(fewer.size(), 4u);
  EXPECT_EQ(fewer[3].note, "58.8 t, cuts -10.55 m and 3.29 m");
}

}  // namespace
}  // namespace korva::testing
