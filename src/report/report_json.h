// Reading the report's data from the JSON result of a run (JOB.json).
//
// A run and `korva report JOB` both draw the page from the JSON value of
// the result: the run from the value it writes to JOB.json, the command from
// that value read back from JOB.json (its numbers, written as the shortest
// decimal of each single-precision value, read back to the same values), so
// the page of a run can be made again from its JOB.json alone, byte for
// byte. A document that is not a run's result (not JSON, a key missing, a
// value of the wrong kind) is refused with an error naming the file, the key
// and what is wrong with it ("slb1.json: criteria[1].dold: missing").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/report_data.h"
#include "result/result_json.h"
#include "textio/error.h"

namespace korva::report {

// The report's data, or the first key that is wrong and why (no file named).
Result<ReportData> readReportData(const ResultJson& result);

// The page of the result `result`; `fileName` names the document in errors
// ("slb1.json"). A counter at ladle open (m) gives the cuts as counter
// readings in place of those the result holds (korva report
// --counter-at-open).
Result<std::string> reportPageFromValue(const ResultJson& result, std::string_view fileName,
                                        std::optional<double> counterAtOpen = {});

// The page of the result held in the text `jsonText`.
Result<std::string> reportPageFromJson(std::string_view jsonText, std::string_view fileName,
                                       std::optional<double> counterAtOpen = {});

}  // namespace korva::report
