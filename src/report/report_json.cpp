#include "report/report_json.h"

#include <cmath>

#include "report/page.h"

namespace korva::report {

namespace {

using json = ResultJson;

// A path into the document for messages: "criteria[2].dold".
std::string child(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}
std::string item(const std::string& path, std::size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

[[noreturn]] void refuse(const std::string& path, const std::string& what) {
  throw ReportInputError(path + ": " + what);
}

const json& at(const json& j, const std::string& path, std::string_view key) {
  if (!j.is_object()) refuse(path.empty() ? "document" : path, "expected an object");
  const auto it = j.find(key);
  if (it == j.end()) refuse(child(path, key), "missing");
  return *it;
}

double number(const json& j, const std::string& path) {
  if (!j.is_number()) refuse(path, "expected a number");
  const double v = j.get<double>();
  if (!std::isfinite(v)) refuse(path, "not a finite number");
  return v;
}

double numberAt(const json& j, const std::string& path, std::string_view key) {
  return number(at(j, path, key), child(path, key));
}

int integerAt(const json& j, const std::string& path, std::string_view key) {
  const json& v = at(j, path, key);
  if (!v.is_number_integer()) refuse(child(path, key), "expected an integer");
  return v.get<int>();
}

std::string textAt(const json& j, const std::string& path, std::string_view key) {
  const json& v = at(j, path, key);
  if (!v.is_string()) refuse(child(path, key), "expected a text");
  return v.get<std::string>();
}

const json& arrayAt(const json& j, const std::string& path, std::string_view key) {
  const json& v = at(j, path, key);
  if (!v.is_array()) refuse(child(path, key), "expected a list");
  return v;
}

std::vector<double> numbersAt(const json& j, const std::string& path, std::string_view key) {
  const json& list = arrayAt(j, path, key);
  std::vector<double> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The path of an entry is made only for its message.
    const json& v = list[i];
    const double x = v.is_number() ? v.get<double>() : 0.0;
    if (!v.is_number() || !std::isfinite(x)) number(v, item(child(path, key), i));
    out.push_back(x);
  }
  return out;
}

Curve curveAt(const json& j, const std::string& path, std::string_view timeKey,
              std::string_view valueKey) {
  Curve c;
  c.time = numbersAt(j, path, timeKey);
  c.value = numbersAt(j, path, valueKey);
  if (c.time.size() != c.value.size())
    refuse(path, "the " + std::string(timeKey) + " and " + std::string(valueKey) +
                     " lists differ in length");
  return c;
}

// The criteria as the report of the run heads them.
std::string describe(int number) {
  switch (number) {
    case 1: return "16 point average across slab/bloom";
    case 2: return "average of surface and centerline";
    case 3: return "satisfy criterion for both surface and centerline";
    case 4: return "surface only";
    case 5: return "centerline only";
    default: return "";
  }
}

}  // namespace

ReportData readReportData(const ResultJson& r) {
  ReportData d;
  const std::string root;
  d.programVersion = textAt(at(r, root, "program"), "program", "version");
  d.jobId = textAt(r, root, "job");
  d.title = textAt(r, root, "title");

  const json& kase = at(r, root, "case");
  const json& elements = arrayAt(kase, "case", "elements");
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const std::string p = item("case.elements", i);
    ElementData e;
    e.name = textAt(elements[i], p, "name");
    e.cOld = numberAt(elements[i], p, "old_heat");
    e.oldMin = numberAt(elements[i], p, "old_min");
    e.oldMax = numberAt(elements[i], p, "old_max");
    e.cNew = numberAt(elements[i], p, "new_heat");
    e.newMin = numberAt(elements[i], p, "new_min");
    e.newMax = numberAt(elements[i], p, "new_max");
    d.elements.push_back(std::move(e));
  }
  d.nstrand = integerAt(kase, "case", "strands");
  const std::vector<double> section = numbersAt(kase, "case", "section_m");
  if (section.size() != 2) refuse("case.section_m", "expected two numbers");
  d.sectionDim1 = section[0];
  d.sectionDim2 = section[1];
  d.heatb = numberAt(at(kase, "case", "heat_boundary"), "case.heat_boundary", "offset_m");

  const json& levels = at(r, root, "cut_levels");
  d.oldCutLevel = numberAt(levels, "cut_levels", "old");
  d.newCutLevel = numberAt(levels, "cut_levels", "new");
  d.oldCritName = textAt(at(levels, "cut_levels", "old_critical"), "cut_levels.old_critical", "name");
  d.newCritName = textAt(at(levels, "cut_levels", "new_critical"), "cut_levels.new_critical", "name");

