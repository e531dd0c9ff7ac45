// Feeds arbitrary bytes as a run's JSON result to the report page. Every
// input must end either in a page or in a refusal naming what is wrong,
// never in a crash or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/report_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)korva::report::reportPageFromJson(
      std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
  return 0;
}
