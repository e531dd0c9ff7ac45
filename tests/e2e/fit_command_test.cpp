// korva fit through the real program: the report, the row, --json, --deck
// with -o, --pulse, and every refusal with its status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/korva_process.h"
#include "support/heavy_tests.h"
#include "support/pulse_curve.h"

namespace korva::testing {
namespace {

// The example's tundish: 55 t of steel at 7000 kg/m3, 1.1 m/min on two
// strands of 0.23 m x 1.32 m.
const std::string kVolume = "7.857142857";
// Worked from the casting figures above: 1.1 x 2 x 0.23 x 1.32 / 60 = 0.011132, cut to four
// significant digits. With kVolume it gives a nominal residence time of 705.94 s. Both constants
// are strings because they are passed straight to the command line.
const std::string kFlow = "0.01113";

// A temporary folder holding its own copies of the example inputs, so the pages and decks a fit
// writes stay apart from the source tree and from the other tests.
struct FitFolder {
  TempFolder tmp;
  FitFolder() {
    // The files land side by side under their bare names, which is how the tests pass them.
    // slb2.inp keeps its model section in slb2model.dat, so the two have to be copied together.
    for (const char* f : {"examples/slb1-tracer.csv", "examples/slb1.inp", "examples/slb2.inp",
                          "examples/slb2model.dat"}) {
      fs::copy_file(sourcePath(f), tmp.path / fs::path(f).filename());
    }
  }
  // The arguments are taken by value, so putting the subcommand in front leaves the caller's list
  // unchanged. File names in them are relative to the temporary folder.
  CommandResult fit(std::vector<std::string> args) {
    args.insert(args.begin(), "fit");
    return runKorvaCommand(tmp.path, args);
  }
};

// The seven numbers of the row line that follows the report's row heading.
std::vector<double> rowOf(const std::string& report) {
  // The search text includes the line break, so the characters right after the match are the start
  // of the number line.
  const std::string head = "vf_d1 vf_d2):\n";
  const auto at = report.find(head);
  std::vector<double> v;
  // Without the heading the vector comes back empty, and the ASSERT on row.size() stops the test
  // before row is indexed.
  if (at == std::string::npos) return v;
  std::istringstream line(report.substr(at + head.size(), report.find('\n', at + head.size())));
  // Extraction ends at the first text that does not read as a number.
  for (double x; line >> x;) v.push_back(x);
  return v;
}

// Checks the text report against the fractions the example curve was made from, then checks that
// the page carries the very same row.
TEST(FitCommand, ExampleCurveGivesItsFractionsAndAPasteableRow) {
  FitFolder f;
  const CommandResult r = f.fit({"slb1-tracer.csv", "--volume", kVolume, "--flow", kFlow});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("step test, 301 points from 0 to 3000 s"), std::string::npos) << r.out;
  // The match is on a prefix, so any residual from 0.01 to just under 0.02 passes. The curve's 1.5
  // % noise should leave a residual in that range.
  EXPECT_NE(r.out.find("RMS residual of F: 0.01"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Mean residence time"), std::string::npos);
  EXPECT_NE(r.out.find("First appearance"), std::string::npos);
  EXPECT_NE(r.out.find("Peak"), std::string::npos);
  const std::vector<double> row = rowOf(r.out);
  ASSERT_EQ(row.size(), 7u) << r.out;
  // Column 0 is the row's time and columns 1 to 6 are the fractions, in the order m1, m2, two
  // parts of p, two parts of d. The sum below therefore starts at 1.
  EXPECT_EQ(row[0], 0.0);
  double sum = 0;
  for (int i = 1; i <= 6; ++i) sum += row[i];
  // The values summed are the printed digits, so the fractions must still add up to one after
  // rounding, as a row pasted into a deck needs.
  EXPECT_NEAR(sum, 1.0, 1e-9);
  // The curve was made from m1 0.46, m2 0.09, p 0.17, d 0.28 with 1.5 % noise.
  EXPECT_NEAR(row[1], 0.46, 0.02);
  EXPECT_NEAR(row[2], 0.09, 0.02);
  // The curve was made from one p and one d, so only the sum of each pair can be compared with it.
  // How a pair is divided is checked separately.
  EXPECT_NEAR(row[3] + row[4], 0.17, 0.02);
  EXPECT_NEAR(row[5] + row[6], 0.28, 0.02);
  EXPECT_NEAR(row[3], row[4], 1e-4);  // split equally without a deck
  EXPECT_NEAR(row[5], row[6], 1e-4);
  // The page beside the curve, named after it.
  EXPECT_NE(r.out.find("Page: slb1-tracer-fit.html\n"), std::string::npos);
  const std::string page = readFile(f.tmp.path / "slb1-tracer-fit.html");
  // The offset 15 is the 14 characters of the heading with its line break plus the row's leading
  // space, so rowAt points at the first 0 of "0.0".
  const auto rowAt = r.out.find("vf_d1 vf_d2):\n 0.0") + 15;
  // The angle brackets require the row to be the entire text of an element in the page, character
  // for character as in the report, without the leading space.
  EXPECT_NE(page.find(">" + r.out.substr(rowAt, r.out.find('\n', rowAt) - rowAt) + "<"),
            std::string::npos);
}

// Runs the same fit twice, as text and as JSON, to show that the two outputs agree, then checks
// the values that the JSON adds.
TEST(FitCommand, JsonHoldsTheSameFitWithStandardErrors) {
  FitFolder f;
  const CommandResult text = f.fit({"slb1-tracer.csv", "--volume", kVolume, "--flow", kFlow});
  const CommandResult r =
      f.fit({"slb1-tracer.csv", "--volume", kVolume, "--flow", kFlow, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["test"], "step");
  EXPECT_EQ(j["points"], 301);
  const std::vector<double> row = rowOf(text.out);
  ASSERT_EQ(row.size(), 7u);
  // The text row is rounded for printing, so near-exact equality means the JSON row holds those
  // same rounded numbers. The fitted object is checked on its own below.
  EXPECT_DOUBLE_EQ(j["row"]["vf_m1"].get<double>(), row[1]);
  EXPECT_DOUBLE_EQ(j["row"]["vf_d2"].get<double>(), row[6]);
  const double p = j["fitted"]["p"], m1 = j["fitted"]["m1"], m2 = j["fitted"]["m2"],
               d = j["fitted"]["d"];
  EXPECT_NEAR(p + m1 + m2 + d, 1.0, 1e-9);
  for (const char* k : {"p", "m1", "m2", "d", "m1_plus_m2"}) {
    const double se = j["standard_errors"][k];
    EXPECT_GT(se, 0) << k;
    // A loose bound that keeps the errors to the size this noise level justifies. The exact values
    // are pinned further down.
    EXPECT_LT(se, 0.03) << k;
  }
  // The example's errors: s^2 (J'J)^-1 over n - 5 degrees of freedom (the
  // level and the height fitted alongside), d and m1 + m2 with their
  // covariances.
  const std::pair<const char*, double> known[] = {{"p", 0.0099433371},
                                                  {"m1", 0.0082349717},
                                                  {"m2", 0.0122599611},
                                                  {"d", 0.0049529498},
                                                  {"m1_plus_m2", 0.0076098273}};
  // The tolerance is relative, one part in a million of each error. The covariance matters for the
  // sum: combining 0.00823 and 0.01226 as if independent would give 0.0148, but m1 and m2 trade
  // off against each other, so their sum is known to 0.0076.
  for (const auto& [k, se] : known)
    EXPECT_NEAR(j["standard_errors"][k].get<double>(), se, 1e-6 * se) << k;
  // A residual well under the curve's own 1.5 % noise would mean the fit was following the noise.
  EXPECT_GT(j["rms_residual"].get<double>(), 0.01);
  EXPECT_NEAR(j["nominal_residence_time_s"].get<double>(), 7.857142857 / 0.01113, 1e-6);
  EXPECT_TRUE(j["classic"]["unphysical"].empty());
  // Tracer has to arrive before the response can peak, so this order holds whatever the fitted
  // values are.
  EXPECT_LT(j["first_appearance_s"].get<double>(), j["peak_s"].get<double>());
}

// A spiked point of a logged curve, with clock times in place of seconds:
// named with its line in the report, the JSON and the page, kept out of the
// fit, which moves by less than 0.01.
TEST(FitCommand, ClockTimesAndAPointFarOutsideItsNeighbours) {
  // Rewrites the example curve as a logger might have saved it, with clock times and one bad
  // reading, and compares its fit with that of the untouched curve.
  FitFolder f;
  std::istringstream in(readFile(f.tmp.path / "slb1-tracer.csv"));
  std::string line, logged;
  std::getline(in, line);
  logged = line + "\n";
  for (int row = 2; std::getline(in, line); ++row) {
    const int t = std::stoi(line.substr(0, line.find(',')));
    char clock[16];
    // The clock starts at 23:50:00 and passes midnight on purpose: t = 600 becomes 00:00:00 and t
    // = 3000 becomes 00:40:00. The seconds can use t alone because the 3000 s shift is a whole
    // number of minutes.
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", (23 + (t + 3000) / 3600) % 24,
                  (t + 3000) / 60 % 60, t % 60);
    const std::string conc = row == 60 ? "9.5" : line.substr(line.find(',') + 1);
    logged += std::string(clock) + "," + conc + "\n";
  }
  writeFile(f.tmp.path / "logged.csv", logged);
  const std::vector<std::string> vq = {"--volume", kVolume, "--flow", kFlow};
  const CommandResult plain = f.fit({"slb1-tracer.csv", "--volume", kVolume, "--flow", kFlow});
  const CommandResult text = f.fit({"logged.csv", "--volume", kVolume, "--flow", kFlow});
  const CommandResult json = f.fit({"logged.csv", "--volume", kVolume, "--flow", kFlow, "--json"});
  ASSERT_EQ(text.status, 0) << text.err;
  ASSERT_EQ(json.status, 0) << json.err;
  // The times must come out as seconds from the first reading, straight through midnight. The
  // point kept out of the fit still counts among the 301.
  EXPECT_NE(text.out.find("301 points from 0 to 3000 s"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Kept out of the fit: line 60 (580 s, 9.5), far outside its "
                          "neighbours\n"),
            std::string::npos)
      << text.out;
  const auto j = nlohmann::json::parse(json.out);
  // The entire array is compared, so flagging a second point would fail the test as surely as
  // missing this one.
  EXPECT_EQ(j["flagged"],
            nlohmann::json::parse(R"([{"line": 60, "time_s": 580.0, "concentration": 9.5}])"));
  const std::vector<double> a = rowOf(plain.out), b = rowOf(text.out);
  ASSERT_EQ(a.size(), 7u);
  ASSERT_EQ(b.size(), 7u);
  // Index 0 is the time column, so the comparison starts with the fractions.
  for (std::size_t i = 1; i < 7; ++i) EXPECT_NEAR(a[i], b[i], 0.01) << i;
  const std::string page = readFile(f.tmp.path / "logged-fit.html");
  EXPECT_NE(page.find("kept out of the fit"), std::string::npos);
  EXPECT_NE(page.find("Kept out of the fit: line 60 (580 s, 9.5)"), std::string::npos);
}

// Follows a deck through the fit: it supplies volume, flow and the split of p and d, it stays
// untouched, and -o writes a copy that differs only in the fitted row.
TEST(FitCommand, DeckGivesTheTundishAndOIsACopyOfItsModelSectionWithTheRow) {
  FitFolder f;
  const std::string deck = readFile(f.tmp.path / "slb1.inp");
  const CommandResult given = f.fit({"slb1-tracer.csv", "--volume", kVolume, "--flow", kFlow});
  const CommandResult r = f.fit({"slb1-tracer.csv", "--deck", "slb1", "-o", "fitd.inp"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The deck's flow is not rounded as kFlow is, hence 705.8 s here against 705.9 s from the two
  // constants.
  EXPECT_NE(r.out.find("nominal residence time 705.8 s (from slb1.inp)"), std::string::npos)
      << r.out;
  EXPECT_EQ(readFile(f.tmp.path / "slb1.inp"), deck);
  // The deck's first row splits p 0.15 : 0.05 and d 0.15 : 0.10.
  const std::vector<double> row = rowOf(r.out), plain = rowOf(given.out);
  ASSERT_EQ(row.size(), 7u);
  // With p near 0.17 the deck's 3 : 1 split gives about 0.1275 and 0.0425. The tolerance is wider
  // than one rounding step because the rounding of row[4] is multiplied by 3.
  EXPECT_NEAR(row[3], 3 * row[4], 2e-3);
  EXPECT_NEAR(row[5], 1.5 * row[6], 2e-3);
  // The deck decides how p is divided but not how large it is. The small allowance covers the
  // slightly different flow of the two runs.
  EXPECT_NEAR(row[3] + row[4], plain[3] + plain[4], 0.005);

  // The copy is the deck with the one row in place of its row, and runs.
  const std::string copy = readFile(f.tmp.path / "fitd.inp");
  std::istringstream a(deck), b(copy);
  int differing = 0;
  // Walks both files in step. The one line allowed to differ must begin with the time 0.0, which
  // marks it as the fitted row.
  for (std::string la, lb; std::getline(a, la) && std::getline(b, lb);) {
    if (la != lb) {
      ++differing;
      EXPECT_EQ(lb.substr(0, 4), " 0.0") << lb;
    }
  }
  EXPECT_EQ(differing, 1);
  const CommandResult check = runKorvaCommand(f.tmp.path, {"check", "fitd"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  // A deck saved with CR LF gives the same copy with CR LF, the row's line too.
  writeFile(f.tmp.path / "slbw.inp", withCrLf(deck));
  ASSERT_EQ(f.fit({"slb1-tracer.csv", "--deck", "slbw", "-o", "fitw.inp"}).status, 0);
  EXPECT_EQ(readFile(f.tmp.path / "fitw.inp"), withCrLf(copy));
  // A volume given with the deck is the one fitted with; the flow is the deck's.
  const CommandResult v = f.fit({"slb1-tracer.csv", "--deck", "slb1", "--volume", "10"});
  ASSERT_EQ(v.status, 0) << v.err;
  // 10 / 0.011132 = 898.3 s, while the printed 0.01113 would give 898.5 s, so this also shows that
  // the deck's full flow is used and is rounded only for display.
  EXPECT_NE(v.out.find("Tundish 10 m3, flow 0.01113 m3/s: nominal residence time 898.3 s"),
            std::string::npos)
      << v.out;

  // A deck that keeps its model section in a file: the copy is of that file.
  const std::string model = readFile(f.tmp.path / "slb2model.dat");
  // The output here is a model-section file and not a deck, so the rule of a 4-character name
  // ending in .inp does not apply to fit2.dat.
  const CommandResult r2 = f.fit({"slb1-tracer.csv", "--deck", "slb2.inp", "-o", "fit2.dat"});
  ASSERT_EQ(r2.status, 0) << r2.err;
  EXPECT_EQ(readFile(f.tmp.path / "slb2model.dat"), model);
  const std::string copy2 = readFile(f.tmp.path / "fit2.dat");
  EXPECT_EQ(std::count(copy2.begin(), copy2.end(), '\n'),
            std::count(model.begin(), model.end(), '\n'));
  // The offset skips the heading and the row's leading space, which is put back in front, so 52
  // characters of the reported row must appear in the copy.
  EXPECT_NE(copy2.find(" " + r2.out.substr(r2.out.find("vf_d1 vf_d2):\n") + 15, 52)),
            std::string::npos);
}

// Starts the program in the parent folder, so a name wrongly resolved against the starting folder
// would show up as a missing or misplaced file.
TEST(FitCommand, MinusCTakesTheCurveTheDeckAndTheCopyFromItsFolder) {
  FitFolder f;
  const fs::path home = f.tmp.path.parent_path();
  const std::string sub = f.tmp.path.filename().string();
  const CommandResult r = runKorvaCommand(
      home, {"fit", "-C", sub, "slb1-tracer.csv", "--deck", "slb1", "-o", "fitd.inp"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The page is reported with the folder in front, so the path works from where the command was
  // typed.
  EXPECT_NE(r.out.find("Page: " + sub + "/slb1-tracer-fit.html\n"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(f.tmp.path / "fitd.inp"));
  EXPECT_TRUE(fs::exists(f.tmp.path / "slb1-tracer-fit.html"));
  EXPECT_FALSE(fs::exists(home / "fitd.inp"));
  // The curve is named as typed; a deck that is not in the folder is not found.
  const CommandResult missing =
      runKorvaCommand(home, {"fit", "-C", sub, "slb1-tracer.csv", "--deck", "nope"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "korva fit: " + sub + "/nope.inp: No such file or directory\n");
}

TEST(FitCommand, RowsOfADeckWithSeveralAreReplacedByOne) {
  // Three rows at 0, 5 and 10 min become the fitted one; the count says 1.
  FitFolder f;
  std::string deck = readFile(f.tmp.path / "slb1.inp");
  // The dashed rule is part of the search text so that the replacement falls on the line that
  // holds the row count.
  const std::string count =
      "---------------------------------------------------------------------\n -1        number of "
      "volume-fraction rows\n";
  const auto at = deck.find(count);
  ASSERT_NE(at, std::string::npos);
  deck.replace(at, count.size(),
               "---------------------------------------------------------------------\n 3  three rows\n");
  const std::string oneRow = " 0.0      0.40    0.15    0.15    0.05    0.15    0.10\n";
  const auto r0 = deck.find(oneRow);
  ASSERT_NE(r0, std::string::npos);
  // The third row is deliberately broken over two lines, so replacing it means removing a
  // continuation line as well.
  deck.replace(r0, oneRow.size(),
               oneRow + " 5.0      0.40    0.15    0.15    0.05    0.15    0.10\n"
                        " 10.0     0.40    0.15\n          0.15    0.05    0.15    0.10\n");
  writeFile(f.tmp.path / "rows.inp", deck);
  // Makes sure the edited deck is itself accepted, so a later failure points to the fit and not to
  // this setup.
  ASSERT_EQ(runKorvaCommand(f.tmp.path, {"check", "rows"}).status, 0);
  const CommandResult r = f.fit({"slb1-tracer.csv", "--deck", "rows", "-o", "one1.inp"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string copy = readFile(f.tmp.path / "one1.inp");
  // Only the number changes from 3 to 1; the words after it are kept as they stood in the deck.
  EXPECT_NE(copy.find("---\n 1  three rows\n"), std::string::npos);
  // The three rows took four lines, 1 + 1 + 2, and the fitted row takes one, so the copy is three
  // lines shorter.
  EXPECT_EQ(std::count(copy.begin(), copy.end(), '\n') + 3,
            std::count(deck.begin(), deck.end(), '\n'));
  // The copy runs to its end; the fitted row's tundish misses its mass
  // balance, so its answer does not hold (status 4, not 1).
  EXPECT_EQ(runKorvaCommand(f.tmp.path, {"check", "one1"}).status, 4);
}

TEST(FitCommand, PulseCurve) {
  // A pulse after a plug of 0.2 into one mixed volume of 0.5 (and dead 0.3).
  FitFolder f;
  writeFile(f.tmp.path / "pulse.csv", pulseCsv(2));
  // The nominal residence time is 10 / 0.02 = 500 s, so the plug of 0.2 delays the pulse by 100 s.
  const CommandResult r = f.fit({"pulse.csv", "--volume", "10", "--flow", "0.02", "--pulse"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("pulse test, 2001 points"), std::string::npos) << r.out;
  const std::vector<double> row = rowOf(r.out);
  ASSERT_EQ(row.size(), 7u);
  EXPECT_NEAR(row[3] + row[4], 0.2, 0.015);
  EXPECT_NEAR(row[1], 0.5, 0.015);
  // The pulse passes through a single mixed volume, so the fit must leave the second one almost
  // empty.
  EXPECT_LT(row[2], 0.02);
}

TEST(FitCommand, RefusesWhatCannotBeFitted) {
  // All the cases share this folder, and the end of the test checks that no page was written. A
  // case that fits slb1-tracer.csv successfully does not belong here.
  FitFolder f;
  std::string nine = "t,c\n", back = "t,c\n", rising = "t,c\n";
  for (int i = 0; i < 9; ++i) nine += std::to_string(i * 60) + ",1\n";
  for (int i = 0; i < 20; ++i) back += std::to_string(i == 12 ? 600 : i * 60) + ",1\n";
  // Forty points rise steadily from 0 to 39. The last tenth holds 36 to 39, a rise of 3 about a
  // mean of 37.5, which is 8 %. A straight line has no noise, so the limit is the floor of 0.5 %
  // of 37.5, or 0.1875.
  for (int i = 0; i < 40; ++i) rising += std::to_string(i * 60) + "," + std::to_string(i) + "\n";
  writeFile(f.tmp.path / "nine.csv", nine);
  writeFile(f.tmp.path / "back.csv", back);
  writeFile(f.tmp.path / "rising.csv", rising);
  std::string longer = "t,c\n0,0\n";
  // The curve is flat from its second point, so it has a plateau. With V / Q = 1 / 0.1 = 10 s, its
  // last time of 49000 s is theta 4900.
  for (int i = 1; i < 50; ++i) longer += std::to_string(i * 1000) + ",1\n";
  writeFile(f.tmp.path / "long.csv", longer);
  const std::vector<std::string> vq = {"--volume", kVolume, "--flow", kFlow};
  // Appends the valid volume and flow to a case's arguments. Cases about those two options, or
  // about a deck, spell their arguments out.
  auto with = [&](std::vector<std::string> a) {
    a.insert(a.end(), vq.begin(), vq.end());
    return a;
  };
  // For status 1 the message is the complete error output; for status 2 it is a fragment to be
  // found in it.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string deck = readFile(f.tmp.path / "slb1.inp");
  // The cases also fix which check speaks first. An -o that names the curve or the page gets that
  // message, though its name also breaks the deck rule. out/fit.inp is refused for its name
  // although no folder out exists, while nodir/xxxx.inp has a valid name and so fails on the
  // folder.
  for (
      const Case& k : std::vector<Case>{
          {with({"nine.csv"}), 1, "korva fit: nine.csv: 9 points; a fit needs at least 10\n"},
          {with({"back.csv"}), 1,
           "korva fit: back.csv line 14: the time 600 s does not come after 660 s of line 13; "
           "times must increase\n"},
          {with({"rising.csv"}), 1,
           "korva fit: rising.csv: no plateau: over the last tenth of the points (lines 38 to "
           "41) the curve rises by 3 (8.0 % of the step 37.5), more than the 0.1875 its noise "
           "allows (four standard errors of that rise, or 0.5 % of the step); the curve has not "
           "levelled off\n"},
          {with({"missing.csv"}), 1, "korva fit: missing.csv: No such file or directory\n"},
          {{"long.csv", "--volume", "1", "--flow", "0.1"},
           1,
           "korva fit: the curve spans theta 4900.0, too many nominal residence times for the "
           "model's 100 steps to resolve the tundish; fit its first part (theta up to 10 or so)\n"},
          {{"slb1-tracer.csv", "--volume", kVolume, "--flow", "1e-30"},
           1,
           "korva fit: the curve ends at theta 3.82e-28, before a fifth of the nominal residence "
           "time V / Q: check the volume and the flow given for the test\n"},
          {{"slb1-tracer.csv", "--volume", "0", "--flow", kFlow},
           1,
           "korva fit: the tundish volume must be above 0 m3; got 0\n"},
          {{"slb1-tracer.csv", "--volume", kVolume, "--flow", "-0.5"},
           1,
           "korva fit: the flow must be above 0 m3/s; got -0.5\n"},
          {{"slb1-tracer.csv", "--deck", "slb1", "-o", "slb1.inp"},
           1,
           "korva fit: -o slb1.inp is the deck or its model-section file; the deck is never "
           "edited\n"},
          {{"slb1-tracer.csv", "--deck", "slb1", "-o", "slb1-tracer.csv"},
           1,
           "korva fit: -o slb1-tracer.csv is the curve being fitted; an input is never replaced\n"},
          {{"slb1-tracer.csv", "--deck", "slb1", "-o", "./slb1-tracer.csv"},
           1,
           "korva fit: -o ./slb1-tracer.csv is the curve being fitted; an input is never "
           "replaced\n"},
          {{"slb1-tracer.csv", "--deck", "slb1", "-o", "slb1-tracer-fit.html"},
           1,
           "korva fit: -o slb1-tracer-fit.html is the fit's page; name another file\n"},
          {{"slb1-tracer.csv", "--deck", "nope"},
           1,
           "korva fit: nope.inp: No such file or directory\n"},
          {{"slb1-tracer.csv", "--deck", "slb1", "-o", "nodir/xxxx.inp"},
           1,
           "korva fit: nodir/xxxx.inp: No such file or directory\n"},
          // A copy of a deck is a deck: a run must take its name.
          {{"slb1-tracer.csv", "--deck", "slb1", "-o", "slb1fit.inp"},
           1,
           "korva fit: -o slb1fit.inp writes a deck, and korva run takes a deck only by its "
           "4-character job identifier and .inp ('slb1fit' has 7 characters): name it slbf.inp, "
           "for example\n"},
          {{"slb1-tracer.csv", "--deck", "slb1", "-o", "out/fit.inp"},
           1,
           "korva fit: -o out/fit.inp writes a deck, and korva run takes a deck only by its "
           "4-character job "
           "identifier and .inp ('fit' has 3 characters): name it out/slbf.inp, for example\n"},
          {{"slb1-tracer.csv", "--deck", "slb1", "-o", "slb1.txt"},
           1,
           "korva fit: -o slb1.txt writes a deck, and korva run takes a deck only by its "
           "4-character job "
           "identifier and .inp ('slb1.txt' does not end in .inp): name it slbf.inp, for "
           "example\n"},
          {{"slb1-tracer.csv", "--deck", "slb1", "-o", "-abc.inp"},
           1,
           "korva fit: -o -abc.inp writes a deck, and korva run takes a deck only by its "
           "4-character job "
           "identifier and .inp ('-abc' is not a name a job identifier may have): name it "
           "slbf.inp, "
           "for example\n"},
          {{"slb1-tracer.csv"}, 2, "korva fit: give --volume V and --flow Q, or --deck JOB\n"},
          {with({"slb1-tracer.csv", "-o", "x.inp"}), 2, "-o requires --deck"},
          {with({"slb1-tracer.csv", "--bogus"}), 2, "--bogus"},
          {{"slb1-tracer.csv", "--volume", "0x1p3", "--flow", kFlow},
           2,
           "--volume: '0x1p3' is not a decimal number (hexadecimal is not read)"},
          {{"slb1-tracer.csv", "--volume", kVolume, "--flow", "nan"},
           2,
           "--flow: 'nan' is not a finite number"},
      }) {
    const CommandResult r = f.fit(k.args);
    EXPECT_EQ(r.status, k.status) << k.message << r.err;
    // A refusal must leave standard output empty, so that a script reading it does not take part
    // of a report for a result.
    EXPECT_EQ(r.out, "") << k.message;
    if (k.status == 1) {
      EXPECT_EQ(r.err, k.message);
    } else {
      EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    }
  }
  // Compares the deck's content after all the refusals, including the one where -o named the deck
  // itself.
  EXPECT_EQ(readFile(f.tmp.path / "slb1.inp"), deck);
  EXPECT_FALSE(fs::exists(f.tmp.path / "x.inp"));
  // A refused fit draws no page.
  EXPECT_FALSE(fs::exists(f.tmp.path / "slb1-tracer-fit.html"));
  EXPECT_FALSE(fs::exists(f.tmp.path / "back-fit.html"));
}

TEST(FitCommand, HelpNamesTheOptionsAndStatuses) {
  FitFolder f;
  const CommandResult r = f.fit({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* s : {"CURVE", "--volume", "--flow", "--pulse", "--deck", "-o", "--json",
                        "Exit status:", "  1  the curve"}) {
    // The entry "  1  the curve" includes its spacing, so changing the layout of the status table
    // in the help fails here too.
    EXPECT_NE(r.out.find(s), std::string::npos) << s;
  }
  const CommandResult top = runKorvaCommand(f.tmp.path, {"--help"});
  EXPECT_NE(top.out.find("fit"), std::string::npos) << top.out;
}

// A step of a million points, as a logger sampling at 333 Hz writes it:
// the fit takes every point, and the page draws each line through at most
// four points per pixel column, so it stays about 160 KB (unthinned it was
// about 100 MB).
TEST(FitCommand, AMillionPointCurveGivesASmallPage) {
  if (!kHeavyTests) GTEST_SKIP() << "a heavy case: -DKORVA_HEAVY_TESTS=ON";
  FitFolder d;
  std::string csv = "time_s,conductivity\n";
  // Spread over 3000 s, a million points lie 3 ms apart. The times below are written with three
  // decimals because a coarser format would repeat some, and times that do not increase are
  // refused.
  constexpr int kPoints = 1000000;
  char line[64];
  for (int i = 0; i < kPoints; ++i) {
    const double t = 3000.0 * i / (kPoints - 1);
    // A plug delay of 200 s followed by one mixed volume with a time constant of 600 s. At 3000 s
    // the curve has reached 1 - exp(-2800 / 600) = 0.99.
    const double F = t < 200 ? 0 : 1 - std::exp(-(t - 200) / 600);
    std::snprintf(line, sizeof line, "%.3f,%.4f\n", t, 0.45 + 2.0 * F + 0.01 * std::sin(i));
    csv += line;
  }
  writeFile(d.tmp.path / "big.csv", csv);
  const CommandResult r = d.fit({"big.csv", "--deck", "slb1.inp", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Thinning is for the drawing alone: the fit must still report the full million points.
  EXPECT_EQ(nlohmann::json::parse(r.out)["points"], kPoints);
  const std::string page = readFile(d.tmp.path / "big-fit.html");
  EXPECT_NE(page.find("1000000 points"), std::string::npos);
  // The limit of 256 KiB leaves room above the usual size for changes to the page, yet fails at
  // once if the lines are drawn through all their points.
  EXPECT_LT(page.size(), 256u * 1024) << page.size();
}

}  // namespace
}  // namespace korva::testing
