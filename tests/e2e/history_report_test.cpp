// korva history DB report through the real program: the report of a
// history with and without samples as text, JSON and page, and its
// refusals, which leave no page behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e/korva_process.h"
#include "report/page_checks.h"

namespace korva::testing {
namespace {

using nlohmann::json;

TEST(HistoryReportCommand, ReportsTheSampledTransitionsAsTextJsonAndPage) {
  TempFolder dir;
  for (const char* f : {"slb1.inp", "slb1-samples.csv"}) {
    fs::copy_file(sourcePath(std::string("examples/") + f), dir.path / f);
  }
  ASSERT_EQ(runKorvaCommand(dir.path, {"run", "-q", "slb1"}).status, 0);
  // A second transition of another caster, without samples.
  fs::copy_file(dir.path / "slb1.inp", dir.path / "t002.inp");
  json copy = json::parse(readFile(dir.path / "slb1.json"));
  copy["job"] = "t002";
  writeFile(dir.path / "t002.json", copy.dump());
  auto korva = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"history", "h.db"});
    return runKorvaCommand(dir.path, args);
  };
  ASSERT_EQ(korva({"add", "slb1", "--caster", "CC2", "--at", "2026-12-01T08:00Z"}).status, 0);
  ASSERT_EQ(korva({"add", "t002", "--caster", "CC1", "--at", "2026-12-02T08:00Z"}).status, 0);
  ASSERT_EQ(korva({"samples", "slb1", "slb1-samples.csv"}).status, 0);

  const CommandResult text = korva({"report", "-o", "acc.html"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.rfind("accuracy of h.db: 2 transitions, 1 with samples\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("\nslb1  2026-12-01T08:00Z"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\npage: acc.html\n"), std::string::npos);

  const CommandResult j = korva({"report", "--json"});
  ASSERT_EQ(j.status, 0) << j.err;
  const json doc = json::parse(j.out);
  ASSERT_EQ(doc["transitions"].size(), 1u);
  const json& t = doc["transitions"][0];
  EXPECT_EQ(t["job"], "slb1");
  EXPECT_EQ(t["predicted"]["dold"], copy["selected"]["dold"]);
  // slb1 selects criterion 3: the old cut where C on the centreline leaves
  // 0.16 (0.171 at -14.0, 0.159 at -11.5), on the parabola through those two
  // and 0.140 at -9.0; the new one where both profiles of C and Mn have
  // entered the new grade.
  EXPECT_NEAR(t["measured"]["dold"].get<double>(), -11.663711086967385, 1e-9);
  EXPECT_EQ(t["measured_cuts"]["dold"]["bracket"], json::array({-14.0, -11.5}));
  EXPECT_NEAR(t["error"]["dold"].get<double>(),
              t["predicted"]["dold"].get<double>() - t["measured"]["dold"].get<double>(), 1e-12);
  EXPECT_EQ(doc["summary"]["transitions"], 2);
  EXPECT_EQ(doc["summary"]["sampled"], 1);

  const std::string page = readFile(dir.path / "acc.html");
  EXPECT_EQ(shellProblem(page, "korva history report h.db"), "");
  EXPECT_TRUE(fetchesIn(page).empty());
  const std::vector<AnswerItem> items = answerItems(page);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].key, "bias of dold");

  // --caster and --since narrow what is reported.
  const json other = json::parse(korva({"report", "--json", "--caster", "CC1"}).out);
  EXPECT_EQ(other["summary"]["transitions"], 1);
  EXPECT_EQ(other["transitions"].size(), 0u);
  const json later = json::parse(korva({"report", "--json", "--since", "2026-12-01T09:00Z"}).out);
  EXPECT_EQ(later["summary"]["transitions"], 1);

  const struct {
    std::vector<std::string> args;
    std::string says;
  } refusals[] = {
      {{"report", "slb1", "-o", "no.html"}, "'report' takes no TRANSITION"},
      {{"report", "--since", "last week", "-o", "no.html"}, "--since 'last week' is no date"},
      {{"report", "--tag", "x", "-o", "no.html"}, "--at and --tag belong to 'add'"},
      {{"list", "-o", "no.html"}, "--since and -o belong to 'report'"},
  };
  for (const auto& r : refusals) {
    const CommandResult got = korva(r.args);
    EXPECT_EQ(got.status, 1) << r.args[1];
    EXPECT_NE(got.err.find(r.says), std::string::npos) << got.err;
  }
  const CommandResult missing = runKorvaCommand(dir.path, {"history", "none.db", "report"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(fs::exists(dir.path / "none.db"));
  EXPECT_FALSE(fs::exists(dir.path / "no.html"));
}

}  // namespace
}  // namespace korva::testing
