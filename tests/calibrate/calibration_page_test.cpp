// The calibration's page stands in the shell every page shares, its table
// of parameters led by their names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "calibrate/calibration_report.h"
#include "report/page_checks.h"
#include "support/memory_streams.h"

namespace korva {
namespace {

// A calibration of the second box length from 2 m to 2.5 m.
CalibrationResult boxLengthFitted() {
  CalibrationResult r;
  FitParameter p;
  p.name = "boxLen2";
  p.deckValue = 2;
  r.parameters = {p};
  r.values = {2.5};
  r.standardErrors = {0.1};
  return r;
}

// The example deck as written, run in memory.
CaseOutcome exampleRun() {
  CaseInput job;
  job.jobId = "slb1";
  job.deckText = testing::fileText(std::string(KORVA_SOURCE_DIR) + "/examples/slb1.inp");
  return runCalibrationCase(job, nullptr);
}

TEST(CalibrationPage, StandsInTheSharedShell) {
  const CalibrationResult r = boxLengthFitted();
  const auto asRead = std::make_unique<CaseStore>();
  const std::string page = reportPage(r, "c<1>", {}, *asRead);
  EXPECT_EQ(testing::shellProblem(page, "korva calibration: c<1>"), "");
  EXPECT_TRUE(testing::fetchesIn(page).empty());
  EXPECT_NE(page.find("<h1>Calibration of job c&lt;1&gt;</h1>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th class=\"name\">parameter</th><th>deck</th><th>fitted</th><th>std. "
                      "error</th><th>bounds</th></tr>\n"
                      "<tr><td>boxLen2</td>"),
            std::string::npos);
}

// What the samples do not settle stands in the warnings box; each element's
// drawing shows its grade limits and the cuts before and after (the fitted
// run's at the place the samples give it); the table lists every sample
// with the models before and after and the residual, "not determined"
// where an error is no number.
TEST(CalibrationPage, ShowsResidualsGradesCutsAndWhatIsNotDetermined) {
  const CaseOutcome run = exampleRun();
  ASSERT_EQ(run.status, 0) << run.stopMessage;
  CalibrationResult r = boxLengthFitted();
  r.standardErrors = {std::numeric_limits<double>::infinity()};
  r.notDetermined = {"surface samples do not see boxLen2 beyond their scatter"};
  r.rmsAfter = 0.05;
  r.sampleNoise = 0.01;
  r.aboveNoise = true;
  r.profilesBefore = r.profilesAfter = profileViewOf(*run.store);
  r.profilesAfter.heatb += 0.5;  // the fitted run's transition point half a metre on
  r.cutsBefore = {-10.5, 3.25, 13.75, true, {}};
  r.cutsAfter = {-10.0, 4.0, 14.0, true, {}};
  r.residuals = {{7, -1.5, "C", ProfileKind::Surface, 0.109, 0.1226, 0.1093},
                 {8, 2.5, "Mn", ProfileKind::Surface, 1.43, 1.386291, 1.43000001}};
  const std::vector<Sample> samples{{7, -1.5, "C", ProfileKind::Surface, 0.109}};
  const std::string page = reportPage(r, "slb1", samples, *run.store);
  EXPECT_NE(page.find("<td>boxLen2</td><td>2</td><td>2.5</td><td>not determined</td>"),
            std::string::npos);
  const std::string warnings = testing::elementOf(page, "section", "warnings");
  EXPECT_NE(warnings.find("boxLen2 is not determined by these samples (surface samples do not "
                          "see boxLen2 beyond their scatter)."),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("is well above the samples&#39; own noise (0.01)"), std::string::npos)
      << warnings;
  const std::vector<std::string> svgs = testing::svgElements(page);
  ASSERT_EQ(svgs.size(), 1u);
  for (const char* said :
       {"old grade 0.16 to 0.2", "new grade 0.04 to 0.08", "old cut before", "new cut after"})
    EXPECT_NE(svgs[0].find(said), std::string::npos) << said;
  EXPECT_NE(page.find("<tr><td>7</td><td>-1.5</td><td class=\"name\">C</td><td "
                      "class=\"name\">surface</td><td>0.109</td><td>0.1226</td><td>0.1093</"
                      "td><td>-0.0003</td></tr>"),
            std::string::npos);
  // The models and residuals to the decimals of the measured value's four
  // digits: a residual of float noise is 0.
  EXPECT_NE(page.find("<td>1.43</td><td>1.386</td><td>1.430</td><td>0.000</td></tr>"),
            std::string::npos);
}

// The answer comes first: the fitted value with its unit, error, bounds and
// the deck's value, the misfit and the selected criterion's cuts and tonnes
// after the fit with their values before, each to the digits that mean
// something; then what does not hold, then the drawings. The samples are
// large black dots, unlike every line of the drawing.
TEST(CalibrationPage, TheAnswerBoxLeadsWithTheFitAndItsCutsBeforeAndAfter) {
  const CaseOutcome run = exampleRun();
  ASSERT_EQ(run.status, 0) << run.stopMessage;
  CalibrationResult r = boxLengthFitted();
  r.parameters[0].quantity = &deckQuantity("boxLen2");
  r.parameters[0].low = 1, r.parameters[0].high = 4;
  r.values = {2.4567891};
  r.standardErrors = {0.0123456};
  r.rmsBefore = 0.0312345678, r.rmsAfter = 0.00456789123;
  r.profilesBefore = r.profilesAfter = profileViewOf(*run.store);
  r.cutsBefore = {-10.504, 3.256, 13.76, true, {}, 52.345};
  r.cutsAfter = {-10.0, 4.0, 14.0, false, {"the mixing runs past the new end"}, 53.26};
  r.settled = false;
  const std::vector<Sample> samples{{7, -1.5, "C", ProfileKind::Surface, 0.109},
                                    {8, 2.5, "C", ProfileKind::Surface, 0.07}};
  const std::string page = reportPage(r, "slb1", samples, *run.store);
  const std::vector<testing::AnswerItem> want = {
      {"boxLen2 fitted", "2.457 m", "+/- 0.012; bounds 1 to 4; deck 2"},
      {"misfit (RMS) after", "0.00457", "before 0.0312"},
      {"old cut dold after", "-10.00 m", "before -10.50 m"},
      {"new cut dnew after", "4.00 m", "before 3.26 m"},
      {"downgraded after", "53.3 t", "before 52.3 t"}};
  const std::vector<testing::AnswerItem> got = testing::answerItems(page);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].key, want[i].key);
    EXPECT_EQ(got[i].value, want[i].value) << want[i].key;
    EXPECT_EQ(got[i].note, want[i].note) << want[i].key;
  }
  const std::size_t answer = page.find("id=\"answer\""), notHeld = page.find("What does not hold"),
                    figure = page.find("<svg"), table = page.find("id=\"parameters\"");
  EXPECT_LT(answer, notHeld);
  EXPECT_LT(notHeld, figure);
  EXPECT_LT(figure, table);
  const std::string box = testing::elementOf(page, "section", "warnings");
  EXPECT_NE(box.find("ran out of runs"), std::string::npos);
  EXPECT_NE(box.find("the mixing runs past the new end"), std::string::npos);
  const std::vector<std::string> svgs = testing::svgElements(page);
  ASSERT_EQ(svgs.size(), 1u);
  const std::string dots = testing::elementOf(svgs[0], "g", "class=\"series dots\"");
  EXPECT_EQ(std::count(dots.begin(), dots.end(), '\n') - 1, 2) << dots;
  EXPECT_NE(dots.find("r=\"5.44\" fill=\"#000000\""), std::string::npos) << dots;
  // No line of the drawing is black.
  EXPECT_NE(svgs[0].find("<g class=\"series\" fill=\"none\""), std::string::npos);
  EXPECT_EQ(svgs[0].find("stroke-linejoin=\"round\" stroke=\"#000000\""), std::string::npos);
  EXPECT_EQ(testing::elementOf(page, "footer", "").find("korva korva"), std::string::npos);
}

