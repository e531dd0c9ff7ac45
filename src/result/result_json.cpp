/*
 * Turns a finished RunResult into a JSON value and then into text, and reads the model object
 * back. resultToJson builds the tree section by section; the order of assignment is the order of
 * the keys in the output. modelJson and modelFromJson are a pair: a key changed in one must change
 * in the other, or a document written here is refused on reading. Library exceptions from a
 * missing key or a wrong type are caught in modelFromJson and returned as an Error that names the
 * key.
 */
#include "result/result_json.h"

#include "result/json_integer.h"

namespace korva {

namespace {

ResultJson curve(const ResultCurve& c, const char* timeKey, const char* valueKey) {
  return ResultJson{{timeKey, c.time}, {valueKey, c.value}};
}

ResultJson cutsOf(const CriterionResult& c) {
  // Starting from array() keeps a case without elements as []; a default value with nothing pushed
  // would be written as null.
  ResultJson elements = ResultJson::array();
  for (const ElementCuts& e : c.elements) {
    elements.push_back(
        {{"name", e.name}, {"dold", e.dold}, {"dnew", e.dnew}, {"dist", e.dist}, {"tag", e.tag}});
  }
  return ResultJson{{"number", c.number},
                    {"label", c.label},
                    {"profile", c.profile},
                    {"dold", c.dold},
                    {"dnew", c.dnew},
                    {"dist", c.dist},
                    {"tonnes_per_strand", c.tonnesPerStrand},
                    {"tonnes", c.tonnes},
                    {"elements", elements}};
}

}  // namespace

ResultJson modelJson(const RunModel& m) {
  // A deck of no fraction rows (no tundish stage) has no first row.
  ResultJson firstRow = nullptr;
  // Tests for nonzero, not positive, since modelFromJson also takes a count of -1; such a model
  // has its six fractions written too, and the reader demands them.
  if (m.fractionRows != 0) {
    const VolumeFractions& f = m.fractions;
    firstRow = {{"vf_m1", f.m1}, {"vf_m2", f.m2}, {"vf_p1", f.p1},
                {"vf_p2", f.p2}, {"vf_d1", f.d1}, {"vf_d2", f.d2}};
  }
  return {{"fractions", {{"rows", m.fractionRows}, {"ladle_open", firstRow}}},
          {"box_lengths_m", {m.boxLen1, m.boxLen2}},
          {"base_dispersion_m2_per_s", m.baseDispersion}};
}

Result<RunModel> modelFromJson(const ResultJson& j, const std::string& where) {
  // The key read last, for the message when it is missing or no number.
  std::string key;
  // Records the path before the lookup, so that when at() throws, the catch below still knows the
  // key. With path "model.fractions" and name "rows", key becomes "model.fractions.rows".
  auto at = [&key](const ResultJson& object, const std::string& path,
                   const char* name) -> const ResultJson& {
    key = path + "." + name;
    return object.at(name);
  };
  try {
    RunModel m;
    const std::string inFractions = where + ".fractions";
    const ResultJson& fractions = at(j, where, "fractions");
    // Checked as a 64-bit integer before the cast to int below. A real such as 2.0 is refused as
    // well as a value outside the range, since jsonInteger takes JSON integers only.
    const std::optional<std::int64_t> rows =
        jsonInteger(at(fractions, inFractions, "rows"), -1, kCurveRows);
    if (!rows)
      return Error::plain(key + ": not a whole number from -1 to " + std::to_string(kCurveRows));
    m.fractionRows = static_cast<int>(*rows);
    // Looked up even when rows is 0, so the key must be present; a missing one throws here, and an
    // explicit null is what passes.
    const ResultJson& open = at(fractions, inFractions, "ladle_open");
    if (m.fractionRows != 0) {
      // Targets and key names are matched by index, so the two arrays must keep the same order.
      float* const to[] = {&m.fractions.m1, &m.fractions.m2, &m.fractions.p1,
                           &m.fractions.p2, &m.fractions.d1, &m.fractions.d2};
      const char* const names[] = {"vf_m1", "vf_m2", "vf_p1", "vf_p2", "vf_d1", "vf_d2"};
      for (std::size_t i = 0; i < 6; ++i)
        *to[i] = at(open, inFractions + ".ladle_open", names[i]).get<float>();
    } else if (!open.is_null()) {
      return Error::plain(key + ": expected null for a deck of no fraction rows");
    }
    const ResultJson& boxes = at(j, where, "box_lengths_m");
    // The elements are read without at(), so a wrong one, say [1.2, "x"], is reported under
    // box_lengths_m itself, the key last recorded. A JSON integer in either place is converted to
    // float.
    if (!boxes.is_array() || boxes.size() != 2) return Error::plain(key + ": expected two numbers");
    m.boxLen1 = boxes[0].get<float>();
    m.boxLen2 = boxes[1].get<float>();
    m.baseDispersion = at(j, where, "base_dispersion_m2_per_s").get<float>();
    return m;
  } catch (const ResultJson::exception&) {
    return Error::plain(key + ": missing or not a number");
  }
}

ResultJson resultToJson(const RunResult& r) {
  ResultJson j;
  j["format"] = kResultFormat;
  j["program"] = {{"name", "korva"},
                  {"version", r.programVersion},
                  {"revision", r.revision},
                  {"model_version", r.modelVersion}};
  j["job"] = r.jobId;
  j["resolution"] = r.resolution;
  j["title"] = r.title;
  j["run_date"] = r.runDate;

  ResultJson elements = ResultJson::array();
  for (const ResultElement& e : r.elements) {
    elements.push_back({{"name", e.name},
                        {"old_heat", e.cOld},
                        {"old_min", e.oldMin},
                        {"old_max", e.oldMax},
                        {"new_heat", e.cNew},
                        {"new_min", e.newMin},
                        {"new_max", e.newMax}});
  }
  j["case"] = {{"elements", elements},
               {"strands", r.nstrand},
               {"section_m", {r.sectionDim1, r.sectionDim2}},
               {"criterion_choice", r.criterionChoice},
               {"tundish_mode", r.tundishMode},
               {"density_kg_per_m3", r.rho},
               {"heat_boundary",
                {{"option", r.heatBoundaryOption},
                 {"offset_m", r.heatb},
                 {"tperm_t_per_m", r.tperm}}}};

  j["model"] = modelJson(r.model);

  ResultJson levels = ResultJson::array();
  for (const ResultElement& e : r.elements) {
    levels.push_back({{"name", e.name}, {"old", e.oldLimitDimless}, {"new", e.newLimitDimless}});
  }
  j["cut_levels"] = {{"old", r.oldCutLevel},
                     {"new", r.newCutLevel},
                     {"old_critical", {{"index", r.oldCritIndex}, {"name", r.oldCritName}}},
                     {"new_critical", {{"index", r.newCritIndex}, {"name", r.newCritName}}},
                     {"elements", levels}};

  ResultJson criteria = ResultJson::array();
  for (const CriterionResult& c : r.criteria) criteria.push_back(cutsOf(c));
  j["criteria"] = criteria;
  // selected counts from 1, so criterion 3 is criteria[2]. It must lie from 1 to the number of
  // criteria: 0 would wrap to a huge index.
  const CriterionResult& chosen = r.criteria[static_cast<std::size_t>(r.selected - 1)];
  j["selected"] = {{"criterion", r.selected},
                   {"label", chosen.label},
                   {"dold", r.dold},
                   {"dnew", r.dnew},
                   {"total", r.total}};
  // Absent keys, not nulls, mark a run without counter readings; when present they follow total.
  if (r.doldCounter) j["selected"]["dold_counter_m"] = *r.doldCounter;
  if (r.dnewCounter) j["selected"]["dnew_counter_m"] = *r.dnewCounter;
  j["downgraded"] = {{"strand_weight_t_per_m", r.strandWeight},
                     {"strands", r.nstrand},
                     {"length_m", r.total},
                     {"tonnes_per_strand", r.tonnesPerStrand},
                     {"tonnes", r.tonnes}};

  ResultJson reasons = ResultJson::array();
  for (const VerdictReason& why : r.verdict.reasons) {
    ResultJson one = {{"code", verdictCodeName(why.code)}, {"text", why.text}};
    // Criterion numbers start at 1, so 0 stands for no criterion; that key and an empty element
    // name are left out.
    if (why.criterion != 0) one["criterion"] = why.criterion;
    if (!why.element.empty()) one["element"] = why.element;
    reasons.push_back(one);
  }
  j["verdict"] = {{"holds", r.verdict.holds}, {"reasons", reasons}};
  // Left out when no levels were recorded, so a reader must not take a missing convergence key as
  // converged false.
  if (!r.convergence.empty()) {
    ResultJson levels = ResultJson::array();
    for (const ResolutionLevel& l : r.convergence) {
      levels.push_back(
          {{"resolution", l.resolution}, {"dold", l.dold}, {"dnew", l.dnew}, {"tonnes", l.tonnes}});
    }
    j["convergence"] = {{"converged", r.converged}, {"levels", levels}};
  }
  if (r.domainExtended) {
    j["domain"] = {
        {"extended", true}, {"lead_m", r.domainLeadLength}, {"length_m", r.domainLength}};
  }

  ResultJson warnings = ResultJson::array();
  for (const RunWarning& w : r.warnings) {
    ResultJson one = {
        {"kind", messageKindName(w.kind())}, {"code", w.codeName()}, {"text", w.text}};
    if (!w.where.empty()) one["where"] = w.where;
    warnings.push_back(one);
  }
  j["warnings"] = warnings;

  j["curves"] = {{"casting_speed", curve(r.castingSpeed, "time_s", "speed_m_per_min")},
                 {"tundish_content", curve(r.tundishContent, "time_s", "content_t")}};

  ResultJson profiles = ResultJson::array();
  for (const ElementProfiles& p : r.elementProfiles) {
    profiles.push_back({{"name", p.name},
                        {"avg16", p.avg16},
                        {"avgcs", p.avgcs},
                        {"centreline", p.centreline},
                        {"surface", p.surface}});
  }
  j["profiles"] = {{"ds_m", r.ds},
                   {"avg16", r.avg16},
                   {"avgcs", r.avgcs},
                   {"centreline", r.centreline},
                   {"surface", r.surface},
                   {"elements", profiles}};

  // The key is written either way: null for no outlet curve, where two empty lists would look like
  // a curve of no points.
  if (r.tundishOutlet.time.empty()) {
    j["tundish_outlet"] = nullptr;
  } else {
    j["tundish_outlet"] = curve(r.tundishOutlet, "time_s", "concentration");
  }
  return j;
}

std::string resultJsonText(const RunResult& r) { return resultJsonText(resultToJson(r)); }

std::string resultJsonText(const ResultJson& json) {
  return json.dump(2, ' ', false, ResultJson::error_handler_t::replace) + "\n";
}

}  // namespace korva
