// A small result document of a run, as JOB.json holds it, for the report's
// tests: two elements, five points along the product.
#pragma once

#include <nlohmann/json.hpp>

namespace korva::testing {

// Builds a complete, self-consistent result in memory and returns it by value, so a caller can
// change or erase keys without touching another caller's document. The base form is format 1,
// whose messages have no kind and which has no verdict. withVerdict starts from that same document
// and raises it to format 2, so a number changed here reaches both forms.
inline nlohmann::json smallResult() {
  using nlohmann::json;
  // The first and last points, -5 and 20 m, are the ends of the evaluated length. Every list under
  // profiles runs parallel to this one and needs the same number of values.
  const json ds = {-5.0, 0.0, 5.0, 10.0, 20.0};
  // C takes the criterion's old cut and Mn its new cut, so each element's own length is 1 m
  // shorter: for criterion 3, C runs from -1.23 to 11.60, which is 12.83 of the 13.83 m.
  auto criterion = [](int n, const char* label, double dold, double dnew) {
    // Crossed or equal cuts give length 0, never a negative one.
    const double dist = dnew > dold ? dnew - dold : 0.0;
    // 2.1252 t/m is 0.23 x 1.32 m x 7000 kg/m3 for one strand, and 4.2504 is two strands.
    return json{{"number", n},
                {"label", label},
                {"profile", "avg16"},
                {"dold", dold},
                {"dnew", dnew},
                {"dist", dist},
                {"tonnes_per_strand", dist * 2.1252},
                {"tonnes", dist * 4.2504},
                {"elements",
                 {{{"name", "C"}, {"dold", dold}, {"dnew", dnew - 1}, {"dist", dist - 1}, {"tag", "s"}},
                  {{"name", "Mn"}, {"dold", dold + 1}, {"dnew", dnew}, {"dist", dist - 1}, {"tag", "e"}}}}};
  };
  // Several values are derived by hand and must move together. The selected and downgraded blocks
  // repeat criterion 3: 13.83 x 2.1252 gives 29.39 t. The cut levels follow from the grades: C's
  // old level is (0.18 - 0.16) / (0.18 - 0.06) = 0.1667, the lower of the two old levels, while
  // Mn's 0.8571 is the higher new one.
  return json{
      {"format", 1},
      {"program", {{"name", "korva"}, {"version", "0.3.0"}, {"revision", ""}, {"model_version", "2.3d"}}},
      {"job", "tst1"},
      {"title", "Test case <b>&amp; \"quotes\""},
      {"case",
       {{"elements",
         {{{"name", "C"}, {"old_heat", 0.18}, {"old_min", 0.16}, {"old_max", 0.2},
           {"new_heat", 0.06}, {"new_min", 0.04}, {"new_max", 0.08}},
          {{"name", "Mn"}, {"old_heat", 0.75}, {"old_min", 0.65}, {"old_max", 0.9},
           {"new_heat", 1.45}, {"new_min", 1.35}, {"new_max", 1.55}}}},
        {"strands", 2},
        {"section_m", {0.23, 1.32}},
        {"criterion_choice", 3},
        {"tundish_mode", -1},
        {"density_kg_per_m3", 7000.0},
        {"heat_boundary", {{"option", 0.0}, {"offset_m", 0.0}, {"tperm_t_per_m", 0.0}}}}},
      {"cut_levels",
       {{"old", 0.1667},
        {"new", 0.8571},
        {"old_critical", {{"index", 1}, {"name", "C"}}},
        {"new_critical", {{"index", 2}, {"name", "Mn"}}},
        {"elements", {{{"name", "C"}, {"old", 0.1667}, {"new", 0.8333}},
                      {{"name", "Mn"}, {"old", 0.2143}, {"new", 0.8571}}}}}},
      {"criteria",
       {criterion(1, "A16", -1.0, 11.0), criterion(2, "Acs", -1.1, 11.5),
        criterion(3, "Ccs", -1.23, 12.6), criterion(4, "Csf", -0.5, 10.0),
        criterion(5, "Cct", -1.5, 13.0)}},
      {"selected", {{"criterion", 3}, {"label", "Ccs"}, {"dold", -1.23}, {"dnew", 12.6}, {"total", 13.83}}},
      {"downgraded",
       {{"strand_weight_t_per_m", 2.1252}, {"strands", 2}, {"length_m", 13.83},
        {"tonnes_per_strand", 29.39}, {"tonnes", 58.78}}},
      {"warnings",
       {{{"text", "Casting speed < 0.2 m/min & beyond the model's scope"}, {"where", "tst1.inp line 12"}},
        {{"text", "Results are not reliable"}}}},
      {"curves",
       {{"casting_speed", {{"time_s", {-1800.0, -360.0, 0.0, 960.0, 3600.0}},
                           {"speed_m_per_min", {1.1, 1.1, 1.0, 1.1, 1.1}}}},
        {"tundish_content", {{"time_s", {0.0, 240.0, 480.0, 1200.0}},
                             {"content_t", {55.0, 35.0, 45.0, 55.0}}}}}},
      {"profiles",
       {{"ds_m", ds},
        {"avg16", {0.0, 0.2, 0.8, 0.95, 1.0}},
        {"avgcs", {0.0, 0.25, 0.85, 0.96, 1.0}},
        {"centreline", {0.0, 0.1, 0.7, 0.9, 1.0}},
        {"surface", {0.0, 0.3, 0.9, 0.99, 1.0}},
        {"elements",
         {{{"name", "C"}, {"avg16", {0.18, 0.156, 0.084, 0.066, 0.06}},
           {"avgcs", {0.18, 0.15, 0.078, 0.065, 0.06}},
           {"centreline", {0.18, 0.168, 0.096, 0.072, 0.06}},
           {"surface", {0.18, 0.144, 0.072, 0.061, 0.06}}},
          {{"name", "Mn"}, {"avg16", {0.75, 0.89, 1.31, 1.415, 1.45}},
           {"avgcs", {0.75, 0.925, 1.345, 1.422, 1.45}},
           {"centreline", {0.75, 0.82, 1.24, 1.38, 1.45}},
           {"surface", {0.75, 0.96, 1.38, 1.443, 1.45}}}}}}},
      {"tundish_outlet", {{"time_s", {0.0, 60.0, 300.0, 900.0}}, {"concentration", {0.0, 0.1, 0.6, 0.97}}}}};
}

// The small result as a run of today writes it: each message with its kind
// and code, and the verdict with these reasons.
inline nlohmann::json withVerdict(const nlohmann::json& reasons) {
  nlohmann::json j = smallResult();
  j["format"] = 2;
  j["warnings"][0]["kind"] = "warning";
  j["warnings"][0]["code"] = "casting_speed_outside_model_scope";
  j["warnings"][1]["kind"] = "warning";
  j["warnings"][1]["code"] = "mass_balance";
  bool holds = true;
  // A reason without a criterion concerns the whole run; one with a criterion counts only if it is
  // 3, the selected one. So a reason for criterion 5 alone, or an empty list, leaves the answer
  // holding. The contains test must come first, because reading an absent key of a const object is
  // undefined.
  for (const auto& r : reasons)
    if (!r.contains("criterion") || r["criterion"] == 3) holds = false;
  // All reasons are kept, also those that did not change holds.
  j["verdict"] = {{"holds", holds}, {"reasons", reasons}};
  return j;
}

}  // namespace korva::testing
