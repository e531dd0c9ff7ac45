// The reports of the commands that run the model many times give the level
// of the grids their numbers hold at: a key "grid_resolution" and a line of
// the text above the base model, neither at it (its files stay as they were).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/korva_process.h"

namespace korva {
namespace {

using namespace korva::testing;
using Json = nlohmann::json;
namespace fs = std::filesystem;

struct LevelCase {
  const char* name;
  std::vector<std::string> args;  // the smallest case of the command
  const char* line;               // the text line's start, before "at resolution 2 ..."
};

TEST(GridLevel, EachReportGivesItsLevelAboveTheBaseModelOnly) {
  const std::vector<LevelCase> cases = {
      {"fit",
       {"fit", "slb1-tracer.csv", "--volume", "7.857142857", "--flow", "0.01113"},
       "Fitted "},
      {"calibrate",
       {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2", "--max-runs", "6"},
       "Every run was "},
      {"plan", {"plan", "slb1", "--length", "4:12", "--force"}, "The cuts were run "},
      {"band",
       {"band", "slb1", "--vary", "openContent=normal:2", "--samples", "4", "--force"},
       "Every sample ran "},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    for (const char* f : {"slb1.inp", "slb1-tracer.csv", "slb1-samples.csv"})
      fs::copy_file(sourcePath(std::string("examples/") + f), dir.path / f);
    auto run = [&](const std::string& level, bool json) {
      std::vector<std::string> args = c.args;
      if (!level.empty()) args.insert(args.end(), {"--resolution", level});
      if (json) args.push_back("--json");
      const CommandResult r = runKorvaCommand(dir.path, args);
      EXPECT_FALSE(r.out.empty()) << r.err;
      return r.out;
    };
    const std::string line = std::string(c.line) + "at resolution 2 (the grids refined 2 times)";
    const std::string text = run("2", false);
    EXPECT_NE(text.find("\n" + line), std::string::npos) << text;
    const Json refined = Json::parse(run("2", true));
    EXPECT_EQ(refined.value("grid_resolution", 0), 2);
    const Json base = Json::parse(run("", true));
    EXPECT_FALSE(base.contains("grid_resolution"));
    EXPECT_EQ(run("", false).find("at resolution"), std::string::npos);
  }
}

}  // namespace
}  // namespace korva
