// JOB.json: the result of a complete run for programs, in the layout that
// docs/result.schema.json describes (JSON Schema 2020-12). Keys are snake
// case with the unit in the name where there is one ("time_s",
// "speed_m_per_min"); lists along the product hold kSlabPoints numbers.
//
// Numbers are the single-precision values the model holds, written as the
// shortest decimal that reads back to the same float (0.23, not
// 0.23000000417232513): ResultJson keeps its reals as float for that
// reason. Converting it to nlohmann::json (double reals) loses that.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "result/run_result.h"
#include "textio/error.h"

namespace korva {

// A JSON value whose reals are single precision and whose keys keep the
// order they were added in.
using ResultJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                        std::int64_t, std::uint64_t, float>;

// The version of the file's layout, "format" in the file; raised when a key
// changes meaning or goes away (keys may be added at any time).
inline constexpr int kResultFormat = 2;
// The oldest layout korva report still draws a page from.
inline constexpr int kOldestReadResultFormat = 1;

// The run's result as JSON.
ResultJson resultToJson(const RunResult& result);

// The model's parameters as "model" of JOB.json keeps them:
//   {"fractions": {"rows", "ladle_open": {"vf_m1", ..., "vf_d2"} or null
//    for a deck of no rows}, "box_lengths_m": [two], "base_dispersion_m2_per_s"}
// The sweep, fit and calibration documents keep the same object.
ResultJson modelJson(const RunModel& model);

// The same object in a document of double reals (nlohmann::json): read from
// its text, so that each real is written as the shortest decimal of its float
// (0.4, not 0.4000000059604645), as in JOB.json.
template <class Json>
Json modelJsonAs(const RunModel& model) {
  return Json::parse(modelJson(model).dump());
}

// The model's parameters read back from that object; an error names the key
// (under `where`) that is missing or wrong.
Result<RunModel> modelFromJson(const ResultJson& json, const std::string& where);

// The text of JOB.json: resultToJson indented by two, ending with a line end.
// Text that is not valid UTF-8 (a deck line, an element name) is written
// with the replacement character.
std::string resultJsonText(const RunResult& result);

// The same text from the JSON value, for a caller that keeps the value too.
std::string resultJsonText(const ResultJson& json);

}  // namespace korva
