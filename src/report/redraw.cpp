#include "report/redraw.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "report/report_json.h"

namespace korva::report {

std::string redrawReport(RunStreams& rs, std::string_view jobId) {
  const std::string jsonName = std::string(jobId) + ".json";
  const std::string htmlName = std::string(jobId) + ".html";
  std::istream* in = openForReading(rs, jsonName);
  if (!in) return jsonName + ": cannot be opened (the result of a complete run of the job)";
  std::ostringstream text;
  text << in->rdbuf();
  // An empty file and a folder of that name read alike: no character.
  if (in->bad() || text.str().empty()) return jsonName + ": is empty or cannot be read";

  std::string page;
  try {
    page = reportPageFromJson(text.str(), jsonName);
  } catch (const ReportInputError& e) {
    return e.what();
  }
  rs.html = createFile(rs, htmlName);
  if (!rs.html) return htmlName + ": cannot be created";
  writeText(rs, {Dest::Html}, page);
  rs.html->flush();
  if (!*rs.html) return htmlName + ": cannot be written in full (is the disk full?)";
  return {};
}

}  // namespace korva::report
