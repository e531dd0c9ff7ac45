/*
 * Redraws a job's page in three steps: it reads the JSON text, builds the whole page in memory and
 * writes it. The first step to fail returns its message, and the later ones do not run.
 */
#include "report/redraw.h"

#include <system_error>

#include "report/report_json.h"
#include "store/whole_file.h"

namespace korva::report {

std::string redrawReport(const std::filesystem::path& folder, std::string_view jobId,
                         std::optional<double> counterAtOpen) {
  namespace fs = std::filesystem;
  const std::string jsonName = std::string(jobId) + ".json";
  const std::string htmlName = std::string(jobId) + ".html";
  const fs::path json = folder.empty() ? fs::path(jsonName) : folder / jsonName;
  const fs::path html = folder.empty() ? fs::path(htmlName) : folder / htmlName;
  std::string text;
  std::string error;
  if (!readWholeFile(json, jsonName, &text, &error)) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as existing and gets no
    // hint.
    if (!fs::exists(fs::symlink_status(json, ec)))
      error += " (a complete run of the job writes it)";
    return error;
  }
  if (text.empty()) return jsonName + ": is empty";

  const Result<std::string> page = reportPageFromJson(text, jsonName, counterAtOpen);
  if (!page.ok()) return page.error().text();
  if (!writeWholeFile(html, htmlName, *page, &error)) return error;
  return {};
}

}  // namespace korva::report
