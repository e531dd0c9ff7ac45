// korva run/check --extend-domain through the real program: a clipped answer
// is run again with a longer evaluated length, and that run is the deck with
// the length typed in; a heat outside its grade is never extended.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "e2e/korva_process.h"

namespace korva::testing {
namespace {

const std::string kLead =
    " 5.0       length of product cast before ladle open that is evaluated (m)\n";
const std::string kLength = " 25.0      evaluated length of cast product (m)\n";

std::string edited(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct ExtendCase {
  const char* job;
  std::string from, to;  // the line of slb1 changed
  int status;            // with --extend-domain
  bool extended;
};

TEST(ExtendDomain, ClippedAnswersHoldAndEqualTheDeckTypedIn) {
  const std::string slb1 = readFile(sourcePath("examples/slb1.inp"));
  const ExtendCase cases[] = {
      // The new end clipped: the evaluated length grows.
      {"shrt", kLength, " 12.0      evaluated length of cast product (m)\n", 0, true},
      // The old end clipped (no tundish stage): the lead length grows.
      {"nt01", " -1        tundish stage switch\n", " 0         tundish stage switch\n", 0, true},
      // A new heat outside its grade: no length mends it.
      {"newc", ">  C      0.180  0.160  0.200   0.060  0.040  0.080",
       ">  C      0.180  0.160  0.200   0.060  0.080  0.120", 4, false},
      // An old heat outside its grade that also clips the old cut: the clip
      // is no reason to extend, since the cut never comes.
      {"oldc", ">  Mn     0.750  0.650  0.900", ">  Mn     0.950  0.650  0.900", 4, false},
      // A new heat outside its grade that also clips the new cut, which
      // never comes either.
      {"newm", ">  Mn     0.750  0.650  0.900   1.450  1.350  1.550",
       ">  Mn     0.750  0.650  0.900   1.300  1.350  1.550", 4, false},
      // An answer that holds is left as it is.
      {"slb1", kLength, kLength, 0, false},
  };
  const std::regex said(R"(evaluated length extended to ([0-9.]+) m \(lead ([0-9.-]+) m\))");
  for (const ExtendCase& c : cases) {
    TempFolder dir;
    const std::string deck = edited(slb1, c.from, c.to);
    writeFile(dir.path / (std::string(c.job) + ".inp"), deck);
    const CommandResult check = runKorvaCommand(dir.path, {"check", "--extend-domain", c.job});
    EXPECT_EQ(check.status, c.status) << c.job << "\n" << check.out;
    const CommandResult r = runKorvaCommand(dir.path, {"run", "--extend-domain", c.job});
    EXPECT_EQ(r.status, c.status) << c.job << "\n" << r.err;
    std::smatch m;
    const bool found = std::regex_search(r.err, m, said);
    EXPECT_EQ(found, c.extended) << c.job << "\n" << r.err;
    EXPECT_EQ(std::regex_search(check.out, said), c.extended) << c.job << "\n" << check.out;
    // JOB.json tells the lengths used only when they were extended.
    const nlohmann::json result =
        nlohmann::json::parse(readFile(dir.path / (std::string(c.job) + ".json")));
    EXPECT_EQ(result.contains("domain"), found) << c.job;
    if (!found) continue;
    EXPECT_EQ(result["domain"]["extended"], true) << c.job;
    EXPECT_EQ(result["domain"]["length_m"].get<double>(), std::stod(m[1].str())) << c.job;
    EXPECT_EQ(result["domain"]["lead_m"].get<double>(), std::stod(m[2].str())) << c.job;
    // On the console under the downgraded tonnes.
    const std::size_t at = r.out.find(m[0].str());
    EXPECT_LT(r.out.find("Downgraded: "), at) << c.job;
    EXPECT_LT(at, r.out.find("Stop - Program terminated.")) << c.job;

    // The deck with the domain typed in gives the same cuts, to their digits.
    TempFolder typed;
    std::string byHand = edited(deck,
                                deck.find(" 12.0      evaluated") != std::string::npos
                                    ? " 12.0      evaluated length of cast product (m)\n"
                                    : kLength,
                                m[1].str() + "      evaluated length of cast product (m)\n");
    byHand = edited(
        byHand, kLead,
        m[2].str() + "       length of product cast before ladle open that is evaluated (m)\n");
    writeFile(typed.path / (std::string(c.job) + ".inp"), byHand);
    EXPECT_EQ(runKorvaCommand(typed.path, {"run", c.job}).status, 0) << c.job;
    const std::string csv = std::string(c.job) + ".csv";
    const std::string dst = std::string(c.job) + ".dst";
    EXPECT_EQ(readFile(dir.path / csv), readFile(typed.path / csv)) << c.job;
    EXPECT_EQ(readFile(dir.path / dst), readFile(typed.path / dst)) << c.job;
  }
}

// The length grows again while the new cut lies within its margin of the new
// end (a tenth of the length, 2 m at least), clipped or not: slb1's new cut,
// 3.29 m, is 0.78 m from the end at 22 m and 2.17 m from it at 23.4 m (a
// margin of 2.34 m). With both ends short the lead takes half of each step.
TEST(ExtendDomain, LengthGrowsUntilTheCutsClearTheirMargins) {
  const std::string slb1 = readFile(sourcePath("examples/slb1.inp"));
  const std::string tundish = " -1        tundish stage switch\n";
  const std::string noTundish = " 0         tundish stage switch\n";  // clips the old end
  const struct {
    const std::string& tundishLine;
    const char* length;
    const char* said;
  } cases[] = {
      {tundish, "12.0", "evaluated length extended to 34.0 m (lead 5.0 m)"},    // 12, 22, 34
      {tundish, "13.4", "evaluated length extended to 35.4 m (lead 5.0 m)"},    // 13.4, 23.4, 35.4
      {noTundish, "8.0", "evaluated length extended to 18.0 m (lead 10.0 m)"},  // both short
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const std::string lengthLine =
        " " + std::string(c.length) + "      evaluated length of cast product (m)\n";
    writeFile(dir.path / "shrt.inp",
              edited(edited(slb1, kLength, lengthLine), tundish, c.tundishLine));
    const CommandResult check = runKorvaCommand(dir.path, {"check", "--extend-domain", "shrt"});
    EXPECT_EQ(check.status, 0) << c.length << "\n" << check.out;
    EXPECT_NE(check.out.find(c.said), std::string::npos) << c.length << "\n" << check.out;
  }
}

}  // namespace
}  // namespace korva::testing
