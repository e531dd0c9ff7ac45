/*
 * Turns a run's JSON result into its report page. reportPageFromJson parses the text and hands the
 * document to reportPageFromValue, which has readReportData fill a ReportData, replaces the
 * counter readings if a counter is given, and draws the page with renderPage. The reading is one
 * straight pass through a Reader, which holds the first refusal until the pass is over, so a
 * ReportData with a refused value is not handed out. Failures come back as error results that name
 * the file.
 */
#include "report/report_json.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "report/page.h"
#include "result/json_integer.h"
#include "result/run_date.h"
#include "result/run_result.h"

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

// Reads the values of a document and keeps the first thing wrong with it.
// After that, every read gives an empty value (a null, 0, an empty text or
// list), so the reading runs on to its end without looking further, and the
// first refusal is the one reported.
class Reader {
 public:
  bool failed() const { return refusal_.has_value(); }
  // Valid only after failed() has returned true, as it dereferences the optional unchecked.
  const std::string& refusal() const { return *refusal_; }

  // Keeping the first refusal matters because one fault sets off others: a missing object reads as
  // null, and the reads inside it then refuse with `expected an object`. Those later messages are
  // dropped.
  void refuse(const std::string& path, const std::string& what) {
    if (!refusal_) refusal_ = path + ": " + what;
  }

  // Gives a reference into the document, or to a shared null when the key cannot be read. A key
  // that is present with the value null is returned without a refusal, so callers that allow null
  // test for it themselves. Sound values are still read after an earlier refusal.
  const json& at(const json& j, const std::string& path, std::string_view key) {
    if (!j.is_object()) {
      refuse(path.empty() ? "document" : path, "expected an object");
      return none();
    }
    const auto it = j.find(key);
    if (it == j.end()) {
      refuse(child(path, key), "missing");
      return none();
    }
    return *it;
  }

  double number(const json& j, const std::string& path) {
    if (!j.is_number()) {
      refuse(path, "expected a number");
      return 0;
    }
    const double v = j.get<double>();
    if (!std::isfinite(v)) {
      refuse(path, "not a finite number");
      return 0;
    }
    return v;
  }

  // For a missing key, at() refuses with `missing` and number() then meets the null; its `expected
  // a number` comes second and is dropped.
  double numberAt(const json& j, const std::string& path, std::string_view key) {
    return number(at(j, path, key), child(path, key));
  }

  int integerAt(const json& j, const std::string& path, std::string_view key) {
    const json& v = at(j, path, key);
    // A number written as 2.0 is held as floating point and refused here, whole though it is.
    if (!v.is_number_integer()) {
      refuse(child(path, key), "expected an integer");
      return 0;
    }
    // The bounds are tested before the narrowing cast: 3000000000 is refused where int has 32
    // bits, since it would not fit.
    const std::optional<std::int64_t> i =
        jsonInteger(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!i) {
      refuse(child(path, key), "an integer out of range");
      return 0;
    }
    return static_cast<int>(*i);
  }

  std::string textAt(const json& j, const std::string& path, std::string_view key) {
    const json& v = at(j, path, key);
    if (!v.is_string()) {
      refuse(child(path, key), "expected a text");
      return {};
    }
    return v.get<std::string>();
  }

  // The empty list stands in for a missing or wrong value, so callers can take its size and loop
  // over it without a test.
  const json& arrayAt(const json& j, const std::string& path, std::string_view key) {
    const json& v = at(j, path, key);
    if (!v.is_array()) {
      refuse(child(path, key), "expected a list");
      return noList();
    }
    return v;
  }

  // The result has one entry per entry of the list, bad ones included, so later length checks
  // compare the true lengths.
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

  // Times and values are paired by index, hence the equal lengths. Two empty lists pass.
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

 private:
  // What a read gives for a value that is not there.
  static const json& none() {
    static const json kNone;
    return kNone;
  }
  static const json& noList() {
    static const json kNoList = json::array();
    return kNoList;
  }

  std::optional<std::string> refusal_;
};

