// korva plan through the real binary: on the examples and the reference
// decks, every piece's grade checked against the profiles of the deck's own
// JOB.json (written by korva run, read here with a check of the test's
// own), the plan never worse than the hand plan; and the refusals, each
// with its status and message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/korva_process.h"

namespace korva::testing {
namespace {

using Json = nlohmann::json;

// Both bounds belong to the grade: a value equal to min or max gives an excursion of 0, which
// counts as met.
struct Limits {
  double min, max;
};
using GradeLimits = std::map<std::string, Limits>;  // by element

// The composition of one profile at x, linear between positions, constant
// past the ends.
double at(const std::vector<double>& x, const std::vector<double>& v, double t) {
  // The positions must be ascending and not empty. These two returns leave only t strictly between
  // the first and last position, so the search below stops inside the array.
  if (t <= x.front()) return v.front();
  if (t >= x.back()) return v.back();
  // The search starts at 1 so that the position before i exists. It stops at the first x[i] not
  // below t.
  std::size_t i = 1;
  while (x[i] < t) ++i;
  // With positions 0 and 2, values 0.10 and 0.20 and t = 0.5, this gives 0.10 + 0.10 * 0.5 / 2 =
  // 0.125.
  return v[i - 1] + (v[i] - v[i - 1]) * (t - x[i - 1]) / (x[i] - x[i - 1]);
}

// How far the piece [a, b] leaves the grade at its worst, over the deciding
// profiles of JOB.json (0 or below: it meets it).
double excursion(const Json& result, const std::vector<std::string>& profiles,
                 const GradeLimits& grade, double a, double b) {
  // One list of positions serves the profiles of every element, so index i means the same place in
  // each of them.
  const std::vector<double> x = result["profiles"]["ds_m"].get<std::vector<double>>();
  // The start lies below any real excursion. A grade that limits none of the result's elements
  // therefore returns -1e300 and counts as met, which is why callers must pass a grade that was
  // really filled in.
  double worst = -1e300;
  for (const Json& e : result["profiles"]["elements"]) {
    const auto limit = grade.find(e["name"].get<std::string>());
    // An element the grade does not name puts no limit on the piece.
    if (limit == grade.end()) continue;
    for (const std::string& p : profiles) {
      const std::vector<double> v = e[p].get<std::vector<double>>();
      // The profile is linear between positions, so its extremes over the piece lie at the two
      // ends or at a position inside. Looking at those points alone is exact, even for a piece
      // shorter than the spacing or of no length.
      std::vector<double> seen{at(x, v, a), at(x, v, b)};
      for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] > a && x[i] < b) seen.push_back(v[i]);
      // For limits 0.10 to 0.19, a value of 0.20 gives the larger of 0.01 and -0.10, so 0.01
      // outside; 0.15 gives the larger of -0.04 and -0.05, so it is inside by 0.04.
      for (double c : seen) worst = std::max({worst, c - limit->second.max, limit->second.min - c});
    }
  }
  return worst;
}

// Turns the deck's criterion_choice into the keys of the profiles a grade is judged on. Choice 3
// asks for two profiles, and a piece must then meet its grade in both; a number not listed falls
// to the centreline.
std::vector<std::string> decidingProfiles(int criterion) {
  switch (criterion) {
    case 1:
      return {"avg16"};
    case 2:
      return {"avgcs"};
    case 3:
      return {"centreline", "surface"};
    case 4:
      return {"surface"};
    default:
      return {"centreline"};
  }
}

// One case of the parameterised test: the same deck may appear twice, with and without an orders
// file.
struct Deck {
  std::string folder;  // under the source tree
  std::string job;
  std::string orders;  // an orders file of examples/, or empty
};

// GoogleTest finds this by the argument's type and uses it to name the deck in its output instead
// of dumping the struct's bytes.
void PrintTo(const Deck& d, std::ostream* os) { *os << d.folder << "/" << d.job; }

class PlanOnDeck : public ::testing::TestWithParam<Deck> {};

