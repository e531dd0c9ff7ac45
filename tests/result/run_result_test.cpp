// The result of a run as a value, built from an example run in memory, and
// its JSON and CSV texts.
#include "result/run_result.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "result/result_csv.h"
#include "result/result_json.h"
#include "run/case_in_memory.h"
#include "support/temp_folder.h"
#include "textio/number_text.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::sourcePath;

// A speed read as 0.97 m/min is written as 0.97, not as the m/s the model
// holds times 60 (0.96999997).
TEST(RunResult, CastingSpeedsAsTheDeckWritesThem) {
  CaseInput in;
  in.jobId = "slb1";
  in.deckText = readFile(sourcePath("examples/slb1.inp"));
  const std::string line = ">  1024.0   1.10";
  ASSERT_NE(in.deckText.find(line), std::string::npos);
  in.deckText.replace(in.deckText.find(line), line.size(), ">  1024.0   0.97");
  const CaseOutcome out = runCaseInMemory(in);
  ASSERT_EQ(out.status, 0) << out.stopMessage;
  EXPECT_EQ(out.result->castingSpeed.value[1], 0.97f);
}

CaseOutcome runExample(const std::string& job) {
  CaseInput in;
  in.jobId = job;
  in.deckText = readFile(sourcePath("examples/" + job + ".inp"));
  in.folder = sourcePath("examples");
  return runCaseInMemory(in);
}

// The three numbers of the .dst result box: old cut, total, new cut.
struct Box {
  double dold = NAN, total = NAN, dnew = NAN;
};
Box dstBox(const std::string& dst) {
  Box b;
  std::smatch m;
  EXPECT_TRUE(std::regex_search(dst, m, std::regex(R"(From old cut= *(-?[0-9.]+) m)")));
  b.dold = std::stod(m[1]);
  EXPECT_TRUE(
      std::regex_search(dst, m, std::regex(R"(\| *(-?[0-9.]+) m \(total\) *To new cut= *(-?[0-9.]+))")));
  b.total = std::stod(m[1]);
  b.dnew = std::stod(m[2]);
  return b;
}

TEST(RunResult, Slb1HoldsTheCaseTheCutsOfTheBoxAndTheTonnes) {
  const CaseOutcome out = runExample("slb1");
  ASSERT_EQ(out.status, 0) << out.stopMessage;
  ASSERT_TRUE(out.result.has_value());
  const RunResult& r = *out.result;

  EXPECT_EQ(r.jobId, "slb1");
  EXPECT_EQ(r.title.rfind("Grade change on a two-strand slab caster", 0), 0u) << r.title;
  ASSERT_EQ(r.elements.size(), 4u);
  EXPECT_EQ(r.elements[3].name, "Cr");
  EXPECT_EQ(r.elements[1].cNew, 1.45f);
  EXPECT_EQ(r.nstrand, 2);
  EXPECT_EQ(r.selected, 3);
  EXPECT_EQ(r.criteria[2].label, "Ccs");
  EXPECT_EQ(r.criteria[4].label, "Cct");

  // The selected cuts are those of the .dst box, to the box's digits.
  const Box box = dstBox(out.files.at("slb1.dst"));
  EXPECT_NEAR(r.dold, box.dold, 0.005);
  EXPECT_NEAR(r.dnew, box.dnew, 0.005);
  EXPECT_NEAR(r.total, box.total, 0.0005);
  EXPECT_EQ(r.dold, r.criteria[2].dold);
  EXPECT_EQ(r.dnew, r.criteria[2].dnew);

  // Tonnes: dist x 2 strands x 7.0 t/m3 x 1.32 m x 0.23 m, for every criterion.
  for (const CriterionResult& c : r.criteria) {
    const double expected = c.dist * 2 * 7.0 * 1.32 * 0.23;
    EXPECT_NEAR(c.tonnes, expected, 1e-4 * expected) << c.label;
    EXPECT_GT(c.tonnes, 0) << c.label;
  }
  EXPECT_EQ(r.tonnes, r.criteria[2].tonnes);

  // Every element's row of the selected criterion, as the .dst table has it;
  // the critical elements carry their tags.
  EXPECT_EQ(r.criteria[2].elements[static_cast<std::size_t>(r.oldCritIndex - 1)].tag.find('s'), 0u);
  EXPECT_EQ(r.criteria[2].elements[static_cast<std::size_t>(r.oldCritIndex - 1)].dold, r.dold);

  // The curves as read: the deck's speed lines in m/min, the contents in t.
  EXPECT_EQ(r.castingSpeed.value, (std::vector<float>{1.10f, 1.10f, 1.00f, 1.00f, 1.10f, 1.10f}));
  EXPECT_EQ(r.tundishContent.value.front(), 55.0f);
  EXPECT_EQ(r.tundishContent.time.front(), 0.0f);
  EXPECT_EQ(r.tundishOutlet.time.size(), 100u);

  // Profiles: 60 points; an element's profile is its old heat composition
  // where the dimensionless profile is 0, moving towards the new heat's.
  EXPECT_EQ(r.ds.size(), 60u);
  ASSERT_EQ(r.elementProfiles.size(), 4u);
  EXPECT_EQ(r.surface.front(), 0.0f);
  EXPECT_EQ(r.elementProfiles[0].surface.front(), 0.18f);
  const float c = r.centreline.back();
  EXPECT_GT(c, 0.9f);
  EXPECT_EQ(r.elementProfiles[0].centreline.back(), 0.18f - (0.18f - 0.06f) * c);

  // The run's one warning, with the deck line it is about.
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].text, "Element 'Cr    ' in old heat is always in spec");
  EXPECT_EQ(r.warnings[0].where, "slb1.inp line 10");
}