// The criteria as the report of the run heads them.
std::string describe(int number) {
  // The wording comes from the number and not from the document. A number outside 1 to 5 gives an
  // empty description, not a refusal.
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

// Reads straight through without stopping at a refusal; the test at the end decides whether the
// data are handed out. The case's elements must be read before the criteria and the profiles,
// which are checked against their count. Keys tested with contains() are optional, and a key read
// without that test has to be present.
Result<ReportData> readReportData(const ResultJson& r) {
  Reader rd;
  ReportData d;
  const std::string root;
  // A layout of another number may mean other things by the same keys.
  // Format 2 only added keys to format 1 (the verdict, each message's kind
  // and code), so a page is drawn from either.
  const int format = rd.integerAt(r, root, "format");
  if (!rd.failed() && (format < kOldestReadResultFormat || format > kResultFormat))
    rd.refuse("format",
              "written in format " + std::to_string(format) + "; this korva reads formats " +
                  std::to_string(kOldestReadResultFormat) + " to " + std::to_string(kResultFormat));
  d.programVersion = rd.textAt(rd.at(r, root, "program"), "program", "version");
  d.jobId = rd.textAt(r, root, "job");
  d.title = rd.textAt(r, root, "title");
  // Results written before a run kept its day and its model parameters
  // draw a page without them.
  if (r.contains("run_date")) {
    d.runDate = rd.textAt(r, root, "run_date");
    if (!rd.failed() && !isRunDate(d.runDate)) rd.refuse("run_date", "expected a date YYYY-MM-DD");
  }
  if (r.contains("resolution")) d.model.resolution = rd.integerAt(r, root, "resolution");
  if (r.contains("model")) {
    const json& model = rd.at(r, root, "model");
    const json& fractions = rd.at(model, "model", "fractions");
    d.model.fractionRows = rd.integerAt(fractions, "model.fractions", "rows");
    const json& open = rd.at(fractions, "model.fractions", "ladle_open");
    // Null is allowed: the fractions stay absent and modelTable leaves out their row. The row
    // count is read all the same.
    if (!open.is_null()) {
      std::array<double, 6> row{};
      // Same order as the labels in modelTable, which knows the values by position alone.
      static constexpr std::array<std::string_view, 6> kKeys = {"vf_m1", "vf_m2", "vf_p1",
                                                                "vf_p2", "vf_d1", "vf_d2"};
      for (std::size_t i = 0; i < kKeys.size(); ++i)
        row[i] = rd.numberAt(open, "model.fractions.ladle_open", kKeys[i]);
      d.model.fractions = row;
    }
    const std::vector<double> boxes = rd.numbersAt(model, "model", "box_lengths_m");
    if (boxes.size() == 2)
      d.model.boxLengths = std::array<double, 2>{boxes[0], boxes[1]};
    else
      rd.refuse("model.box_lengths_m", "expected two numbers");
    d.model.dispersion = rd.numberAt(model, "model", "base_dispersion_m2_per_s");
  }

  const json& kase = rd.at(r, root, "case");
  const json& elements = rd.arrayAt(kase, "case", "elements");
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const std::string p = item("case.elements", i);
    ElementData e;
    e.name = rd.textAt(elements[i], p, "name");
    e.cOld = rd.numberAt(elements[i], p, "old_heat");
    e.oldMin = rd.numberAt(elements[i], p, "old_min");
    e.oldMax = rd.numberAt(elements[i], p, "old_max");
    e.cNew = rd.numberAt(elements[i], p, "new_heat");
    e.newMin = rd.numberAt(elements[i], p, "new_min");
    e.newMax = rd.numberAt(elements[i], p, "new_max");
    d.elements.push_back(std::move(e));
  }
  d.nstrand = rd.integerAt(kase, "case", "strands");
  const std::vector<double> section = rd.numbersAt(kase, "case", "section_m");
  if (section.size() == 2) {
    d.sectionDim1 = section[0];
    d.sectionDim2 = section[1];
  } else {
    rd.refuse("case.section_m", "expected two numbers");
  }
  d.heatb = rd.numberAt(rd.at(kase, "case", "heat_boundary"), "case.heat_boundary", "offset_m");

  const json& levels = rd.at(r, root, "cut_levels");
  d.oldCutLevel = rd.numberAt(levels, "cut_levels", "old");
  d.newCutLevel = rd.numberAt(levels, "cut_levels", "new");
  d.oldCritName =
      rd.textAt(rd.at(levels, "cut_levels", "old_critical"), "cut_levels.old_critical", "name");
  d.newCritName =
      rd.textAt(rd.at(levels, "cut_levels", "new_critical"), "cut_levels.new_critical", "name");

  const json& criteria = rd.arrayAt(r, root, "criteria");
  for (std::size_t k = 0; k < criteria.size(); ++k) {
    const std::string p = item("criteria", k);
    const json& c = criteria[k];
    CriterionData cd;
    cd.number = rd.integerAt(c, p, "number");
    cd.label = rd.textAt(c, p, "label");
    cd.description = describe(cd.number);
    cd.overall = {rd.numberAt(c, p, "dold"), rd.numberAt(c, p, "dnew"), rd.numberAt(c, p, "dist")};
    cd.tonnesPerStrand = rd.numberAt(c, p, "tonnes_per_strand");
    cd.tonnesCaster = rd.numberAt(c, p, "tonnes");
    const json& rows = rd.arrayAt(c, p, "elements");
    if (rows.size() != d.elements.size())
      rd.refuse(child(p, "elements"), "expected one row per element of the case");
    // Runs over all rows even when the count was refused above, so the index into the case's
    // elements needs its own bound: with 3 elements and 4 rows, e = 3 skips the name check.
    for (std::size_t e = 0; e < rows.size(); ++e) {
      const std::string q = item(child(p, "elements"), e);
      // The page names each row by the case's element at its place.
      if (e < d.elements.size() && rd.textAt(rows[e], q, "name") != d.elements[e].name)
        rd.refuse(child(q, "name"),
                  "expected '" + d.elements[e].name + "', the element of the case at that place");
      cd.elements.push_back({rd.numberAt(rows[e], q, "dold"), rd.numberAt(rows[e], q, "dnew"),
                             rd.numberAt(rows[e], q, "dist")});
      cd.tags.push_back(rd.textAt(rows[e], q, "tag"));
    }
    d.criteria.push_back(std::move(cd));
  }

  const json& selected = rd.at(r, root, "selected");
  d.selected = rd.integerAt(selected, "selected", "criterion");
  d.dold = rd.numberAt(selected, "selected", "dold");
  d.dnew = rd.numberAt(selected, "selected", "dnew");
  d.total = rd.numberAt(selected, "selected", "total");
  if (selected.contains("dold_counter_m"))
    d.doldCounter = rd.numberAt(selected, "selected", "dold_counter_m");
  if (selected.contains("dnew_counter_m"))
    d.dnewCounter = rd.numberAt(selected, "selected", "dnew_counter_m");
  d.strandWeight = rd.numberAt(rd.at(r, root, "downgraded"), "downgraded", "strand_weight_t_per_m");

  const json& warnings = rd.arrayAt(r, root, "warnings");
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    const std::string p = item("warnings", i);
    std::string text = rd.textAt(warnings[i], p, "text");
    // A `where` that is absent or not a text is passed over, and the message stands without its
    // prefix. contains() also guards the subscript, which on a const value must not be used with a
    // missing key.
    if (warnings[i].contains("where") && warnings[i]["where"].is_string())
      text = warnings[i]["where"].get<std::string>() + ": " + text;
    // Format 1 kept no kind: every message of it is a warning.
    const bool note = format >= 2 && rd.textAt(warnings[i], p, "kind") == "note";
    (note ? d.notes : d.warnings).push_back(std::move(text));
  }

  // Format 1 has no verdict: `holds` stays true and `reasons` stays empty, so answerHasReason
  // gives false for any code.
  if (format >= 2) {
    const json& verdict = rd.at(r, root, "verdict");
    const json& holds = rd.at(verdict, "verdict", "holds");
    if (!holds.is_boolean())
      rd.refuse("verdict.holds", "expected true or false");
    else
      d.holds = holds.get<bool>();
    const json& reasons = rd.arrayAt(verdict, "verdict", "reasons");
    for (std::size_t i = 0; i < reasons.size(); ++i) {
      const std::string p = item("verdict.reasons", i);
      // A reason without a `criterion` keeps 0 and so counts for the answer whichever criterion is
      // selected. With criterion 1 selected, a reason of criterion 3 is listed but makes no
      // difference to answerHasReason.
      VerdictReasonData why;
      why.code = rd.textAt(reasons[i], p, "code");
      why.text = rd.textAt(reasons[i], p, "text");
      if (reasons[i].contains("criterion"))
        why.criterion = rd.integerAt(reasons[i], p, "criterion");
      if (reasons[i].contains("element")) why.element = rd.textAt(reasons[i], p, "element");
      d.reasons.push_back(std::move(why));
    }
  }

  if (r.contains("domain")) {
    const json& domain = rd.at(r, root, "domain");
    const json& extended = rd.at(domain, "domain", "extended");
    if (!extended.is_boolean()) rd.refuse("domain.extended", "expected true or false");
    // The type is tested again because refuse() does not stop the reading, and taking a bool from
    // another type would throw. When `extended` is false the lengths are not read and
    // extendedDomain stays empty.
    if (extended.is_boolean() && extended.get<bool>())
      d.extendedDomain = ReportData::Domain{rd.numberAt(domain, "domain", "length_m"),
                                            rd.numberAt(domain, "domain", "lead_m")};
  }

  const json& curves = rd.at(r, root, "curves");
  d.castingSpeed = rd.curveAt(rd.at(curves, "curves", "casting_speed"), "curves.casting_speed",
                              "time_s", "speed_m_per_min");
  d.tundishContent = rd.curveAt(rd.at(curves, "curves", "tundish_content"),
                                "curves.tundish_content", "time_s", "content_t");

  const json& profiles = rd.at(r, root, "profiles");
  // `ds_m` sets the length that all profiles must share, those of the case and those of the
  // elements, because an entry belongs to the distance at the same index.
  d.distance = rd.numbersAt(profiles, "profiles", "ds_m");
  d.avg16 = rd.numbersAt(profiles, "profiles", "avg16");
  d.avgcs = rd.numbersAt(profiles, "profiles", "avgcs");
  d.centreline = rd.numbersAt(profiles, "profiles", "centreline");
  d.surface = rd.numbersAt(profiles, "profiles", "surface");
  for (const auto* list : {&d.avg16, &d.avgcs, &d.centreline, &d.surface})
    if (list->size() != d.distance.size())
      rd.refuse("profiles", "the profiles differ in length from ds_m");
  const json& byElement = rd.arrayAt(profiles, "profiles", "elements");
  if (byElement.size() != d.elements.size())
    rd.refuse("profiles.elements", "expected one entry per element of the case");
  // Both bounds are needed, since a differing count has been refused but the reading goes on.
  // d.elements no longer grows here, so the reference `el` stays valid.
  for (std::size_t e = 0; e < byElement.size() && e < d.elements.size(); ++e) {
    const std::string p = item("profiles.elements", e);
    ElementData& el = d.elements[e];
    el.avg16 = rd.numbersAt(byElement[e], p, "avg16");
    el.avgcs = rd.numbersAt(byElement[e], p, "avgcs");
    el.centreline = rd.numbersAt(byElement[e], p, "centreline");
    el.surface = rd.numbersAt(byElement[e], p, "surface");
    for (const auto* list : {&el.avg16, &el.avgcs, &el.centreline, &el.surface})
      if (list->size() != d.distance.size())
        rd.refuse(p, "the profiles differ in length from ds_m");
  }

  const json& outlet = rd.at(r, root, "tundish_outlet");
  if (!outlet.is_null())
    d.tundishOutlet = rd.curveAt(outlet, "tundish_outlet", "time_s", "concentration");
  // The one place where the refusal ends the reading. Its text carries the path in the document;
  // reportPageFromValue adds the file name.
  if (rd.failed()) return Error::plain(rd.refusal());
  return d;
}

