// korva calibrate through the real binary: the worked example of the README,
// the calibrated deck it writes, and the refusals a user meets first.
#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "e2e/korva_process.h"
#include "textio/number_text.h"

namespace korva::testing {
namespace {

void copyExample(const fs::path& to) {
  for (const char* name : {"slb1.inp", "slb2.inp", "slb2model.dat", "slb1-samples.csv"}) {
    fs::copy_file(sourcePath(std::string("examples/") + name), to / name);
  }
}

// Calibrating the deck `deck` written by -o again, alone in a folder with the
// samples, starts where the fit that wrote it ended: its misfit before is the
// first fit's misfit after.
void expectCalibratedDeckStartsWhereTheFitEnded(const fs::path& dir, const std::string& deck,
                                                const std::string& fit, double after) {
  const fs::path alone = dir / ("alone-" + deck);
  fs::create_directory(alone);
  fs::copy_file(dir / deck, alone / deck);
  fs::copy_file(dir / "slb1-samples.csv", alone / "slb1-samples.csv");
  const CommandResult again =
      runKorvaCommand(alone, {"calibrate", deck, "slb1-samples.csv", "--fit", fit, "--json"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NEAR(nlohmann::json::parse(again.out)["misfit"]["scaled_rms_before"].get<double>(), after,
              1e-6 + 1e-3 * after);
}

TEST(CalibrateCommand, FitsTheExampleSamplesAndWritesADeckThatRunsAsFitted) {
  TempFolder dir;
  copyExample(dir.path);
  const CommandResult r = runKorvaCommand(
      dir.path, {"calibrate", "slb1", "slb1-samples.csv", "--fit", "tundishScale,boxLen2", "--json", "-o",
                 "cal1.inp"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  // The samples were taken (to three decimals) from a run with the tundish
  // contents at 0.9 of the deck's and a second box of 2.5 m.
  EXPECT_NEAR(j["parameters"][0]["fitted"].get<double>(), 0.9, 0.05 * 0.9);
  EXPECT_NEAR(j["parameters"][1]["fitted"].get<double>(), 2.5, 0.05 * 2.5);
  const double after = j["misfit"]["scaled_rms_after"].get<double>();
  EXPECT_LT(after, j["misfit"]["scaled_rms_before"].get<double>() / 10);
  EXPECT_EQ(j["deck_lines"].size(), 7u);  // six tundish-content lines and the box length
  // Their standard errors: the samples' scatter over m - n degrees of
  // freedom and the model's own steps about the lines through the runs
  // around the optimum, (s^2 + |e|^2) (J'J)^-1.
  EXPECT_NEAR(j["parameters"][0]["standard_error"].get<double>(), 0.00066362543,
              1e-6 * 0.00066362543);
  EXPECT_NEAR(j["parameters"][1]["standard_error"].get<double>(), 0.04531435, 1e-6 * 0.04531435);
  const std::string page = readFile(dir.path / "slb1-calibration.html");
  EXPECT_NE(page.find("<svg"), std::string::npos);
  // The page's tonnes before the fit are the deck's run's, all strands.
  ASSERT_EQ(runKorvaCommand(dir.path, {"run", "slb1"}).status, 0);
  const nlohmann::json run = nlohmann::json::parse(readFile(dir.path / "slb1.json"));
  const std::string tonnes = fixedText(run["downgraded"]["tonnes"].get<double>(), 1);
  EXPECT_NE(page.find("downgraded after</div><div class=\"v\">"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"n\">before " + tonnes + " t</div>"), std::string::npos)
      << tonnes;
  for (const char* when : {"before", "after"}) {
    EXPECT_EQ(j["selected_criterion"][when]["holds"], true);
    EXPECT_EQ(j["selected_criterion"][when]["reasons"], nlohmann::json::array());
  }

  // The calibrated deck is the fitted run: calibrating it again starts where
  // the fit ended. (A fit of the tundish contents moves the computed heat
  // boundary, and with it the transition point the calibrated deck reports
  // from; a box length moves neither.)
  const CommandResult box = runKorvaCommand(
      dir.path, {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2", "--json", "-o", "cal2.inp"});
  ASSERT_EQ(box.status, 0) << box.err;
  const double boxAfter =
      nlohmann::json::parse(box.out)["misfit"]["scaled_rms_after"].get<double>();
  expectCalibratedDeckStartsWhereTheFitEnded(dir.path, "cal2.inp", "boxLen2", boxAfter);
}

// The runs a calibration quotes (the deck as written and the fitted one)
// say when their answer does not hold: here the new heat lies outside its
// own grade, which no fitted value mends.
TEST(CalibrateCommand, SaysWhenTheQuotedRunsDoNotHold) {
  TempFolder dir;
  copyExample(dir.path);
  std::string deck = readFile(dir.path / "slb1.inp");
  const std::string from = ">  C      0.180  0.160  0.200   0.060  0.040  0.080";
  ASSERT_NE(deck.find(from), std::string::npos);
  deck.replace(deck.find(from), from.size(), ">  C      0.180  0.160  0.200   0.060  0.080  0.120");
  writeFile(dir.path / "slb1.inp", deck);
  const std::string why =
      "the answer does not hold: the new heat is outside its grade: C 0.06 with the grade 0.08 to "
      "0.12";
  const CommandResult text =
      runKorvaCommand(dir.path, {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::size_t before = text.out.find("  before: old cut");
  const std::size_t after = text.out.find("  after:  old cut");
  ASSERT_NE(before, std::string::npos) << text.out;
  ASSERT_NE(after, std::string::npos) << text.out;
  EXPECT_NE(text.out.find(why, before), std::string::npos) << text.out;
  EXPECT_LT(text.out.find(why, before), after) << text.out;
  EXPECT_NE(text.out.find(why, after), std::string::npos) << text.out;

  const CommandResult js = runKorvaCommand(
      dir.path, {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2", "--json"});
  ASSERT_EQ(js.status, 0) << js.err;
  const nlohmann::json j = nlohmann::json::parse(js.out);
  for (const char* when : {"before", "after"}) {
    EXPECT_EQ(j["selected_criterion"][when]["holds"], false) << when;
    EXPECT_EQ(j["selected_criterion"][when]["reasons"],
              nlohmann::json::array(
                  {"the new heat is outside its grade: C 0.06 with the grade 0.08 to 0.12"}))
        << when;
  }
}

// A calibration whose runs are clipped by the deck's evaluated length (18 m:
// its new end lies 0.06 m past the transition point; the samples are the
// example's up to that point). Without --extend-domain the quoted runs do
// not hold. With it every run of the fit uses a longer length: the one the
// starting run needs (boxLen2), or, when the starting run holds and the
// fitted one clips (the tundish contents from half the deck's, which move
// the heat boundary and the new cut with it), the one the fitted run needs,
// fitted again. Then both quoted runs hold, and the deck of -o carries the
// length: korva run on it gives the calibration's cuts to their digits.
TEST(CalibrateCommand, ExtendDomainFitsOnALongerLengthThatTheDeckOfOCarries) {
  const std::string shortLength = " 18.0      evaluated length of cast product (m)\n";
  std::string deck = readFile(sourcePath("examples/slb1.inp"));
  const std::string length = " 25.0      evaluated length of cast product (m)\n";
  ASSERT_NE(deck.find(length), std::string::npos);
  deck.replace(deck.find(length), length.size(), shortLength);
  std::istringstream all(readFile(sourcePath("examples/slb1-samples.csv")));
  std::string samples, line;
  std::getline(all, line);
  samples = line + "\n";
  while (std::getline(all, line))
    if (std::stod(line.substr(0, line.find(','))) <= 0) samples += line + "\n";
  const std::regex said(R"(evaluated length extended to ([0-9.]+) m \(lead ([0-9.]+) m\))");
  for (const char* fit : {"boxLen2", "tundishScale=0.4:2@0.5"}) {
    SCOPED_TRACE(fit);
    TempFolder dir;
    writeFile(dir.path / "slb1.inp", deck);
    writeFile(dir.path / "s.csv", samples);
    // These samples, whose misfit the tundish contents rule, do not place
    // boxLen2 within its bounds: it is kept, for the lengths alone.
    const CommandResult clipped = runKorvaCommand(
        dir.path, {"calibrate", "slb1", "s.csv", "--fit", fit, "--json", "--keep-undetermined"});
    ASSERT_EQ(clipped.status, 0) << clipped.err;
    const nlohmann::json without = nlohmann::json::parse(clipped.out);
    EXPECT_FALSE(without.contains("domain"));
    EXPECT_EQ(without["selected_criterion"]["after"]["holds"], false);
    EXPECT_NE(without["selected_criterion"]["after"]["reasons"][0].get<std::string>().find(
                  "the mixing runs past the new end of the evaluated length"),
              std::string::npos);

    const CommandResult r =
        runKorvaCommand(dir.path, {"calibrate", "slb1", "s.csv", "--fit", fit, "--extend-domain",
                                   "--json", "-o", "slbc.inp", "--keep-undetermined"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    for (const char* when : {"before", "after"})
      EXPECT_EQ(j["selected_criterion"][when]["holds"], true) << when;
    ASSERT_TRUE(j.contains("domain"));
    EXPECT_EQ(j["domain"]["extended"], true);
    EXPECT_EQ(j["domain"]["inside"], true);
    const double lead = j["domain"]["lead_m"].get<double>();
    const double extended = j["domain"]["length_m"].get<double>();
    EXPECT_GT(extended, 18.0);
    // The page says it in the words of korva run.
    std::smatch m;
    const std::string page = readFile(dir.path / "slb1-calibration.html");
    ASSERT_TRUE(std::regex_search(page, m, said));
    EXPECT_EQ(std::stod(m[1].str()), extended);
    EXPECT_EQ(std::stod(m[2].str()), lead);

    // The calibrated deck, alone in a folder, runs to the fitted cuts.
    TempFolder alone;
    fs::copy_file(dir.path / "slbc.inp", alone.path / "slbc.inp");
    const CommandResult run = runKorvaCommand(alone.path, {"run", "slbc"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json result = nlohmann::json::parse(readFile(alone.path / "slbc.json"));
    EXPECT_FALSE(result.contains("domain"));
    for (const char* cut : {"dold", "dnew"}) {
      EXPECT_EQ(result["selected"][cut].get<float>(),
                j["selected_criterion"]["after"][cut].get<float>())
          << cut;
    }
  }
  // The text report names the length too, before the fitted values.
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", deck);
  writeFile(dir.path / "s.csv", samples);
  const CommandResult text = runKorvaCommand(
      dir.path,
      {"calibrate", "slb1", "s.csv", "--fit", "boxLen2", "--extend-domain", "--keep-undetermined"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::size_t at = text.out.find("Every run used the evaluated length extended to ");
  ASSERT_NE(at, std::string::npos) << text.out;
  EXPECT_LT(at, text.out.find("Fitted parameters:"));
  EXPECT_EQ(text.out.find("the answer does not hold"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("(domainLength):"), std::string::npos) << text.out;
}

// A deck whose model section lies in a file of its own: the calibrated deck
// holds the section itself, with the fitted value, and runs alone.
TEST(CalibrateCommand, ADeckWithAModelSectionFileGivesADeckThatHoldsIt) {
  TempFolder dir;
  copyExample(dir.path);
  const CommandResult r = runKorvaCommand(
      dir.path, {"calibrate", "slb2", "slb1-samples.csv", "--fit", "boxLen2", "--json", "-o", "cal3.inp"});
  ASSERT_EQ(r.status, 0) << r.err;
  const double after = nlohmann::json::parse(r.out)["misfit"]["scaled_rms_after"].get<double>();
  EXPECT_EQ(readFile(dir.path / "slb2.inp"), readFile(sourcePath("examples/slb2.inp")));
  expectCalibratedDeckStartsWhereTheFitEnded(dir.path, "cal3.inp", "boxLen2", after);
}

// A fitted content at ladle open is written back as the whole content curve
// scaled by fitted / first content, each line in its place: the first line
// holds the fitted tonnes, every other line of the deck stays as it was.
TEST(CalibrateCommand, AFittedOpenContentScalesEveryContentLineOfTheDeck) {
  TempFolder dir;
  copyExample(dir.path);
  const CommandResult r =
      runKorvaCommand(dir.path, {"calibrate", "slb1", "slb1-samples.csv", "--fit", "openContent",
                                 "--json", "-o", "cal4.inp"});
  ASSERT_EQ(r.status, 0) << r.err;
  const double fitted = nlohmann::json::parse(r.out)["parameters"][0]["fitted"].get<double>();
  // The samples come from the contents at 0.9 of the deck's 55 t.
  EXPECT_NEAR(fitted, 0.9 * 55, 0.05 * 0.9 * 55);

  std::istringstream before(readFile(dir.path / "slb1.inp"));
  std::istringstream after(readFile(dir.path / "cal4.inp"));
  std::string was, now;
  int curve = 0, contents = 0;  // the marker lines: elements, speeds, then contents
  while (std::getline(before, was)) {
    ASSERT_TRUE(std::getline(after, now)) << "the written deck ends before: " << was;
    const bool marker = !was.empty() && (was[0] == '>' || was[0] == '*');
    std::istringstream wasWords(marker ? was.substr(1) : ""), nowWords(marker ? now.substr(1) : "");
    std::string clock, value, nowClock, nowValue;
    wasWords >> clock >> value;
    nowWords >> nowClock >> nowValue;
    const bool numbers = marker && std::isdigit(static_cast<unsigned char>(clock[0]));
    if (numbers && curve == 1) {
      ++contents;
      EXPECT_EQ(now.substr(0, now.find(nowValue)), was.substr(0, was.find(value))) << now;
      std::string rest, nowRest;  // the comment after the value, in columns of its own
      std::getline(wasWords >> std::ws, rest);
      std::getline(nowWords >> std::ws, nowRest);
      EXPECT_EQ(nowRest, rest);
      const double expected = std::stod(value) * fitted / 55.0;
      EXPECT_NEAR(std::stod(nowValue), expected, 1e-6 * expected) << was << " -> " << now;
    } else {
      EXPECT_EQ(now, was);
    }
    if (numbers && was[0] == '*') ++curve;
  }
  EXPECT_FALSE(std::getline(after, now)) << "the written deck goes on: " << now;
  EXPECT_EQ(contents, 6);
}

// The same deck and model-section file saved with CR LF line ends give the
// same calibrated deck, every line of it ending in CR LF.
TEST(CalibrateCommand, ADeckSavedWithCrLfGivesTheSameDeckInCrLf) {
  TempFolder lf, crlf;
  copyExample(lf.path);
  copyExample(crlf.path);
  for (const char* f : {"slb2.inp", "slb2model.dat"}) {
    writeFile(crlf.path / f, withCrLf(readFile(lf.path / f)));
  }
  const std::vector<std::string> args = {"calibrate", "slb2", "slb1-samples.csv", "--fit",
                                         "boxLen2",   "-o",   "cal3.inp"};
  ASSERT_EQ(runKorvaCommand(lf.path, args).status, 0);
  const CommandResult r = runKorvaCommand(crlf.path, args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(crlf.path / "cal3.inp"), withCrLf(readFile(lf.path / "cal3.inp")));
}

// A value that ends on its bound is marked so, in the text and the JSON:
// its standard error is that of a free value. (These samples come from a
// run with other tundish contents, which the box length tries to make up.)
TEST(CalibrateCommand, AValueOnItsBoundIsMarked) {
  TempFolder dir;
  copyExample(dir.path);
  const CommandResult r = runKorvaCommand(
      dir.path, {"calibrate", "slb1", "slb1-samples.csv", "--fit", "baseDispersion,boxLen1", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["parameters"][1]["name"], "boxLen1");
  EXPECT_NEAR(j["parameters"][1]["fitted"].get<double>(), j["parameters"][1]["low"].get<double>(), 1e-5);
  EXPECT_TRUE(j["parameters"][1]["at_bound"].get<bool>());
  EXPECT_FALSE(j["parameters"][0]["at_bound"].get<bool>());
}

// Surface samples alone do not see the dispersion of the liquid core: a fit
// of baseDispersion with boxLen1 says so, gives no number for its error
// (null in the JSON) while boxLen1 keeps its own, writes no deck and ends
// with status 1; the page is written, to show why. --keep-undetermined
// writes the deck with the fitted values and ends with 0.
TEST(CalibrateCommand, AValueTheSamplesDoNotSeeIsRefusedUnlessKept) {
  TempFolder dir;
  copyExample(dir.path);
  std::istringstream all(readFile(dir.path / "slb1-samples.csv"));
  std::string surface, line;
  while (std::getline(all, line))
    if (surface.empty() || line.find(",surface,") != std::string::npos) surface += line + "\n";
  writeFile(dir.path / "surface.csv", surface);
  const std::vector<std::string> args{
      "calibrate", "slb1", "surface.csv", "--fit", "baseDispersion,boxLen1", "-o", "cal5.inp"};
  const std::string why =
      "baseDispersion is not determined by these samples (surface samples do "
      "not see baseDispersion beyond their scatter)";
  const CommandResult text = runKorvaCommand(dir.path, args);
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find("  " + why + ".\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" not determined   0.0001 to 0.01\n"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("Written:"), std::string::npos) << text.out;
  EXPECT_EQ(text.err, "korva calibrate: " + why +
                          "; cal5.inp was not written (--keep-undetermined writes it with the "
                          "fitted values)\n");
  EXPECT_FALSE(fs::exists(dir.path / "cal5.inp"));
  EXPECT_NE(readFile(dir.path / "slb1-calibration.html").find(why), std::string::npos);

  std::vector<std::string> kept = args;
  kept.push_back("--keep-undetermined");
  kept.push_back("--json");
  const CommandResult js = runKorvaCommand(dir.path, kept);
  ASSERT_EQ(js.status, 0) << js.err;
  const nlohmann::json j = nlohmann::json::parse(js.out);
  EXPECT_TRUE(j["parameters"][0]["standard_error"].is_null());
  EXPECT_EQ(j["parameters"][0]["determined"], false);
  EXPECT_GT(j["parameters"][1]["standard_error"].get<double>(), 0);
  EXPECT_EQ(j["parameters"][1]["determined"], true);
  EXPECT_TRUE(fs::exists(dir.path / "cal5.inp"));
}

// A fit that runs out of runs says so, with status 1, and writes no deck:
// in its first search, or in the restart from where that one ended (boxLen2
// alone takes about 75 runs in the first and 65 in the restart).
TEST(CalibrateCommand, AFitOutOfRunsIsNotASuccess) {
  for (const auto& [fit, maxRuns] :
       {std::pair<std::string, std::string>{"tundishScale,boxLen2", "5"},
        std::pair<std::string, std::string>{"boxLen2", "110"}}) {
    SCOPED_TRACE(fit + " in " + maxRuns + " runs");
    TempFolder dir;
    copyExample(dir.path);
    const CommandResult r =
        runKorvaCommand(dir.path, {"calibrate", "slb1", "slb1-samples.csv", "--fit", fit,
                                   "--max-runs", maxRuns, "-o", "cal4.inp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("NOT SETTLED"), std::string::npos) << r.out;
    EXPECT_NE(
        r.err.find("reached its limit of " + maxRuns + " runs (--max-runs) before it settled"),
        std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir.path / "cal4.inp"));
  }
}

// The example's samples as spreadsheets export them: semicolons with
// decimal commas, a byte-order mark with Windows line ends. Each is the same
// samples, so each gives the same fit.
TEST(CalibrateCommand, SpreadsheetExportsOfTheSamplesGiveTheSameFit) {
  TempFolder dir;
  copyExample(dir.path);
  const std::string samples = readFile(dir.path / "slb1-samples.csv");
  std::string semicolons, marked = "\xEF\xBB\xBF";
  for (char c : samples) semicolons += c == ',' ? ';' : c == '.' ? ',' : c;
  for (char c : samples) marked += c == '\n' ? std::string("\r\n") : std::string(1, c);
  writeFile(dir.path / "semicolons.csv", semicolons);
  writeFile(dir.path / "marked.csv", marked);
  auto fitted = [&](const char* file) {
    const CommandResult r =
        runKorvaCommand(dir.path, {"calibrate", "slb1", file, "--fit", "boxLen2", "--json"});
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
    return r.status == 0 ? nlohmann::json::parse(r.out)["parameters"][0]["fitted"].get<double>()
                         : -1.0;
  };
  const double comma = fitted("slb1-samples.csv");
  EXPECT_GT(comma, 0);
  EXPECT_EQ(fitted("semicolons.csv"), comma);
  EXPECT_EQ(fitted("marked.csv"), comma);
}

TEST(CalibrateCommand, RefusesWithAMessageAndItsStatus) {
  const std::string header = "position_m,element,where,value\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
    std::string samples = {};  // the text of s.csv, when the case uses it
  } cases[] = {
      {"element not in the deck",
       {"calibrate", "slb1", "s.csv", "--fit", "boxLen2"},
       1,
       "s.csv line 2: element 'Ni' is not in the deck's element list",
       header + "-5,Ni,avg16,0.1\n"},
      {"old and new composition equal",
       {"calibrate", "eqcr", "s.csv", "--fit", "boxLen2"},
       1,
       "s.csv line 2: element 'Cr' has the same old and new composition",
       header + "-5,Cr,avg16,0.1\n"},
      {"unknown where",
       {"calibrate", "slb1", "s.csv", "--fit", "boxLen2"},
       1,
       "s.csv line 2: expected where the sample stands",
       header + "-5,C,middle,0.1\n"},
      {"position outside the domain",
       {"calibrate", "slb1", "s.csv", "--fit", "boxLen2"},
       1,
       "s.csv line 2: position -500",
       header + "-500,C,avg16,0.1\n"},
      {"fewer samples than parameters",
       {"calibrate", "slb1", "s.csv", "--fit", "boxLen1,boxLen2"},
       1,
       "s.csv: 1 samples cannot fit 2 parameters",
       header + "-5,C,avg16,0.1\n"},
      {"a sample whose misfit is beyond the range of a number",
       {"calibrate", "slb1", "s.csv", "--fit", "boxLen2", "-o", "cal9.inp"},
       1,
       "s.csv line 3: the composition 1e+300 of element 'C' lies too far from the deck's "
       "compositions to be weighed",
       header + "-5,C,avg16,0.1\n-4,C,avg16,1e300\n"},
      {"bounds beyond the range of a real",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "tundishScale=0:1e308", "-o", "cal9.inp"},
       1,
       "--fit: the bounds of 'tundishScale' lie beyond the range of a real (3.4e+38); found "
       "'0:1e308'"},
      {"bounds a factor on a curve cannot take",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "tundishScale=0:2"},
       1,
       "the bounds of 'tundishScale' must lie within the values of the factor on every tundish "
       "content (above 0); found '0:2'"},
      {"bounds the deck refuses",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2=0:4"},
       1,
       "the bounds of 'boxLen2' must lie within the values of the second box length (above 0 m); "
       "found '0:4'"},
      {"bounds one value in single precision",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2=2:2.00000001@2"},
       1,
       "the bounds of 'boxLen2' are one value in single precision, which leaves the fit nothing "
       "to search"},
      {"two names for the tundish contents",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "openContent,tundishScale", "-o",
        "cal9.inp"},
       1,
       "--fit: tundishScale and openContent both set the tundish contents; give one"},
      {"bounds that exclude the deck's value",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2=5:6"},
       1,
       "the bounds of 'boxLen2' exclude its deck value"},
      {"a quantity that cannot change the answer",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "initialFillLength"},
       1,
       "--fit initialFillLength: cannot change the answer of this deck"},
      {"the evaluated length fitted and extended at once",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2,domainLength",
        "--extend-domain"},
       1,
       "--extend-domain sets domainLength itself; it cannot be fitted too"},
      {"unknown parameter",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLength"},
       1,
       "'boxLength' is not a quantity korva can adjust"},
      {"hexadecimal bounds",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2=0x1p0:0x1p2"},
       1,
       "'0x1p0' is not a decimal number (hexadecimal is not read)"},
      {"hexadecimal start",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2@0x1p1"},
       1,
       "the start of 'boxLen2' must be a number: '0x1p1' is not a decimal number"},
      {"a hexadecimal position",
       {"calibrate", "slb1", "s.csv", "--fit", "boxLen2"},
       1,
       "s.csv line 2: the position in metres '-0x5p0' is not a decimal number",
       header + "-0x5p0,C,avg16,0.1\n"},
      {"missing samples file",
       {"calibrate", "slb1", "none.csv", "--fit", "boxLen1"},
       1,
       "none.csv: No such file or directory"},
      {"job of five characters",
       {"calibrate", "slb1x", "slb1-samples.csv", "--fit", "boxLen1"},
       2,
       "must be exactly four characters"},
      {"no --fit", {"calibrate", "slb1", "slb1-samples.csv"}, 2, "--fit is required"},
      {"neither JOB nor --history", {"calibrate", "--fit", "boxLen1"}, 2, "JOB is required"},
      {"no SAMPLES", {"calibrate", "slb1", "--fit", "boxLen1"}, 2, "SAMPLES is required"},
      {"--history beside JOB",
       {"calibrate", "slb1", "--history", "h.db", "--fit", "boxLen1"},
       2,
       "JOB excludes --history"},
      {"--caster without --history",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen1", "--caster", "CC1"},
       2,
       "--caster requires --history"},
      {"--history of no file",
       {"calibrate", "--history", "none.db", "--fit", "boxLen1"},
       1,
       "none.db"},
      {"--history that is no history",
       {"calibrate", "--history", "slb1-samples.csv", "--fit", "boxLen1"},
       1,
       "slb1-samples.csv"},
      {"hexadecimal --max-runs",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen1", "--max-runs", "0x10"},
       2,
       "--max-runs: '0x10' is not a whole number"},
      {"-o the deck itself",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen1", "-o", "./slb1.inp"},
       1,
       "-o ./slb1.inp is an input of the calibration (slb1.inp); an input is never replaced"},
      {"-o the model-section file",
       {"calibrate", "slb2", "slb1-samples.csv", "--fit", "boxLen1", "-o", "slb2model.dat"},
       1,
       "-o slb2model.dat is an input of the calibration (slb2model.dat)"},
      {"-o the page",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen1", "-o", "slb1-calibration.html"},
       1,
       "-o slb1-calibration.html is the calibration's page; name another file"},
      {"-o the samples",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen1", "-o", "slb1-samples.csv"},
       1,
       "-o slb1-samples.csv is an input of the calibration (slb1-samples.csv)"},
      {"-o a deck a run refuses",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen1", "-o", "slb1-calibrated.inp"},
       1,
       "-o slb1-calibrated.inp writes a deck, and korva run takes a deck only by its 4-character "
       "job identifier and .inp ('slb1-calibrated' has 15 characters): name it slbc.inp, for "
       "example"},
      {"-o a deck of slb2, its model section in it",
       {"calibrate", "slb2", "slb1-samples.csv", "--fit", "boxLen1", "-o", "slb2.dat"},
       1,
       "('slb2.dat' does not end in .inp): name it slbc.inp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    copyExample(dir.path);
    if (!c.samples.empty()) writeFile(dir.path / "s.csv", c.samples);
    // The example with chromium at the same composition in both heats.
    std::string deck = readFile(dir.path / "slb1.inp");
    const std::string cr = "0.250  0.150  0.350    chromium";
    ASSERT_NE(deck.find(cr), std::string::npos);
    deck.replace(deck.find(cr), cr.size(), "0.050  0.000  0.350    chromium");
    writeFile(dir.path / "eqcr.inp", deck);
    const CommandResult r = runKorvaCommand(dir.path, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    for (const char* page :
         {"slb1-calibration.html", "slb2-calibration.html", "eqcr-calibration.html", "cal9.inp"}) {
      EXPECT_FALSE(fs::exists(dir.path / page));
    }
  }
}

}  // namespace
}  // namespace korva::testing
