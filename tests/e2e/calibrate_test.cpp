// korva calibrate through the real binary: the worked example of the README,
// the calibrated deck it writes, and the refusals a user meets first.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "e2e/korva_process.h"

namespace korva::testing {
namespace {

void copyExample(const fs::path& to) {
  fs::copy_file(sourcePath("examples/slb1.inp"), to / "slb1.inp");
  fs::copy_file(sourcePath("examples/slb1-samples.csv"), to / "slb1-samples.csv");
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
  const double after = j["misfit"]["scaledRmsAfter"].get<double>();
  EXPECT_LT(after, j["misfit"]["scaledRmsBefore"].get<double>() / 10);
  EXPECT_EQ(j["deckLines"].size(), 7u);  // six tundish-content lines and the box length
  const std::string page = readFile(dir.path / "slb1-calibration.html");
  EXPECT_NE(page.find("<svg"), std::string::npos);

  // The calibrated deck is the fitted run: calibrating it again starts where
  // the fit ended. (A fit of the tundish contents moves the computed heat
  // boundary, and with it the transition point the calibrated deck reports
  // from; a box length moves neither.)
  const CommandResult box = runKorvaCommand(
      dir.path, {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2", "--json", "-o", "cal2.inp"});
  ASSERT_EQ(box.status, 0) << box.err;
  const double boxAfter = nlohmann::json::parse(box.out)["misfit"]["scaledRmsAfter"].get<double>();
  fs::create_directory(dir.path / "again");
  fs::copy_file(dir.path / "cal2.inp", dir.path / "again" / "cal2.inp");
  fs::copy_file(dir.path / "slb1-samples.csv", dir.path / "again" / "slb1-samples.csv");
  const CommandResult again = runKorvaCommand(
      dir.path / "again", {"calibrate", "cal2.inp", "slb1-samples.csv", "--fit", "boxLen2", "--json"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NEAR(nlohmann::json::parse(again.out)["misfit"]["scaledRmsBefore"].get<double>(), boxAfter,
              1e-6 + 1e-3 * boxAfter);
}

TEST(CalibrateCommand, RefusesWithAMessageAndItsStatus) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {"unknown parameter", {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLength"}, 1,
       "'boxLength' is not a quantity korva can adjust"},
      {"missing samples file", {"calibrate", "slb1", "none.csv", "--fit", "boxLen1"}, 1, "none.csv: No such file or directory"},
      {"job of five characters", {"calibrate", "slb1x", "slb1-samples.csv", "--fit", "boxLen1"}, 1,
       "must be exactly four characters"},
      {"no --fit", {"calibrate", "slb1", "slb1-samples.csv"}, 2, "--fit is required"},
      {"-o the deck itself", {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen1", "-o", "./slb1.inp"}, 1,
       "-o ./slb1.inp is the deck itself; the deck is never edited"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    copyExample(dir.path);
    const CommandResult r = runKorvaCommand(dir.path, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path / "slb1-calibration.html"));
  }
}

}  // namespace
}  // namespace korva::testing