Result<std::string> reportPageFromValue(const ResultJson& result, std::string_view fileName,
                                        std::optional<double> counterAtOpen) {
  // Declared outside the try block so that it outlives it. The empty error is a filler: the
  // assignment replaces it, or the handler returns before it is looked at.
  Result<ReportData> data = Error::plain("");
  try {
    data = readReportData(result);
  } catch (const ResultJson::exception& e) {
    // The library's own refusal of a value, should a check above miss one.
    return Error::inFile(std::string(fileName), e.what());
  }
  if (!data.ok()) return Error::inFile(std::string(fileName), data.error().message);
  // Without a counter the readings stay as the document gave them, or unset. With one, both are
  // replaced together, so they belong to the same counter; `dold` and `dnew` keep their values.
  if (counterAtOpen) {
    // The readings a run given this counter writes: the result's numbers
    // are its single-precision values, so the sums are the run's own.
    const auto x = static_cast<float>(*counterAtOpen);
    const auto heatb = static_cast<float>(data->heatb);
    data->doldCounter = counterReading(static_cast<float>(data->dold), heatb, x);
    data->dnewCounter = counterReading(static_cast<float>(data->dnew), heatb, x);
  }
  return renderPage(*data);
}

Result<std::string> reportPageFromJson(std::string_view jsonText, std::string_view fileName,
                                       std::optional<double> counterAtOpen) {
  ResultJson doc;
  try {
    // The parser wants exactly one document: empty text, or anything but white space after its
    // end, throws too.
    doc = ResultJson::parse(jsonText.begin(), jsonText.end());
  } catch (const ResultJson::exception& e) {
    // Not JSON at all, or a number too large for any of its types.
    return Error::inFile(std::string(fileName),
                         std::string("not a JSON document (") + e.what() + ")");
  }
  return reportPageFromValue(doc, fileName, counterAtOpen);
}

}  // namespace korva::report