// Runs the deck for its profiles, plans it, then works out from those profiles whether each piece
// has the grade the plan gave it. The plan's own JSON supplies the claims and JOB.json the
// evidence, so neither is checked against itself.
TEST_P(PlanOnDeck, EveryPieceIsTheGradeItsProfilesMeetAndNoWorseThanByHand) {
  const Deck& d = GetParam();
  TempFolder dir;
  // The whole folder is copied, not just JOB.inp, so that files the deck refers to come along.
  // Subfolders are left out.
  for (const auto& f : fs::directory_iterator(sourcePath(d.folder)))
    if (f.is_regular_file()) fs::copy_file(f.path(), dir.path / f.path().filename());
  // For a deck from examples the loop above has already brought the orders file, and copy_file
  // throws when its target exists.
  if (!d.orders.empty() && !fs::exists(dir.path / d.orders))
    fs::copy_file(sourcePath("examples/" + d.orders), dir.path / d.orders);
  const CommandResult run = runKorvaCommand(dir.path, {"run", d.job, "--force"});
  // Status 4 is accepted beside 0: JOB.json is read after either, and its profiles are all this
  // test needs from the run.
  ASSERT_TRUE(run.status == 0 || run.status == 4) << run.err;
  const Json result = Json::parse(readFile(dir.path / (d.job + ".json")));

  // Lengths from 4 to 12 m in steps of 0.01 m; the piece checks below use the same two bounds.
  std::vector<std::string> args{"plan", d.job, "--length", "4:12:0.01", "--json"};
  if (!d.orders.empty()) args.insert(args.end(), {"--orders", d.orders});
  // The status is not checked yet, because whether a plan or a refusal is right depends on the
  // profiles examined next.
  const CommandResult planned = runKorvaCommand(dir.path, args);
  const double end = result["profiles"]["ds_m"].back().get<double>();
  std::map<std::string, GradeLimits> grades;
  // The deck's own limits go in under "old" and "new", the names the plan puts on its pieces, so a
  // piece's grade can be looked up directly.
  for (const Json& e : result["case"]["elements"]) {
    const std::string n = e["name"];
    grades["old"][n] = {e["old_min"], e["old_max"]};
    grades["new"][n] = {e["new_min"], e["new_max"]};
  }
  const int criterion = result["case"]["criterion_choice"];
  const std::vector<std::string> profiles = decidingProfiles(criterion);
  // A piece from end to end has no length, so this judges the product at the last evaluated
  // position only.
  if (excursion(result, profiles, grades["new"], end, end) > 0) {
    // An evaluated length that ends before the new grade is reached.
    EXPECT_EQ(planned.status, 1);
    EXPECT_NE(planned.err.find("does not meet the new grade at the end of the evaluated length"),
              std::string::npos)
        << planned.err;
    // There is no plan to check after a refusal; the test ends here as passed if the status and
    // message were right.
    return;
  }
  ASSERT_EQ(planned.status, 0) << planned.err;
  const Json plan = Json::parse(planned.out);
  if (!d.orders.empty()) {
    std::istringstream text(readFile(dir.path / d.orders));
    for (std::string line; std::getline(text, line);) {
      // Splits the row at its commas. Only rows of exactly four cells that are neither the header
      // nor a # line are taken, and several rows with one grade name build up that grade element
      // by element.
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string cell; std::getline(fields, cell, ',');) f.push_back(cell);
      if (f.size() == 4 && f[0] != "grade" && !f[0].starts_with("#"))
        grades[f[0]][f[1]] = {std::stod(f[2]), std::stod(f[3])};
    }
  }

  // A grid cut lies a few float digits off its printed value.
  constexpr double kSlack = 1e-5;
  // Tonnes per metre over all strands together, so a piece's tonnes are its length times this
  // figure.
  const double weight = result["downgraded"]["strand_weight_t_per_m"].get<double>() *
                        result["case"]["strands"].get<double>();
  // Holds where the next piece must begin. It starts at the first profile position and moves to
  // each piece's end, so the pieces must join without gap or overlap.
  double from = result["profiles"]["ds_m"].front();
  std::map<std::string, double> tonnes;
  ASSERT_FALSE(plan["pieces"].empty());
  for (const Json& p : plan["pieces"]) {
    const double a = p["from_m"], b = p["to_m"];
    const std::string grade = p["grade"];
    SCOPED_TRACE("piece " + p["number"].dump() + " " + grade);
    EXPECT_NEAR(a, from, 1e-4);
    EXPECT_NEAR(p["length_m"].get<double>(), b - a, 1e-4);
    EXPECT_GE(b - a, 4 - 1e-4);
    EXPECT_LE(b - a, 12 + 1e-4);
    EXPECT_NEAR(p["tonnes"].get<double>(), (b - a) * weight, 1e-3);
    from = b;
    // A grade seen for the first time starts at 0 tonnes, and a grade without pieces also reads as
    // 0 when the totals are compared.
    tonnes[grade] += p["tonnes"].get<double>();
    if (grade == "downgraded") {
      // A downgraded piece must leave every grade there is, old, new and ordered; if it met one,
      // the plan would have given product away. The slack allows a piece that only touches a
      // limit.
      for (const auto& [name, limits] : grades)
        EXPECT_GT(excursion(result, profiles, limits, a, b), -kSlack) << "meets " << name;
    } else {
      // This must come before the lookup below: indexing with an unknown name would insert an
      // empty grade, which any piece meets.
      ASSERT_TRUE(grades.contains(grade));
      EXPECT_LE(excursion(result, profiles, grades[grade], a, b), kSlack);
    }
  }
  // The last cut is one after which the product meets the new grade.
  EXPECT_LE(excursion(result, profiles, grades["new"], from, std::max(from, end)), kSlack);
  const Json& totals = plan["totals"];
  EXPECT_NEAR(totals["downgraded_t"].get<double>(), tonnes["downgraded"], 1e-3);
  EXPECT_NEAR(totals["old_t"].get<double>(), tonnes["old"], 1e-3);
  EXPECT_NEAR(totals["new_t"].get<double>(), tonnes["new"], 1e-3);
  const double hand = plan["hand_plan"]["downgraded_t"];
  // Fewer downgraded tonnes than by hand are not required without orders, as the hand plan may
  // already be the best one.
  EXPECT_LE(totals["downgraded_t"].get<double>(), hand + 1e-3);
  EXPECT_NEAR(plan["saved_t"].get<double>(), hand - totals["downgraded_t"].get<double>(), 1e-3);
  if (!d.orders.empty()) {
    // Order grades can take product that is neither old nor new, so here the plan has to beat the
    // hand plan by more than a tonne.
    EXPECT_LT(totals["downgraded_t"].get<double>(), hand - 1);
  }
}

