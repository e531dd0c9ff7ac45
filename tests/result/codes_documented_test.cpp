// The codes a program reads in JOB.json are the ones its schema documents:
// the message codes' table and the verdict's reasons, each in its order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "result/verdict.h"
#include "store/message_codes.h"
#include "support/temp_folder.h"

namespace korva {
namespace {

TEST(ResultCodes, SchemaListsEveryCodeOfTheTables) {
  const nlohmann::json schema =
      nlohmann::json::parse(testing::readFile(testing::sourcePath("docs/result.schema.json")));
  const nlohmann::json& props = schema["properties"];

  std::vector<std::string> messages, notes;
  for (const MessageCodeRow& row : kMessageCodes) {
    EXPECT_EQ(messageCodeRow(row.code).name, row.name);  // each code finds its own row
    messages.emplace_back(row.name);
    if (row.kind == MessageKind::Note) notes.emplace_back(row.name);
  }
  const nlohmann::json& warning = props["warnings"]["items"]["properties"];
  EXPECT_EQ(warning["code"]["enum"].get<std::vector<std::string>>(), messages);
  EXPECT_EQ(notes, (std::vector<std::string>{"element_always_in_spec", "same_in_both_heats"}));
  const std::string about = warning["code"]["description"];
  for (const std::string& n : notes) {
    EXPECT_NE(about.find(n), std::string::npos) << n;
  }

  std::vector<std::string> reasons;
  for (VerdictCode c : {VerdictCode::MixingPastOldEnd, VerdictCode::MixingPastNewEnd,
                        VerdictCode::OldHeatOutsideGrade, VerdictCode::NewHeatOutsideGrade,
                        VerdictCode::MassBalanceNotReliable}) {
    reasons.emplace_back(verdictCodeName(c));
  }
  EXPECT_EQ(props["verdict"]["properties"]["reasons"]["items"]["properties"]["code"]["enum"]
                .get<std::vector<std::string>>(),
            reasons);
}

}  // namespace
}  // namespace korva
