// Reading the report's data from the JSON result of a run (JOB.json).
//
// A run and `korva report JOB` both draw the page from the JSON text, so
// the page of a run can be made again from its JOB.json alone. A document
// that is not a run's result (not JSON, a key missing, a value of the wrong
// kind) is refused with an error naming the key.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "report/report_data.h"

namespace korva::report {

// A result document the page cannot be drawn from; what() names the file
// (when given), the key and what is wrong with it.
struct ReportInputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

ReportData readReportData(const nlohmann::json& result);

// The page of the result held in `jsonText`; `fileName` names the document
// in errors ("slb1.json").
std::string reportPageFromJson(std::string_view jsonText, std::string_view fileName);

}  // namespace korva::report