// The folder is copied whole for each entry, and the job names the deck within it.
const Deck kDecks[] = {
    {"examples", "slb1", ""},
    {"examples", "slb1", "slb1-orders.csv"},
    {"examples", "blm1", ""},
    {"tests/reference/slb2", "slb2", ""},
    {"tests/reference/e20m", "e20m", ""},
    {"tests/reference/nt00", "nt00", ""},
    {"tests/reference/v100", "v100", ""},
    {"tests/reference/hbck", "hbck", ""},
    {"tests/reference/dwcn", "dwcn", ""},
    {"tests/reference/ovlp", "ovlp", ""},
};

// The suffix keeps the two slb1 entries apart as slb1 and slb1_orders; GoogleTest does not accept
// two cases with one name.
INSTANTIATE_TEST_SUITE_P(Decks, PlanOnDeck, ::testing::ValuesIn(kDecks), [](const auto& info) {
  std::string name = info.param.job + (info.param.orders.empty() ? "" : "_orders");
  return name;
});

// ---- Refusals ---------------------------------------------------------------

struct Refusal {
  const char* what;
  // Added after "plan slb1", so each case states only what makes it fail.
  std::vector<std::string> args;
  std::string orders;  // the text of orders.csv, when the case has one
  // In these cases 2 goes with a fault on the command line and 1 with a fault in the orders file.
  int status;
  // A part of standard error, found anywhere in it, so a case may quote just the beginning of a
  // message.
  std::string message;
};

