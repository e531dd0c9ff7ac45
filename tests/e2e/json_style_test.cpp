// The JSON documents korva writes, through the real binary: one key style
// (JOB.json's snake_case) and the number of each document's layout.
#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/korva_process.h"

namespace korva::testing {
namespace {

using nlohmann::json;

// Every key of the document, as a path, that has an upper-case letter. The
// keys of a sweep row's "values" are the quantities' own names (boxLen2, as
// --vary takes them), not keys of the document's style.
void upperCaseKeys(const json& j, const std::string& path, std::vector<std::string>& found) {
  if (j.is_array()) {
    for (std::size_t i = 0; i < j.size(); ++i)
      upperCaseKeys(j[i], path + "[" + std::to_string(i) + "]", found);
    return;
  }
  if (!j.is_object()) return;
  for (const auto& [key, value] : j.items()) {
    for (char c : key)
      if (std::isupper(static_cast<unsigned char>(c))) {
        found.push_back(path + "." + key);
        break;
      }
    if (key == "values" && path.find(".rows[") != std::string::npos) continue;
    upperCaseKeys(value, path + "." + key, found);
  }
}

TEST(JsonDocuments, EveryDocumentHasSnakeCaseKeysAndStatesItsFormat) {
  TempFolder dir;
  for (const char* name : {"slb1.inp", "slb1-samples.csv", "slb1-tracer.csv"})
    fs::copy_file(sourcePath(std::string("examples/") + name), dir.path / name);
  auto ran = [&](const std::vector<std::string>& args) {
    const CommandResult r = runKorvaCommand(dir.path, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  ran({"run", "slb1"});
  ran({"sweep", "slb1", "--vary", "boxLen2=1.5:2.5:2"});
  const struct {
    const char* what;
    std::string text;
    int format;
  } documents[] = {
      {"JOB.json", readFile(dir.path / "slb1.json"), 2},
      {"JOB-sweep.json", readFile(dir.path / "slb1-sweep.json"), 3},
      {"korva fit --json", ran({"fit", "slb1-tracer.csv", "--deck", "slb1", "--json"}), 2},
      {"korva calibrate --json",
       ran({"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2", "--json"}), 2},
      {"korva plan --json", ran({"plan", "slb1", "--length", "4:12", "--json"}), 1},
  };
  for (const auto& d : documents) {
    SCOPED_TRACE(d.what);
    const json j = json::parse(d.text);
    EXPECT_EQ(j.value("format", 0), d.format);
    std::vector<std::string> found;
    upperCaseKeys(j, "", found);
    EXPECT_TRUE(found.empty()) << found.front() << " and " << found.size() - 1 << " more";
  }
  // The sweep's own quantity names stay as typed.
  EXPECT_TRUE(json::parse(documents[1].text)["rows"][0]["values"].contains("boxLen2"));
}

// A shard file of another layout is refused by the merge, by its number;
// one without a number (written before the sweep stated it) is format 1,
// refused too.
TEST(JsonDocuments, TheMergeReadsShardsOfItsOwnFormatOnly) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  for (const char* k : {"1/2", "2/2"})
    ASSERT_EQ(
        runKorvaCommand(dir.path, {"sweep", "slb1", "--vary", "boxLen2=1.5:2.5:2", "--shard", k})
            .status,
        0);
  const fs::path shard = dir.path / "slb1-sweep-1-of-2.json";
  json j = json::parse(readFile(shard));
  ASSERT_EQ(j["format"], 3);
  j["format"] = 4;
  writeFile(shard, j.dump(1));
  const CommandResult later = runKorvaCommand(dir.path, {"sweep", "slb1", "--merge"});
  EXPECT_EQ(later.status, 1);
  EXPECT_NE(
      later.err.find(
          "slb1-sweep-1-of-2.json: not a sweep file of korva: written in format 4; this korva "
          "reads format 3"),
      std::string::npos)
      << later.err;
  j.erase("format");
  writeFile(shard, j.dump(1));
  const CommandResult earlier = runKorvaCommand(dir.path, {"sweep", "slb1", "--merge"});
  EXPECT_EQ(earlier.status, 1);
  EXPECT_NE(earlier.err.find("written in format 1; this korva reads format 3"), std::string::npos)
      << earlier.err;
}

}  // namespace
}  // namespace korva::testing
