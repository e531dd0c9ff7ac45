#include "result/result_csv.h"

#include <charconv>
#include <system_error>

namespace korva {

std::string shortestDecimal(float value) {
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
  if (r.ec != std::errc()) return "nan";
  return std::string(buf, r.ptr);
}

std::string csvField(std::string_view text) {
  std::string field(text);
  if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@')) {
    field.insert(0, 1, '\'');
  }
  const bool quote = field.find_first_of(",\"\r\n") != std::string::npos ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string resultCsvText(const RunResult& r) {
  std::string text = "ds_m,avg16,avgcs,centreline,surface";
  for (const ElementProfiles& e : r.elementProfiles) {
    for (const char* profile : {"_avg16", "_avgcs", "_centreline", "_surface"}) {
      text += ',';
      text += csvField(e.name + profile);
    }
  }
  text += '\n';
  for (std::size_t i = 0; i < r.ds.size(); ++i) {
    text += shortestDecimal(r.ds[i]);
    for (const std::vector<float>* p : {&r.avg16, &r.avgcs, &r.centreline, &r.surface}) {
      text += ',';
      text += shortestDecimal((*p)[i]);
    }
    for (const ElementProfiles& e : r.elementProfiles) {
      for (const std::vector<float>* p : {&e.avg16, &e.avgcs, &e.centreline, &e.surface}) {
        text += ',';
        text += shortestDecimal((*p)[i]);
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace korva
