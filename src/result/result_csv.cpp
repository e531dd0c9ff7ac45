#include "result/result_csv.h"

#include "textio/csv.h"
#include "textio/number_text.h"

namespace korva {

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
    text += shortestText(r.ds[i]);
    for (const std::vector<float>* p : {&r.avg16, &r.avgcs, &r.centreline, &r.surface}) {
      text += ',';
      text += shortestText((*p)[i]);
    }
    for (const ElementProfiles& e : r.elementProfiles) {
      for (const std::vector<float>* p : {&e.avg16, &e.avgcs, &e.centreline, &e.surface}) {
        text += ',';
        text += shortestText((*p)[i]);
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace korva