// Every kind of message a run gives is kept, in the order written, with its
// code; the first words of each are enough to tell them apart.
TEST(RunResult, EveryKindOfWarningIsKept) {
  std::string fast = readFile(sourcePath("examples/slb1.inp"));
  const std::string last = "*  1130.0   1.10";
  ASSERT_NE(fast.find(last), std::string::npos);
  fast.replace(fast.find(last), last.size(), "*  1130.0   2.60");
  struct Kept {
    const char* start;
    const char* code;
    const char* where;
  };
  const struct {
    const char* job;
    std::string deck;
    std::vector<Kept> kept;
  } cases[] = {
      {"hbck",
       readFile(sourcePath("tests/reference/hbck/hbck.inp")),
       {{"WARNING: The simulation time \"tendbm\" maybe is not\nlong enough",
         "end_time_maybe_short", ""},
        {"WARNING: >20% mass balance error on old grade in tundish", "mass_balance", ""},
        {"WARNING: Mixing range exceeds simulation domain!,", "mixing_past_domain", ""}}},
      {"slb1",
       fast,
       {{"Element 'Cr    ' in old heat is always in spec", "element_always_in_spec",
         "slb1.inp line 10"},
        // Kept in the words of a warning, about the line of the last speed.
        {"the last casting speed lies outside the model's scope\nthe model is made for",
         "casting_speed_outside_model_scope", "slb1.inp line 19"}}},
  };
  for (const auto& c : cases) {
    CaseInput in;
    in.jobId = c.job;
    in.deckText = c.deck;
    const CaseOutcome out = runCaseInMemory(in);
    ASSERT_EQ(out.status, 0) << c.job << ": " << out.stopMessage;
    ASSERT_EQ(out.warnings.size(), c.kept.size()) << c.job;
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      const RunWarning& w = out.warnings[i];
      EXPECT_EQ(w.text.rfind(c.kept[i].start, 0), 0u) << c.job << ": " << w.text;
      EXPECT_EQ(w.codeName(), c.kept[i].code) << c.job << ": " << w.text;
      EXPECT_EQ(w.where, c.kept[i].where) << c.job << ": " << w.text;
    }
    EXPECT_EQ(out.result->warnings.size(), c.kept.size());
  }
}

TEST(RunResult, BrokenDeckStopsWithTheMessageAndNoResult) {
  CaseInput in;
  in.jobId = "case";
  in.deckText = readFile(sourcePath("tests/corpus/non_numeric.inp"));
  const CaseOutcome out = runCaseInMemory(in);
  EXPECT_EQ(out.status, 1);
  EXPECT_FALSE(out.result.has_value());
  EXPECT_NE(out.stopMessage.find("case.inp line "), std::string::npos) << out.stopMessage;
  EXPECT_FALSE(out.files.contains("case.json"));
  EXPECT_NE(out.console.find("Stop - Program terminated."), std::string::npos);
}

// Every number of the text, with what follows it checked: it reads back to
// a float whose shortest decimal is the number as written.
void expectShortestFloats(const std::string& text) {
  const std::regex number(R"(-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?)");
  int count = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
       it != std::sregex_iterator(); ++it) {
    const std::string written = it->str();
    float value = 0;
    std::from_chars(written.data(), written.data() + written.size(), value);
    std::string shortest = shortestText(value);
    // The JSON writes whole reals with ".0"; that is the same value.
    if (written.size() == shortest.size() + 2 && written.ends_with(".0")) shortest += ".0";
    ASSERT_EQ(written, shortest) << "at " << it->position();
    ++count;
  }
  EXPECT_GT(count, 1000);
}

TEST(ResultJson, NumbersAreTheShortestDecimalsOfTheModelsFloats) {
  const CaseOutcome out = runExample("slb1");
  ASSERT_EQ(out.status, 0);
  const std::string text = out.files.at("slb1.json");
  EXPECT_NE(text.find("0.23,"), std::string::npos);
  // Numbers only: strip strings first (names, the title, the revision).
  std::string numbersOnly = std::regex_replace(text, std::regex(R"("(\\.|[^"\\])*")"), "\"\"");
  expectShortestFloats(numbersOnly);

  // The text reads back to the values of the result.
  const ResultJson j = ResultJson::parse(text);
  EXPECT_EQ(j["selected"]["dold"].get<float>(), out.result->dold);
  EXPECT_EQ(j["downgraded"]["tonnes"].get<float>(), out.result->tonnes);
  EXPECT_EQ(j["profiles"]["ds_m"].size(), 60u);
  EXPECT_EQ(j["warnings"][0]["where"], "slb1.inp line 10");
}

TEST(ResultJson, TextThatIsNotUtf8IsReplacedNotThrown) {
  RunResult r;
  r.selected = 1;
  r.title = "deck \xff\xfe title";
  const std::string text = resultJsonText(r);
  EXPECT_NE(text.find("deck \xEF\xBF\xBD\xEF\xBF\xBD title"), std::string::npos) << text;
}

TEST(ResultCsv, HeaderAndSixtyRowsOfShortestDecimals) {
  const CaseOutcome out = runExample("slb1");
  ASSERT_EQ(out.status, 0);
  const std::string text = out.files.at("slb1.csv");
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "ds_m,avg16,avgcs,centreline,surface,"
            "C_avg16,C_avgcs,C_centreline,C_surface,Mn_avg16,Mn_avgcs,Mn_centreline,Mn_surface,"
            "Si_avg16,Si_avgcs,Si_centreline,Si_surface,Cr_avg16,Cr_avgcs,Cr_centreline,Cr_surface");
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 61u);
  expectShortestFloats(text.substr(text.find('\n')));
}

}  // namespace
}  // namespace korva
