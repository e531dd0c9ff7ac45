// korva deck through the real binary: the example's one-second log
// (examples/slb1-log.csv, made by scripts/make-slb1-log.sh from the
// example's own curves with a small noise) rebuilds a deck whose answer is
// the example's; the deck itself is never replaced.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/korva_process.h"
#include "textio/number_text.h"

namespace korva::testing {
namespace {

using Json = nlohmann::json;

TEST(DeckCommand, TheExampleLogRebuildsTheExamplesAnswer) {
  TempFolder dir;
  for (const char* f : {"slb1.inp", "slb1-log.csv"}) {
    fs::copy_file(sourcePath(std::string("examples/") + f), dir.path / f);
  }
  const std::string deck = readFile(dir.path / "slb1.inp");
  const CommandResult made = runKorvaCommand(dir.path, {"deck", "slb1", "--log", "slb1-log.csv"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("the ladle opening at 1030.0"), std::string::npos) << made.out;
  // The deck's six speed lines and the ladle opening.
  EXPECT_NE(made.out.find("casting speed:   7 lines, largest deviation 0.00387 m/min"),
            std::string::npos)
      << made.out;
  EXPECT_NE(made.out.find("(tolerance 0.2 t)"), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("the cast-length counter at the ladle opening: 1232.60 m\n"),
            std::string::npos)
      << made.out;
  EXPECT_NE(made.out.find("Written: "), std::string::npos) << made.out;
  EXPECT_EQ(readFile(dir.path / "slb1.inp"), deck);
  const std::string copy = readFile(dir.path / "slbl.inp");
  EXPECT_NE(copy.find("\n>  1030.0   "), std::string::npos) << copy;
  EXPECT_NE(copy.find("\n*  1130.0   "), std::string::npos) << copy;
  // The counter the log gives at the ladle opening, as the copy's last line.
  EXPECT_TRUE(copy.ends_with(" -1        heat boundary option\ncounterAtOpen 1232.6\n")) << copy;

  const CommandResult a = runKorvaCommand(dir.path, {"run", "slb1", "-q"});
  const CommandResult b = runKorvaCommand(dir.path, {"run", "slbl", "-q"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const Json x = Json::parse(readFile(dir.path / "slb1.json"));
  const Json y = Json::parse(readFile(dir.path / "slbl.json"));
  for (const char* cut : {"dold", "dnew"}) {
    EXPECT_NEAR(y["selected"][cut].get<double>(), x["selected"][cut].get<double>(), 0.05) << cut;
  }
  EXPECT_NEAR(y["downgraded"]["tonnes"].get<double>(), x["downgraded"]["tonnes"].get<double>(),
              0.2);
  // The copy's cuts as counter readings: each the cut from the meniscus at
  // ladle open plus the counter there, to the digit.
  const double fromMeniscus = y["case"]["heat_boundary"]["offset_m"].get<double>();
  for (const char* cut : {"dold", "dnew"}) {
    const double reading = y["selected"][std::string(cut) + "_counter_m"].get<double>();
    EXPECT_EQ(fixedText(reading, 2),
              fixedText(y["selected"][cut].get<double>() + fromMeniscus + 1232.6, 2))
        << cut;
  }
  EXPECT_FALSE(x["selected"].contains("dold_counter_m"));

  // Refused: the deck itself, a name korva run does not take, a curve the
  // deck's 20 lines cannot hold at the tolerance.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } refusals[] = {
      {{"-o", "slb1.inp"}, "-o slb1.inp is an input (slb1.inp)"},
      {{"-o", "slb1log.inp"}, "name it slbl.inp, for example"},
      {{"--tolerance", "0.0001,0.2"}, "a tolerance of "},
      {{"--open", "12:00"}, "lies outside the log"},
  };
  for (const auto& r : refusals) {
    std::vector<std::string> args{"deck", "slb1", "--log", "slb1-log.csv"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const CommandResult no = runKorvaCommand(dir.path, args);
    EXPECT_EQ(no.status, 1) << r.message;
    EXPECT_NE(no.err.find("korva deck: "), std::string::npos) << no.err;
    EXPECT_NE(no.err.find(r.message), std::string::npos) << no.err;
  }
  EXPECT_EQ(readFile(dir.path / "slb1.inp"), deck);
}

}  // namespace
}  // namespace korva::testing
