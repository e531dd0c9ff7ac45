// The default bounds of a calibration, from the deck's value of each
// quantity: a scale 0.5 to 2, the base dispersion a decade either way, a
// fraction of the half thickness no higher than 1, any other value half to
// twice its own; each starts from the deck's value.
#include "calibrate/fit_parameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calibrate/calibration.h"
#include "support/memory_streams.h"

namespace korva {
namespace {

TEST(FitParameters, DefaultBoundsFollowFromTheDeckValue) {
  CaseInput job;
  job.jobId = "slb1";
  job.deckText = testing::fileText(std::string(KORVA_SOURCE_DIR) + "/examples/slb1.inp");
  const CaseOutcome run = runCalibrationCase(job, nullptr);
  ASSERT_EQ(run.status, 0) << run.stopMessage;
  const CaseStore* s = run.store.get();
  const double content = s->tundContentTonnes(1), dispersion = s->baseDispersion;
  const double fracsh = s->fracsh, box = s->boxLen2;
  ASSERT_GT(2 * fracsh, 1.0);  // the example's fracsh (0.7) meets the cap
  const struct {
    const char* name;
    double deckValue, low, high;
  } cases[] = {
      {"speedScale", 1, 0.5, 2},
      {"tundishScale", 1, 0.5, 2},
      {"openContent", content, content / 2, 2 * content},
      {"baseDispersion", dispersion, dispersion / 10, 10 * dispersion},
      {"fracsh", fracsh, fracsh / 2, 1},
      {"boxLen2", box, box / 2, 2 * box},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::vector<FitParameter>> list = parseFitParameters(c.name);
    ASSERT_TRUE(list.ok()) << list.error().text();
    ASSERT_EQ(settleFitParameters(*list, *s), "");
    const FitParameter& p = list->at(0);
    EXPECT_EQ(p.deckValue, c.deckValue);
    EXPECT_EQ(p.low, c.low);
    EXPECT_EQ(p.high, c.high);
    EXPECT_EQ(p.start, c.deckValue);
  }
  // Default bounds stay within what the deck takes: a density of 15000
  // kg/m3 reaches up to 20000, not 30000.
  const auto dense = std::make_unique<CaseStore>(*s);
  dense->rho = 15000;
  Result<std::vector<FitParameter>> rho = parseFitParameters("rho");
  ASSERT_TRUE(rho.ok());
  ASSERT_EQ(settleFitParameters(*rho, *dense), "");
  EXPECT_EQ(rho->at(0).low, 7500);
  EXPECT_EQ(rho->at(0).high, 20000);
  // The whole quantities are not fitted; a quantity without bearing on this
  // deck (its boxes start full) is refused by name.
  EXPECT_NE(parseFitParameters("nstrand").error().text().find("whole values only"),
            std::string::npos);
  // Nor the shift of the ladle-open time, which the calibrated deck would
  // have to write into a clock time.
  EXPECT_NE(parseFitParameters("openTime").error().text().find("cannot give back exactly"),
            std::string::npos);
  Result<std::vector<FitParameter>> fill = parseFitParameters("initialFillLength");
  ASSERT_TRUE(fill.ok());
  EXPECT_NE(settleFitParameters(*fill, *s).find("box start switch is 0"), std::string::npos);
}

}  // namespace
}  // namespace korva