  const json& criteria = arrayAt(r, root, "criteria");
  for (std::size_t k = 0; k < criteria.size(); ++k) {
    const std::string p = item("criteria", k);
    const json& c = criteria[k];
    CriterionData cd;
    cd.number = integerAt(c, p, "number");
    cd.label = textAt(c, p, "label");
    cd.description = describe(cd.number);
    cd.overall = {numberAt(c, p, "dold"), numberAt(c, p, "dnew"), numberAt(c, p, "dist")};
    cd.tonnesPerStrand = numberAt(c, p, "tonnes_per_strand");
    cd.tonnesCaster = numberAt(c, p, "tonnes");
    const json& rows = arrayAt(c, p, "elements");
    if (rows.size() != d.elements.size())
      refuse(child(p, "elements"), "expected one row per element of the case");
    for (std::size_t e = 0; e < rows.size(); ++e) {
      const std::string q = item(child(p, "elements"), e);
      cd.elements.push_back(
          {numberAt(rows[e], q, "dold"), numberAt(rows[e], q, "dnew"), numberAt(rows[e], q, "dist")});
      cd.tags.push_back(textAt(rows[e], q, "tag"));
    }
    d.criteria.push_back(std::move(cd));
  }

  const json& selected = at(r, root, "selected");
  d.selected = integerAt(selected, "selected", "criterion");
  d.dold = numberAt(selected, "selected", "dold");
  d.dnew = numberAt(selected, "selected", "dnew");
  d.total = numberAt(selected, "selected", "total");
  d.strandWeight = numberAt(at(r, root, "downgraded"), "downgraded", "strand_weight_t_per_m");

  const json& warnings = arrayAt(r, root, "warnings");
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    const std::string p = item("warnings", i);
    std::string text = textAt(warnings[i], p, "text");
    if (warnings[i].contains("where") && warnings[i]["where"].is_string())
      text = warnings[i]["where"].get<std::string>() + ": " + text;
    d.warnings.push_back(std::move(text));
  }

  const json& curves = at(r, root, "curves");
  d.castingSpeed = curveAt(at(curves, "curves", "casting_speed"), "curves.casting_speed", "time_s",
                           "speed_m_per_min");
  d.tundishContent = curveAt(at(curves, "curves", "tundish_content"), "curves.tundish_content",
                             "time_s", "content_t");

  const json& profiles = at(r, root, "profiles");
  d.distance = numbersAt(profiles, "profiles", "ds_m");
  d.avg16 = numbersAt(profiles, "profiles", "avg16");
  d.avgcs = numbersAt(profiles, "profiles", "avgcs");
  d.centreline = numbersAt(profiles, "profiles", "centreline");
  d.surface = numbersAt(profiles, "profiles", "surface");
  for (const auto* list : {&d.avg16, &d.avgcs, &d.centreline, &d.surface})
    if (list->size() != d.distance.size())
      refuse("profiles", "the profiles differ in length from ds_m");
  const json& byElement = arrayAt(profiles, "profiles", "elements");
  if (byElement.size() != d.elements.size())
    refuse("profiles.elements", "expected one entry per element of the case");
  for (std::size_t e = 0; e < byElement.size(); ++e) {
    const std::string p = item("profiles.elements", e);
    ElementData& el = d.elements[e];
    el.avg16 = numbersAt(byElement[e], p, "avg16");
    el.avgcs = numbersAt(byElement[e], p, "avgcs");
    el.centreline = numbersAt(byElement[e], p, "centreline");
    el.surface = numbersAt(byElement[e], p, "surface");
    for (const auto* list : {&el.avg16, &el.avgcs, &el.centreline, &el.surface})
      if (list->size() != d.distance.size()) refuse(p, "the profiles differ in length from ds_m");
  }

  const json& outlet = at(r, root, "tundish_outlet");
  if (!outlet.is_null()) d.tundishOutlet = curveAt(outlet, "tundish_outlet", "time_s", "concentration");
  return d;
}

std::string reportPageFromValue(const ResultJson& result, std::string_view fileName) {
  try {
    return renderPage(readReportData(result));
  } catch (const ReportInputError& e) {
    throw ReportInputError(std::string(fileName) + ": " + e.what());
  } catch (const ResultJson::exception& e) {
    throw ReportInputError(std::string(fileName) + ": " + e.what());
  }
}

std::string reportPageFromJson(std::string_view jsonText, std::string_view fileName) {
  ResultJson doc;
  try {
    doc = ResultJson::parse(jsonText.begin(), jsonText.end());
  } catch (const ResultJson::exception& e) {
    // Not JSON at all, or a number too large for any of its types.
    throw ReportInputError(std::string(fileName) + ": not a JSON document (" + e.what() + ")");
  }
  return reportPageFromValue(doc, fileName);
}

}  // namespace korva::report
