// The page of a cut plan, JOB-plan.html, fed from a plan made here: its
// parts in the shell's order, what does not hold and the warning of a last
// cut beyond the evaluated length in theirs, and the answer's cuts from the
// meniscus at ladle open, as counter readings, then from the transition
// point.
#include <gtest/gtest.h>

#include <string>

#include "plan/plan_fixture.h"
#include "report/page_checks.h"

namespace korva::testing {
namespace {

std::string partOf(const std::string& page, const std::string& name) {
  const std::size_t at = page.find("data-part=\"" + name + "\"");
  if (at == std::string::npos) return {};
  return page.substr(at, page.find("</section>", at) - at);
}

TEST(PlanPage, PartsInTheShellsOrderAndTheCutsFromTheMeniscusFirst) {
  PagePlan p = pagePlan();
  const std::string holds = planPage(p.report, p.product, p.grades);
  EXPECT_EQ(partOrderProblem(holds), "");
  EXPECT_EQ(partOf(holds, "verdict"), "");
  EXPECT_EQ(partOf(holds, "warnings"), "");
  std::vector<AnswerItem> items = answerItems(holds);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].value, "16.0 t");
  EXPECT_EQ(items[1].value, "32.0 t");
  EXPECT_EQ(items[2].value, "16.0 t");
  EXPECT_EQ(items[1].note,
            "cuts at -2.00 m and 6.00 m from the meniscus at ladle open; -4.00 m and 4.00 m from "
            "the transition point");

  p.report.doesNotHold = {"the new cut lies at the end of the evaluated length"};
  p.report.plan.beyondEvaluated = true;
  p.report.counterAtOpen = 1000.0f;
  const std::string clipped = planPage(p.report, p.product, p.grades);
  EXPECT_EQ(partOrderProblem(clipped), "");
  EXPECT_NE(partOf(clipped, "verdict").find("the new cut lies at the end of the evaluated length"),
            std::string::npos);
  EXPECT_NE(partOf(clipped, "warnings").find("beyond the evaluated length (20.00 m)"),
            std::string::npos);
  items = answerItems(clipped);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].note,
            "cuts at -2.00 m (counter 998.00 m) and 6.00 m (counter 1006.00 m) from the meniscus "
            "at ladle open; -4.00 m and 4.00 m from the transition point");
  EXPECT_NE(partOf(clipped, "case").find("where the counter reads 1000.00 m"), std::string::npos);
}

}  // namespace
}  // namespace korva::testing
