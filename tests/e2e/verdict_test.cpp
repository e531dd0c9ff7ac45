// Whether a run's answer holds, through the real program: the status of
// korva run and korva check, the reasons on standard error and on the
// console, and the verdict and message kinds of JOB.json.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/korva_process.h"
#include "e2e/python_check.h"

namespace korva::testing {
namespace {

// A deck of the examples or the reference set with lines changed.
struct Deck {
  const char* job;
  const char* source;
  std::vector<std::pair<std::string, std::string>> edits;  // none: the deck as it is
};

std::string deckText(const Deck& d) {
  std::string text = readFile(sourcePath(d.source));
  for (const auto& [from, to] : d.edits) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << d.job << ": " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

struct VerdictCase {
  Deck deck;
  bool strict;
  int status;
  // The answer's reasons in JSON (code, criterion or element), in order;
  // none: it holds.
  std::vector<nlohmann::json> reasons;
  // The first line korva run gives on standard error and on the console
  // when it does not hold.
  std::string errLine, consoleLine;
  // The reasons of the other criteria, which follow the answer's.
  std::size_t others = 0;
};

TEST(Verdict, EachCaseEndsWithItsStatusAndSaysWhy) {
  const VerdictCase cases[] = {
      // The shipped examples hold; their one message is a note.
      {{"slb1", "examples/slb1.inp", {}}, true, 0, {}, "", ""},
      {{"slb2", "examples/slb2.inp", {}}, true, 0, {}, "", ""},
      // A warning of scope under --strict; without it the answer holds.
      {{"fast", "examples/slb1.inp", {{"*  1130.0   1.10", "*  1130.0   2.60"}}},
       true,
       3,
       {},
       "",
       ""},
      {{"fast", "examples/slb1.inp", {{"*  1130.0   1.10", "*  1130.0   2.60"}}},
       false,
       0,
       {},
       "",
       ""},
      // Without the tundish stage the old cut lies at the old end of the
      // evaluated length; 4 stands above --strict's 3.
      {{"nt01",
        "examples/slb1.inp",
        {{" -1        tundish stage switch\n", " 0         tundish stage switch\n"}}},
       true,
       4,
       {{{"code", "mixing_past_old_end"}, {"criterion", 3}}},
       "korva: the answer does not hold: the mixing runs past the old end of the evaluated length "
       "(-17.94 m)\n",
       "The answer does not hold: the mixing runs past the old end of the evaluated length "
       "(-17.94 m); lengthen domainLeadLength\n",
       1},
      // A short evaluated length: the new cut at its new end.
      {{"shrt",
        "examples/slb1.inp",
        {{" 25.0      evaluated length of cast product (m)\n",
          " 12.0      evaluated length of cast product (m)\n"}}},
       false,
       4,
       {{{"code", "mixing_past_new_end"}, {"criterion", 3}}},
       "korva: the answer does not hold: the mixing runs past the new end of the evaluated length "
       "(-5.94 m)\n",
       "The answer does not hold: the mixing runs past the new end of the evaluated length "
       "(-5.94 m); lengthen domainLength\n",
       4},
      // A new heat outside its own grade.
      {{"newc",
        "examples/slb1.inp",
        {{">  C      0.180  0.160  0.200   0.060  0.040  0.080",
          ">  C      0.180  0.160  0.200   0.060  0.080  0.120"}}},
       false,
       4,
       {{{"code", "new_heat_outside_grade"}, {"element", "C"}}},
       "korva: the answer does not hold: the new heat is outside its grade: C 0.06 with the grade "
       "0.08 to 0.12\n",
       "The answer does not hold: the new heat is outside its grade: C 0.06 with the grade 0.08 to "
       "0.12\n"},
      // An old heat outside its own grade, which also clips the old cut.
      {{"oldc",
        "examples/slb1.inp",
        {{">  Mn     0.750  0.650  0.900", ">  Mn     0.950  0.650  0.900"}}},
       false,
       4,
       {{{"code", "mixing_past_old_end"}, {"criterion", 3}},
        {{"code", "old_heat_outside_grade"}, {"element", "Mn"}}},
       "korva: the answer does not hold: the mixing runs past the old end",
       "The answer does not hold: the mixing runs past the old end",
       4},
      // The tundish's mass balance is off by 30 %, and the new cut clipped.
      {{"hbck", "tests/reference/hbck/hbck.inp", {}},
       false,
       4,
       {{{"code", "mixing_past_new_end"}, {"criterion", 3}},
        {{"code", "mass_balance_not_reliable"},
         {"text",
          "the tundish's mass balance of the old grade is off by 30 %, so its outlet history is "
          "not reliable"}}},
       "korva: the answer does not hold: the mixing runs past the new end",
       "The answer does not hold: the mixing runs past the new end",
       4},
      // The centreline criterion selected on a length that clips the four
      // others: the answer holds, their reasons are theirs only.
      {{"othr",
        "examples/slb1.inp",
        {{" 25.0      evaluated length of cast product (m)\n",
          " 20.0      evaluated length of cast product (m)\n"},
         {" 3         intermix criterion\n", " 5         intermix criterion\n"}}},
       true,
       0,
       {},
       "",
       "",
       4},
  };
  for (const VerdictCase& c : cases) {
    TempFolder dir;
    writeFile(dir.path / (std::string(c.deck.job) + ".inp"), deckText(c.deck));
    if (std::string(c.deck.job) == "slb2") {
      writeFile(dir.path / "slb2model.dat", readFile(sourcePath("examples/slb2model.dat")));
    }
    std::vector<std::string> run = {"run", c.deck.job};
    std::vector<std::string> check = {"check", c.deck.job};
    if (c.strict) {
      run.insert(run.begin() + 1, "--strict");
      check.insert(check.begin() + 1, "--strict");
    }
    const CommandResult r = runKorvaCommand(dir.path, run);
    const std::string what = std::string(c.deck.job) + (c.strict ? " --strict" : "");
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    EXPECT_EQ(runKorvaCommand(dir.path, check).status, c.status) << what;

    const nlohmann::json j =
        nlohmann::json::parse(readFile(dir.path / (c.deck.job + std::string(".json"))));
    EXPECT_EQ(j["verdict"]["holds"], c.reasons.empty()) << what;
    // The answer's reasons come first; the other criteria's may follow.
    const nlohmann::json& reasons = j["verdict"]["reasons"];
    EXPECT_EQ(reasons.size(), c.reasons.size() + c.others) << what << reasons;
    if (reasons.size() < c.reasons.size()) continue;
    for (std::size_t i = 0; i < c.reasons.size(); ++i) {
      for (const auto& [key, value] : c.reasons[i].items()) {
        EXPECT_EQ(reasons[i].value(key, nlohmann::json()), value) << what << " " << reasons[i];
      }
    }
    for (std::size_t i = c.reasons.size(); i < reasons.size(); ++i) {
      EXPECT_NE(reasons[i].value("criterion", 0), j["selected"]["criterion"]) << what;
    }
    for (const auto& w : j["warnings"]) {
      EXPECT_EQ(w["kind"], w["code"] == "element_always_in_spec" ? "note" : "warning") << what << w;
    }

    if (c.errLine.empty()) {
      EXPECT_EQ(r.err.find("does not hold"), std::string::npos) << what << "\n" << r.err;
      EXPECT_EQ(r.out.find("does not hold"), std::string::npos) << what;
    } else {
      EXPECT_NE(r.err.find(c.errLine), std::string::npos) << what << "\n" << r.err;
      // On the console under the downgraded tonnes, before the end.
      const std::size_t at = r.out.find(c.consoleLine);
      EXPECT_NE(at, std::string::npos) << what << "\n" << r.out;
      EXPECT_LT(r.out.find("Downgraded: "), at) << what;
      EXPECT_LT(at, r.out.find("Stop - Program terminated.")) << what;
    }
    // The run's page: the answer box shows a bound or no cut for each
    // reason of the answer, the reasons stand in a box of their own, and
    // the warnings box holds warnings only.
    const std::string page = readFile(dir.path / (c.deck.job + std::string(".html")));
    const std::size_t box = page.find("id=\"answer\"");
    const std::string answerBox = page.substr(box, page.find("</section>", box) - box);
    EXPECT_EQ(page.find("id=\"verdict\"") != std::string::npos, !c.reasons.empty()) << what;
    // A heat outside its grade has no cut on its side, clipped or not.
    auto outside = [&](const char* heat) {
      for (const nlohmann::json& why : c.reasons)
        if (why["code"] == std::string(heat) + "_heat_outside_grade") return true;
      return false;
    };
    for (const nlohmann::json& why : c.reasons) {
      const std::string code = why["code"];
      const char* shown =
          code == "mixing_past_new_end" && !outside("new")   ? "<div class=\"v\">at least "
          : code == "mixing_past_old_end" && !outside("old") ? "<div class=\"v\">at most "
          : code == "new_heat_outside_grade" ? "no cut: the new heat is outside its grade"
          : code == "old_heat_outside_grade" ? "no cut: the old heat is outside its grade"
                                             : "";
      EXPECT_NE(answerBox.find(shown), std::string::npos) << what << " " << code << "\n"
                                                          << answerBox;
    }
    bool anyWarning = false;
    for (const auto& w : j["warnings"]) anyWarning = anyWarning || w["kind"] == "warning";
    EXPECT_EQ(page.find("<section class=\"warnings\"") != std::string::npos, anyWarning) << what;
    EXPECT_PYTHON_CHECK("schema " + shellWord(sourcePath("docs/result.schema.json").string()) +
                        " " + shellWord((dir.path / (c.deck.job + std::string(".json"))).string()));
  }
}

}  // namespace
}  // namespace korva::testing