TEST(PlanRefusals, EachEndsWithItsStatusAndSaysWhy) {
  const std::string header = "grade,element,min,max\n";
  // For the step that does not divide the lengths, 4 to 8.05 m is 4.05 m, or 40.5 steps of 0.1 m,
  // so MAX cannot be reached from MIN.
  const std::vector<Refusal> cases = {
      {"MIN above MAX", {"--length", "8:4"}, "", 2, "--length 8:4: MIN 8 is above MAX 4"},
      {"a STEP that does not divide the lengths",
       {"--length", "4:8.05:0.1"},
       "",
       2,
       "MAX 8.05 is no whole number of steps of 0.1 m"},
      {"a length at 0", {"--length", "0:8"}, "", 2, "MIN 0 is at or below 0"},
      {"a negative step", {"--length", "4:8:-1"}, "", 2, "STEP -1 is at or below 0"},
      {"lengths that are no numbers", {"--length", "4:x"}, "", 2, "--length 4:x: MAX"},
      {"a first cut before the product",
       {"--length", "4:8", "--first-cut", "-40"},
       "",
       2,
       "--first-cut -40 lies before the start of the evaluated length (-17.94 m)"},
      {"a first cut after the new grade is reached",
       {"--length", "4:8", "--first-cut", "5"},
       "",
       2,
       "--first-cut 5 lies where the product already meets the new grade"},
      {"an unknown element",
       {"--length", "4:8"},
       header + "mid,Ni,0,1\n",
       1,
       "orders.csv line 2: the element 'Ni' is not one the deck carries (C, Mn, Si, Cr)"},
      {"a min above its max",
       {"--length", "4:8"},
       header + "mid,C,0.2,0.1\n",
       1,
       "orders.csv line 2: the min of C (0.2) is above its max (0.1)"},
      {"a grade named twice for one element",
       {"--length", "4:8"},
       header + "mid,C,0,1\nmid,Mn,0,2\nmid,C,0,2\n",
       1,
       "orders.csv line 4: the grade 'mid' names C twice"},
      {"a grade named old",
       {"--length", "4:8"},
       header + "old,C,0,1\n",
       1,
       "orders.csv line 2: the grade 'old' is a name the plan gives itself"},
      {"a grade named new",
       {"--length", "4:8"},
       header + "new,C,0,1\n",
       1,
       "orders.csv line 2: the grade 'new' is a name"},
      {"a limit that is no number",
       {"--length", "4:8"},
       header + "mid,C,0,x\n",
       1,
       "orders.csv line 2: the max of C: 'x'"},
      {"a missing column",
       {"--length", "4:8"},
       "grade,element,min\nmid,C,0\n",
       1,
       "orders.csv line 1: the header row has no column 'max'"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a folder of its own, so no orders file or table of an earlier case can affect
    // it.
    TempFolder dir;
    fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
    std::vector<std::string> args{"plan", "slb1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (!c.orders.empty()) {
      writeFile(dir.path / "orders.csv", c.orders);
      args.insert(args.end(), {"--orders", "orders.csv"});
    }
    const CommandResult r = runKorvaCommand(dir.path, args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find("korva plan: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // A refusal must come before anything is written: no table may be left behind.
    EXPECT_FALSE(fs::exists(dir.path / "slb1-plan.csv"));
  }
}

// With values the plan's value is its pieces' tonnes at their grades'
// values, at least the value of the plan of fewest downgraded tonnes.
TEST(PlanValues, TheValueIsThePiecesTonnesAtTheirGradesValues) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  writeFile(dir.path / "valued.csv",
            "grade,element,min,max,value_per_t\n"
            "c-mn,C,0.10,0.19,560\nc-mn,Mn,0.70,1.20\nc-mn,Si,0.00,0.30\n"
            "mn-low-c,C,0.05,0.12,580\nmn-low-c,Mn,1.10,1.60\nmn-low-c,Si,0.00,0.15\n");
  // These repeat the values given in valued.csv and in --value below; a change in one place must
  // be made in the other.
  const std::map<std::string, double> perTonne{
      {"old", 600}, {"new", 620}, {"downgraded", 250}, {"c-mn", 560}, {"mn-low-c", 580}};
  const CommandResult r =
      runKorvaCommand(dir.path, {"plan", "slb1", "--length", "4:12", "--orders", "valued.csv",
                                 "--value", "old=600,new=620,downgraded=250", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json plan = Json::parse(r.out);
  double value = 0;
  // The lookup throws for a grade that is not listed, so an unexpected name fails the test rather
  // than counting as worth nothing.
  for (const Json& p : plan["pieces"]) value += p["tonnes"].get<double>() * perTonne.at(p["grade"]);
  // At 620 per tonne, the tolerance of 0.05 is less than a thousandth of a tonne.
  EXPECT_NEAR(plan["value"].get<double>(), value, 0.05);
  EXPECT_NE(plan["pieces"].back()["grade"], "downgraded");

  // Extra arguments and the message they must bring: order values without --value, a grade left
  // out, one given twice, and one that is no number.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"--orders", "valued.csv"}, "valued.csv gives values per tonne (value_per_t): give --value"},
      {{"--value", "old=600,new=620"}, "--value old=600,new=620: no value of downgraded"},
      {{"--value", "old=1,old=2,new=3,downgraded=0"}, "old is given twice"},
      {{"--value", "old=1,new=x,downgraded=0"}, "--value old=1,new=x,downgraded=0: new 'x'"},
  };
  for (const auto& [args, message] : refused) {
    // The plan above has already written its table. With --force that table cannot be the reason
    // for a refusal, so the status belongs to the values alone.
    std::vector<std::string> line{"plan", "slb1", "--length", "4:12", "--force"};
    line.insert(line.end(), args.begin(), args.end());
    const CommandResult no = runKorvaCommand(dir.path, line);
    EXPECT_EQ(no.status, 2) << message;
    EXPECT_NE(no.err.find(message), std::string::npos) << no.err;
  }
  // With --value an order grade without a value is refused by its file.
  writeFile(dir.path / "unvalued.csv", "grade,element,min,max\nmid,C,0,1\n");
  // Here --value is complete and the fault lies in the file, hence status 1 where the cases above
  // end with 2.
  const CommandResult unvalued =
      runKorvaCommand(dir.path, {"plan", "slb1", "--length", "4:12", "--orders", "unvalued.csv",
                                 "--value", "old=1,new=1,downgraded=0", "--force"});
  EXPECT_EQ(unvalued.status, 1);
  EXPECT_NE(unvalued.err.find("unvalued.csv: the grade 'mid' has no value_per_t"),
            std::string::npos)
      << unvalued.err;
}

// One folder goes through four plans in turn, and each step relies on the files the previous one
// left.
TEST(PlanFiles, TheTableIsReplacedOnlyWithForceAndNeverOverAnInput) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  const CommandResult first = runKorvaCommand(dir.path, {"plan", "slb1", "--length", "4:12"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("Saved: "), std::string::npos);
  // Kept to compare with: the next plan must leave these bytes alone, and the forced one must
  // change them.
  const std::string table = readFile(dir.path / "slb1-plan.csv");
  EXPECT_TRUE(table.starts_with("piece,from_m,to_m,"));
  // Nothing of a run is written.
  EXPECT_FALSE(fs::exists(dir.path / "slb1.json"));
  EXPECT_FALSE(fs::exists(dir.path / "slb1.dst"));

  // The shortest length is now 5 m instead of 4 m, so a replaced table can be told from the first
  // by its content.
  const CommandResult again = runKorvaCommand(dir.path, {"plan", "slb1", "--length", "5:12"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("--force replaces them"), std::string::npos) << again.err;
  EXPECT_EQ(readFile(dir.path / "slb1-plan.csv"), table);
  const CommandResult forced =
      runKorvaCommand(dir.path, {"plan", "slb1", "--length", "5:12", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(readFile(dir.path / "slb1-plan.csv"), table);

  const std::string deck = readFile(dir.path / "slb1.inp");
  // --force allows an older result to be replaced, but not the deck the plan reads; the bytes are
  // compared afterwards to show it was left as it was.
  const CommandResult over =
      runKorvaCommand(dir.path, {"plan", "slb1", "--length", "4:12", "-o", "slb1.inp", "--force"});
  EXPECT_EQ(over.status, 2);
  EXPECT_NE(over.err.find("is an input of the plan"), std::string::npos) << over.err;
  EXPECT_EQ(readFile(dir.path / "slb1.inp"), deck);
}

}  // namespace
}  // namespace korva::testing

namespace korva::testing {
namespace {

// Planned on a band's risk profiles: every old or new piece meets its grade
// in the band's ALPHA and 1 - ALPHA profiles of every element (read from the
// band's JSON by the test's own check), the hand plan takes the band's cuts
// at risk, the report names the band; a band of another deck is refused.
TEST(PlanOnBand, PiecesMeetTheirGradesInTheRiskProfilesAndTheBandIsNamed) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  // This run prints the band as JSON for the checks here and also leaves slb1-band.json, which the
  // plans below read.
  const CommandResult b = runKorvaCommand(
      dir.path, {"band", "slb1", "--vary", "openContent=normal:3", "--samples", "48", "--json"});
  ASSERT_EQ(b.status, 0) << b.err;
  const Json band = Json::parse(b.out);
  const CommandResult p = runKorvaCommand(
      dir.path, {"plan", "slb1", "--length", "4:12", "--band", "slb1-band.json", "--json"});
  ASSERT_EQ(p.status, 0) << p.err;
  const Json plan = Json::parse(p.out);
  EXPECT_EQ(plan["band"]["file"], "slb1-band.json");
  // No alpha is given on the command line, so 0.01 is what the band takes by itself.
  EXPECT_EQ(plan["band"]["alpha"], 0.01);
  EXPECT_EQ(plan["band"]["samples"], 48);
  EXPECT_NEAR(plan["band"]["dold_m"].get<double>(), band["risk"]["dold"].get<double>(), 1e-6);
  EXPECT_NEAR(plan["band"]["dnew_m"].get<double>(), band["risk"]["dnew"].get<double>(), 1e-6);
  // The hand plan's cuts may lie only on the cautious side of the band's: the old cut at or before
  // dold, the new cut at or after dnew.
  EXPECT_LE(plan["hand_plan"]["old_cut_m"].get<double>(), band["risk"]["dold"].get<double>());
  EXPECT_GE(plan["hand_plan"]["new_cut_m"].get<double>(), band["risk"]["dnew"].get<double>());

  // The band's risk profiles in the shape of a run's profiles, each named
  // by its point and profile, with each heat's grade.
  Json risk;
  // The keys are those of JOB.json, so that excursion can read the band as if it were a run.
  risk["profiles"]["ds_m"] = band["profiles"]["positions"];
  std::vector<std::string> names;
  GradeLimits oldGrade, newGrade;
  for (const Json& e : band["profiles"]["elements"]) {
    Json element = {{"name", e["name"]}};
    for (const Json& profile : e["profiles"]) {
      for (const char* point : {"low", "high"}) {
        // The point goes in front of the profile's name, so the low and high curves of one profile
        // become two separate profiles. A piece then meets its grade only if both curves stay
        // inside the limits.
        const std::string name = std::string(point) + "_" + profile["profile"].get<std::string>();
        element[name] = profile[point];
        // The same names come back with every element; each is listed once, so two profiles at two
        // points make four names.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      }
    }
    risk["profiles"]["elements"].push_back(element);
    oldGrade[e["name"]] = {e["old_min"].get<double>(), e["old_max"].get<double>()};
    newGrade[e["name"]] = {e["new_min"].get<double>(), e["new_max"].get<double>()};
  }
  ASSERT_EQ(names.size(), 4u);  // Ccs: the centreline and the surface at both points
  int graded = 0;
  for (const Json& piece : plan["pieces"]) {
    const std::string grade = piece["grade"];
    // No orders are given here, so the pieces passed over are those the plan downgrades.
    if (grade != "old" && grade != "new") continue;
    ++graded;
    EXPECT_LE(excursion(risk, names, grade == "old" ? oldGrade : newGrade,
                        piece["from_m"].get<double>(), piece["to_m"].get<double>()),
              1e-6)
        << piece.dump();
  }
  // Without this, a plan made only of downgraded pieces would pass with nothing checked.
  EXPECT_GT(graded, 0);
  // Planned again without --json to get the report's text; --force is needed because the JSON run
  // has already written its table.
  EXPECT_NE(runKorvaCommand(dir.path, {"plan", "slb1", "--length", "4:12", "--band",
                                       "slb1-band.json", "--force"})
                .out.find("Planned on the band slb1-band.json: each deciding profile at its 0.01 "
                          "and 0.99 points over 48 samples"),
            std::string::npos);

  // The same band beside another deck.
  std::string deck = readFile(dir.path / "slb1.inp");
  const std::string line = " 25.0      evaluated length of cast product (m)\n";
  // If the example deck no longer had this exact line, the replacement below would have no place
  // to start from.
  ASSERT_NE(deck.find(line), std::string::npos);
  deck.replace(deck.find(line), line.size(), " 26.0      evaluated length of cast product (m)\n");
  writeFile(dir.path / "slb1.inp", deck);
  // The band file still comes from the deck with 25.0 m, while the deck beside it now says 26.0 m.
  const CommandResult other = runKorvaCommand(
      dir.path, {"plan", "slb1", "--length", "4:12", "--band", "slb1-band.json", "--force"});
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("slb1-band.json: is the band of another deck"), std::string::npos)
      << other.err;
}

}  // namespace
}  // namespace korva::testing

namespace korva::testing {
namespace {

// Positions are compared as the text prints them, so differences below the second decimal do not
// matter unless they change the rounding.
std::string twoDecimals(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f", v);
  return s;
}

// The plan's text, JSON and table of the example, with and without the
// counter at ladle open.
struct PlanOutputs {
  std::string text, table, page;
  Json doc;
};

// Plans twice with the same arguments, once for the text and once for the JSON, since one run
// gives only one of them on standard output. --force lets the second run, and later calls in the
// same folder, replace the files. The checks are EXPECT because ASSERT cannot be used in a
// function that returns a value.
PlanOutputs planOf(const fs::path& dir, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"plan", "slb1", "--length", "4:12", "--force"};
  args.insert(args.end(), extra.begin(), extra.end());
  PlanOutputs o;
  const CommandResult text = runKorvaCommand(dir, args);
  EXPECT_EQ(text.status, 0) << text.err;
  o.text = text.out;
  o.table = readFile(dir / "slb1-plan.csv");
  o.page = readFile(dir / "slb1-plan.html");
  args.push_back("--json");
  const CommandResult json = runKorvaCommand(dir, args);
  EXPECT_EQ(json.status, 0) << json.err;
  o.doc = Json::parse(json.out);
  return o;
}

// With the counter at ladle open (the deck's counterAtOpen line, or
// --counter-at-open in its place) every cut of the plan is also a counter
// reading: its position from the meniscus at ladle open plus the counter, to
// the digit. Without it nothing of the plan changes but for what the counter
// adds: the text's counter lines, the JSON's counter keys, the table's last
// two columns.
TEST(PlanCounter, CutsAreCounterReadingsAndWithoutACounterNothingChanges) {
  TempFolder dir;
  const std::string deck = readFile(sourcePath("examples/slb1.inp"));
  // The place where the counter line is put in: directly after this line of the deck.
  const std::string line = " -1        heat boundary option\n";
  ASSERT_NE(deck.find(line), std::string::npos);
  writeFile(dir.path / "slb1.inp", deck);
  // The first two plans must be made before the deck is rewritten: they need it without its
  // counterAtOpen line.
  const PlanOutputs plain = planOf(dir.path, {});
  const PlanOutputs given = planOf(dir.path, {"--counter-at-open", "1234.5"});
  std::string counted = deck;
  counted.replace(counted.find(line), line.size(), line + "counterAtOpen 1000\n");
  writeFile(dir.path / "slb1.inp", counted);
  const PlanOutputs withLine = planOf(dir.path, {});
  // The deck now says 1000 and the option 1234.5; the result must equal the plan that had the
  // option alone, so the option wins.
  const PlanOutputs overridden = planOf(dir.path, {"--counter-at-open", "1234.5"});
  EXPECT_EQ(withLine.doc["counter_at_open_m"], 1000);
  EXPECT_EQ(overridden.doc, given.doc);
  EXPECT_EQ(overridden.text, given.text);

  const Json& doc = given.doc;
  const double x = doc["counter_at_open_m"].get<double>();
  EXPECT_EQ(x, 1234.5);
  const Json& pieces = doc["pieces"];
  ASSERT_GE(pieces.size(), 2u);
  // The list opens with the start of the first piece and then takes the end of each, so n pieces
  // give n + 1 readings.
  std::string cuts =
      "Cuts at counter (m): " + twoDecimals(pieces[0]["from_meniscus_m"].get<double>() + x);
  for (const Json& p : pieces) {
    // A cut 2.39 m from the meniscus, for example, reads 2.39 + 1234.5 = 1236.89 on the counter.
    EXPECT_EQ(twoDecimals(p["from_counter_m"].get<double>()),
              twoDecimals(p["from_meniscus_m"].get<double>() + x));
    EXPECT_EQ(twoDecimals(p["to_counter_m"].get<double>()),
              twoDecimals(p["to_meniscus_m"].get<double>() + x));
    cuts += " " + twoDecimals(p["to_meniscus_m"].get<double>() + x);
  }
  EXPECT_NE(given.text.find(cuts + "\n"), std::string::npos) << given.text;
  // The hand plan's cuts are measured from the transition point. Adding the heat boundary turns
  // them into positions from the meniscus, and only then can the counter be added.
  const double heatb = doc["heat_boundary_m"].get<double>();
  const Json& hand = doc["hand_plan"];
  const std::string handLine =
      "Hand plan at counter: old cut " + twoDecimals(hand["old_cut_m"].get<double>() + heatb + x) +
      " m, new cut " + twoDecimals(hand["new_cut_m"].get<double>() + heatb + x) + " m\n";
  EXPECT_NE(given.text.find(handLine), std::string::npos) << given.text;
  EXPECT_NE(given.page.find("<th>from counter (m)</th>"), std::string::npos);

  // Without the counter: the same text but its counter lines, the same JSON
  // but its counter keys, the same table but its last two columns.
  std::string text;
  std::istringstream lines(given.text);
  for (std::string l; std::getline(lines, l);)
    if (l.find("counter") == std::string::npos) text += l + "\n";
  EXPECT_EQ(text, plain.text);
  // The counter's keys are taken out of a copy one by one; any further key or changed value left
  // in it makes the comparison with the plain plan fail.
  Json bare = doc;
  bare.erase("counter_at_open_m");
  for (Json& p : bare["pieces"]) {
    p.erase("from_counter_m");
    p.erase("to_counter_m");
  }
  bare["hand_plan"].erase("old_cut_counter_m");
  bare["hand_plan"].erase("new_cut_counter_m");
  EXPECT_EQ(bare, plain.doc);
  std::string table;
  std::istringstream rows(given.table);
  for (std::string row; std::getline(rows, row);) {
    // Each call cuts the row at its last comma, so two calls drop two columns, from the header as
    // well as from the pieces. This holds as long as those cells contain no comma themselves.
    row.erase(row.rfind(','));
    row.erase(row.rfind(','));
    table += row + "\n";
  }
  EXPECT_EQ(table, plain.table);
  EXPECT_EQ(plain.page.find("counter"), std::string::npos);
}

}  // namespace
}  // namespace korva::testing