// A calibration of 700 000 samples gives a page of a few hundred kilobytes:
// each drawing takes at most two dots of its samples per pixel column, the
// lowest and the highest, so the scatter's reach stays in sight (whole, the
// samples would make a page of 63 MB).
TEST(CalibrationPage, SevenHundredThousandSamplesGiveASmallPage) {
  const CaseOutcome run = exampleRun();
  ASSERT_EQ(run.status, 0) << run.stopMessage;
  CalibrationResult r = boxLengthFitted();
  r.profilesBefore = r.profilesAfter = profileViewOf(*run.store);
  std::vector<Sample> samples;
  const char* elements[] = {"C", "Mn"};
  const ProfileKind kinds[] = {ProfileKind::Avg16, ProfileKind::Surface};
  for (int i = 0; i < 700000; ++i) {
    Sample s;
    s.line = i + 2;
    s.position = -16.0 + 22.0 * static_cast<double>((i * 7919LL) % 700000) / 700000.0;
    s.element = elements[i % 2];
    s.where = kinds[(i / 2) % 2];
    s.value = (i % 2 == 0 ? 0.12 : 1.1) + 0.05 * std::sin(i);
    samples.push_back(s);
  }
  const std::string page = reportPage(r, "slb1", samples, *run.store);
  EXPECT_EQ(testing::svgElements(page).size(), 4u);
  // About 370 KB: four drawings of at most 1272 dots each.
  EXPECT_LT(page.size(), 512u * 1024) << page.size();
}

}  // namespace
}  // namespace korva
