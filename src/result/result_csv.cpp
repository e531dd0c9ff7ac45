/*
 * Header and data rows come from two walks over the same profile order, whole-product columns
 * first and then four per element, so the two lists must change together.
 */
#include "result/result_csv.h"

#include <vector>

#include "textio/csv.h"
#include "textio/number_text.h"

namespace korva {

std::string resultCsvText(const RunResult& r) {
  std::vector<std::string> fields = {"ds_m", "avg16", "avgcs", "centreline", "surface"};
  for (const ElementProfiles& e : r.elementProfiles) {
    for (const char* profile : {"_avg16", "_avgcs", "_centreline", "_surface"}) {
      fields.push_back(csvField(e.name + profile));
    }
  }
  std::string text = csvRow(fields);
  // ds sets the row count; the profiles are indexed unchecked, so each must be at least as long as
  // ds.
  for (std::size_t i = 0; i < r.ds.size(); ++i) {
    fields = {shortestText(r.ds[i])};
    for (const std::vector<float>* p : {&r.avg16, &r.avgcs, &r.centreline, &r.surface}) {
      fields.push_back(shortestText((*p)[i]));
    }
    for (const ElementProfiles& e : r.elementProfiles) {
      for (const std::vector<float>* p : {&e.avg16, &e.avgcs, &e.centreline, &e.surface}) {
        fields.push_back(shortestText((*p)[i]));
      }
    }
    text += csvRow(fields);
  }
  return text;
}

}  // namespace korva
