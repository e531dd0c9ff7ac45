#include "calibrate/calibration_report.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string_view>

#include "plot/chart.h"
#include "plot/svg_text.h"
#include "report/page_shell.h"
#include "result/result_json.h"
#include "run/converged_resolution.h"
#include "textio/number_text.h"
#include "textio/reader.h"
#include "version/version.h"

namespace korva {

namespace {

// A number for the reader: six significant digits.
std::string g(double v) { return significantText(v, 6); }

// A standard error for the reader: a value the samples do not determine has
// none, never an infinite or absurd number.
std::string errorText(double se) { return std::isfinite(se) ? g(se) : "not determined"; }

// "NAME is not determined by these samples (REASON)".
std::string undeterminedText(const CalibrationResult& r, std::size_t i) {
  return r.parameters[i].name + " is not determined by these samples (" + r.notDetermined[i] + ")";
}

// The sentence of a misfit well above the samples' own noise, its figures
// to `digits` significant digits.
std::string aboveNoiseText(const CalibrationResult& r, int digits = 6) {
  return "the misfit after the fit (RMS " + significantText(r.rmsAfter, digits) +
         ") is well above the samples' own noise (" + significantText(r.sampleNoise, digits) +
         "): the model with these parameters does not follow the samples; fit other parameters or "
         "check the samples";
}

// The value of a curve line read as the deck reads it (marker, clock time,
// value), or nothing when the line alone does not hold the three.
std::optional<float> curveValueAsRead(const std::string& line) {
  std::istringstream in(line);
  TextSource src{&in, "", 0};
  char marker = ' ';
  float clockTime = 0, value = 0;
  std::string why;
  if (!readStatement(src, {marker, clockTime, value}, &why)) return std::nullopt;
  return value;
}

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Start and length of the index-th value of a free-format line (values are
// separated by blanks or commas); false when the line has fewer.
bool tokenAt(const std::string& line, int index, std::size_t& start, std::size_t& length) {
  std::size_t i = 0;
  for (int k = 0; k <= index; ++k) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
    if (i >= line.size()) return false;
    start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',') ++i;
    length = i - start;
  }
  return true;
}

std::string withToken(const std::string& line, int index, const std::string& text) {
  std::size_t start = 0, length = 0;
  if (!tokenAt(line, index, start, length)) return line;
  std::string out = line.substr(0, start) + text;
  std::string rest = line.substr(start + length);
  // Keep the comment where it stood when the new value is no longer.
  std::size_t pad = 0;
  while (text.size() > length + pad && pad < rest.size() && rest[pad] == ' ' && pad + 1 < rest.size() &&
         rest[pad + 1] == ' ')
    ++pad;
  rest.erase(0, pad);
  if (text.size() < length) rest.insert(0, length - text.size(), ' ');
  return out + rest;
}

const std::string* textOf(const std::vector<std::pair<std::string, std::string>>& files,
                          const std::string& name) {
  for (const auto& [n, t] : files)
    if (n == name) return &t;
  return nullptr;
}

// A fitted value within a millionth of its span of a bound.
bool atBound(const FitParameter& p, double v) {
  const double slack = 1e-6 * (p.high - p.low);
  return v <= p.low + slack || v >= p.high - slack;
}

}  // namespace

std::vector<DeckLineChange> deckChanges(const CalibrationResult& r, const CaseStore& asRead,
                                        const std::vector<std::pair<std::string, std::string>>& fileText) {
  std::vector<DeckLineChange> changes;
  auto lineOf = [&](const std::string& file, int line) -> std::string {
    const std::string* text = textOf(fileText, file);
    if (!text) return {};
    const std::vector<std::string> lines = linesOf(*text);
    return line >= 1 && line <= static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(line - 1)]
                                                                : std::string();
  };
  // A value of its own line: the line's first value.
  auto realChange = [&](const std::string& name, double v) {
    for (const CaseStore::ReadPlace& place : asRead.readPlaces) {
      if (place.name != name) continue;
      const std::string before = lineOf(place.file, place.line);
      changes.push_back({name, place.file, place.line, before,
                         withToken(before, 0, shortestText(static_cast<float>(v)))});
    }
  };
  for (std::size_t i = 0; i < r.parameters.size() && i < r.values.size(); ++i) {
    const FitParameter& p = r.parameters[i];
    const double v = r.values[i];
    const EditKind kind = p.quantity->kind;
    if (kind == EditKind::Real) {
      realChange(p.name, v);
      continue;
    }
    // A scale on a curve: every line of it, its value (the third) times the factor.
    const bool speed = p.name == "speedScale";
    const char* curve = speed ? "speedLine" : "contentLine";
    double factor = v;
    if (kind == EditKind::Content) factor = v / static_cast<double>(asRead.tundContentTonnes(1));
    for (const CaseStore::ReadPlace& place : asRead.readPlaces) {
      if (place.name != curve) continue;
      const std::string before = lineOf(place.file, place.line);
      std::size_t start = 0, length = 0;
      if (!tokenAt(before, 2, start, length)) continue;
      const std::optional<float> asReadValue = curveValueAsRead(before);
      if (!asReadValue) continue;
      const float scaled = static_cast<float>(static_cast<double>(*asReadValue) * factor);
      changes.push_back(
          {p.name, place.file, place.line, before, withToken(before, 2, shortestText(scaled))});
    }
  }
  // The evaluated length the fit used, so that the calibrated deck runs as
  // the fitted run did.
  if (r.domain.extended) {
    const float lead = static_cast<float>(r.domain.leadLength);
    const float length = static_cast<float>(r.domain.length);
    if (lead != asRead.domainLeadLength) realChange("domainLeadLength", lead);
    if (length != asRead.domainLength) realChange("domainLength", length);
  }
  return changes;
}

std::string changedText(const std::string& text, const std::string& file,
                        const std::vector<DeckLineChange>& changes) {
  std::vector<std::string> lines = linesOf(text);
  for (const DeckLineChange& c : changes)
    if (c.file == file && c.line >= 1 && c.line <= static_cast<int>(lines.size()))
      lines[static_cast<std::size_t>(c.line - 1)] = c.after;
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
  return out;
}

std::string calibratedDeck(const std::string& deckName, const CaseStore& asRead,
                           const std::vector<std::pair<std::string, std::string>>& fileText,
                           const std::vector<DeckLineChange>& changes) {
  auto textOf = [&](const std::string& name) -> const std::string* {
    for (const auto& [n, t] : fileText)
      if (n == name) return &t;
    return nullptr;
  };
  const std::string* deck = textOf(deckName);
  if (!deck) return {};
  std::string modelFile;
  int nameLine = 0;
  for (const CaseStore::ReadPlace& p : asRead.readPlaces) {
    if (p.name == "dataFileName" && p.file == deckName) nameLine = p.line;
  }
  for (const DeckLineChange& c : changes)
    if (c.file != deckName) modelFile = c.file;
  const std::string changedDeck = changedText(*deck, deckName, changes);
  const std::string* model = modelFile.empty() ? nullptr : textOf(modelFile);
  if (!model || nameLine < 1) return changedDeck;
  // The deck down to the data-file name, which now says the model section
  // follows; the line after it (read as a heading and skipped); then the
  // model-section file from its first line, as the deck would have read it.
  const std::vector<std::string> lines = linesOf(changedDeck);
  if (static_cast<std::size_t>(nameLine) > lines.size()) return changedDeck;
  // The two lines written here end as the deck's own lines do (CR LF or LF).
  const std::string end = !lines.empty() && lines[0].ends_with('\r') ? "\r\n" : "\n";
  std::string out;
  for (int i = 0; i < nameLine - 1; ++i) out += lines[static_cast<std::size_t>(i)] + "\n";
  out += " 'no'" + end;
  out += "The model section follows in this deck (" + modelFile + " as calibrated)." + end;
  out += changedText(*model, modelFile, changes);
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

std::string reportText(const CalibrationResult& r, const std::string& job, const std::string& samplesName,
                       std::size_t sampleCount, const std::vector<DeckLineChange>& changes) {
  std::ostringstream o;
  o << "Calibration of job '" << job << "' against " << samplesName << " (" << sampleCount
    << " samples, " << r.runs << " runs)\n\n";
  if (r.domain.extended) o << "Every run used the " << extensionText(r.domain) << ".\n\n";
  if (r.resolution > 1) o << "Every run was " << levelText(r.resolution) << ".\n\n";
  if (!r.settled) {
    o << "NOT SETTLED: the fit ran out of runs before it settled; the values below are the best\n"
         "it found, not an optimum. Give a larger --max-runs.\n\n";
  }
  o << "Fitted parameters:\n";
  o << "  " << padRight("parameter", 18) << ' ' << padLeft("deck", 14) << ' '
    << padLeft("fitted", 14) << ' ' << padLeft("std. error", 12) << "   bounds\n";
  for (std::size_t i = 0; i < r.parameters.size(); ++i) {
    const FitParameter& p = r.parameters[i];
    o << "  " << padRight(p.name, 18) << ' ' << padLeft(g(p.deckValue), 14) << ' '
      << padLeft(g(r.values[i]), 14) << ' ' << padLeft(errorText(r.standardErrors[i]), 12) << "   "
      << g(p.low) << " to " << g(p.high) << (atBound(p, r.values[i]) ? "  AT A BOUND" : "") << '\n';
  }
  for (std::size_t i = 0; i < r.parameters.size(); ++i) {
    if (!atBound(r.parameters[i], r.values[i])) continue;
    o << "  " << r.parameters[i].name
      << " ended on a bound: the optimum may lie beyond it, and its error is that of a free value.\n";
  }
  for (std::size_t i = 0; i < r.notDetermined.size(); ++i)
    if (!r.notDetermined[i].empty()) o << "  " << undeterminedText(r, i) << ".\n";
  o << "\nMisfit (RMS of sample minus profile over each element's change):\n";
  o << "  before " << g(r.rmsBefore) << ", after " << g(r.rmsAfter) << "\n";
  for (const ElementMisfit& e : r.elements)
    o << "  " << e.element << ": before " << g(e.rmsBefore) << ", after " << g(e.rmsAfter)
      << " (in the deck's composition unit)\n";
  if (std::isfinite(r.sampleNoise))
    o << "  the samples' own noise " << g(r.sampleNoise) << " (from neighbouring samples)\n";
  if (r.aboveNoise) o << "  Note: " << aboveNoiseText(r) << ".\n";
  o << "\nCuts of the selected criterion (m from the transition point):\n";
  auto cutsLine = [&](const char* when, const SelectedCuts& c) {
    o << "  " << when << " old cut " << padLeft(fixedText(c.dold, 2), 8) << ", new cut "
      << padLeft(fixedText(c.dnew, 2), 8) << ", intermixed " << padLeft(fixedText(c.dist, 3), 8)
      << '\n';
    for (const std::string& why : c.reasons)
      o << "          the answer does not hold: " << why << '\n';
  };
  cutsLine("before:", r.cutsBefore);
  cutsLine("after: ", r.cutsAfter);
  if (!r.residuals.empty()) {
    o << "\nResiduals per sample (in the deck's composition unit):\n";
    o << "  " << padLeft("line", 6) << ' ' << padLeft("position_m", 11) << "  "
      << padRight("element", 7) << ' ' << padRight("where", 10) << ' ' << padLeft("measured", 13)
      << ' ' << padLeft("model before", 13) << ' ' << padLeft("model after", 13) << '\n';
    for (const SampleResidual& s : r.residuals)
      o << "  " << padLeft(std::to_string(s.line), 6) << ' ' << padLeft(g(s.position), 11) << "  "
        << padRight(s.element, 7) << ' ' << padRight(profileKindName(s.where), 10) << ' '
        << padLeft(g(s.measured), 13) << ' ' << padLeft(g(s.modelBefore), 13) << ' '
        << padLeft(g(s.modelAfter), 13) << '\n';
  }
  o << "\nDeck lines to change:\n";
  if (changes.empty()) o << "  (none found)\n";
  for (const DeckLineChange& c : changes) {
    o << "  " << c.file << " line " << c.line << " (" << c.parameter << "):\n";
    o << "    - " << c.before << "\n    + " << c.after << "\n";
  }
  return o.str();
}

std::string reportJson(const CalibrationResult& r, const std::string& job, const std::string& samplesName,
                       const std::vector<Sample>& samples, const std::vector<DeckLineChange>& changes) {
  using nlohmann::json;
  json j;
  j["format"] = kCalibrationFormat;
  j["job"] = job;
  j["samples"] = {{"file", samplesName}, {"count", samples.size()}};
  json params = json::array();
  for (std::size_t i = 0; i < r.parameters.size(); ++i) {
    const FitParameter& p = r.parameters[i];
    params.push_back({{"name", p.name},
                      {"deck", p.deckValue},
                      {"start", p.start},
                      {"low", p.low},
                      {"high", p.high},
                      {"fitted", r.values[i]},
                      {"at_bound", atBound(p, r.values[i])},
                      {"determined", r.notDetermined.size() <= i || r.notDetermined[i].empty()},
                      {"not_determined", r.notDetermined.size() <= i || r.notDetermined[i].empty()
                                             ? json()
                                             : json(r.notDetermined[i])},
                      {"standard_error",
                       std::isfinite(r.standardErrors[i]) ? json(r.standardErrors[i]) : json()}});
  }
  j["parameters"] = params;
  // The covariance of the fitted values, of the parameters in their order;
  // null where a value is not determined or its error is not finite.
  json names = json::array(), covariance = json::array();
  for (const FitParameter& p : r.parameters) names.push_back(p.name);
  for (std::size_t i = 0; i < r.covariance.rows; ++i) {
    json row = json::array();
    for (std::size_t k = 0; k < r.covariance.cols; ++k)
      row.push_back(std::isfinite(r.covariance(i, k)) ? json(r.covariance(i, k)) : json());
    covariance.push_back(row);
  }
  j["covariance"] = {{"of", names}, {"matrix", covariance}};
  json elements = json::array();
  for (const ElementMisfit& e : r.elements)
    elements.push_back(
        {{"element", e.element}, {"rms_before", e.rmsBefore}, {"rms_after", e.rmsAfter}});
  j["misfit"] = {{"scaled_rms_before", r.rmsBefore},
                 {"scaled_rms_after", r.rmsAfter},
                 {"elements", elements},
                 {"sample_noise", std::isfinite(r.sampleNoise) ? json(r.sampleNoise) : json()},
                 {"above_noise", r.aboveNoise}};
  json residuals = json::array();
  for (const SampleResidual& s : r.residuals)
    residuals.push_back({{"line", s.line},
                         {"position_m", s.position},
                         {"element", s.element},
                         {"where", profileKindName(s.where)},
                         {"measured", s.measured},
                         {"model_before", s.modelBefore},
                         {"model_after", s.modelAfter}});
  j["residuals"] = residuals;
  j["runs"] = r.runs;
  if (r.resolution > 1) j["grid_resolution"] = r.resolution;
  j["settled"] = r.settled;
  auto cuts = [](const SelectedCuts& c) {
    return json{{"dold", c.dold},
                {"dnew", c.dnew},
                {"dist", c.dist},
                {"holds", c.holds},
                {"reasons", c.reasons}};
  };
  j["selected_criterion"] = {{"before", cuts(r.cutsBefore)}, {"after", cuts(r.cutsAfter)}};
  // As JOB.json gives it, with whether the cuts lie inside it.
  if (r.domain.extended) {
    j["domain"] = {{"extended", true},
                   {"lead_m", r.domain.leadLength},
                   {"length_m", r.domain.length},
                   {"inside", r.domain.inside}};
  }
  json lines = json::array();
  for (const DeckLineChange& c : changes)
    lines.push_back({{"parameter", c.parameter}, {"file", c.file}, {"line", c.line}, {"before", c.before},
                     {"after", c.after}});
  j["deck_lines"] = lines;
  if (!r.runDate.empty()) j["run_date"] = r.runDate;
  j["model_parameters"] = modelJsonAs<json>(r.model);
  return j.dump(2) + "\n";
}

namespace {

// The page's own parts: the parameter's name leads each row of a table.
constexpr std::string_view kCalibrationPageStyle = "td:first-child { text-align: left; }\n";

// The width of an element's drawing (px), as the report page's panels.
constexpr double kPanelWidth = 460;

// A misfit on the page: the digits that tell two fits apart.
constexpr int kMisfitDigits = 3;

// The samples on the drawings: black dots (line style 4), larger than the
// plots' own dots.
constexpr int kSampleStyle = 4;
constexpr double kSampleSize = 1.7;

// The page's table of the samples against their profiles: every sample up
// to kPageResiduals, beyond that the kPageResiduals farthest from the fitted
// profiles (the report and its JSON give every one), in the file's order.
constexpr std::size_t kPageResiduals = 200;

// A model's composition or a residual beside a measured value: to the
// decimals of the measured value's kCompositionDigits significant digits,
// the digits a sample's analysis gives (a residual of float noise is 0).
constexpr int kCompositionDigits = 4;
std::string composition(double v, double measured) {
  const double size = std::fabs(measured);
  const int lead = size > 0 ? static_cast<int>(std::floor(std::log10(size))) : 0;
  return fixedText(v, std::clamp(kCompositionDigits - 1 - lead, 0, 9));
}

std::string residualTable(const CalibrationResult& r) {
  if (r.residuals.empty()) return {};
  std::vector<std::size_t> shown(r.residuals.size());
  for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = i;
  auto off = [&](std::size_t i) {
    return std::fabs(r.residuals[i].measured - r.residuals[i].modelAfter);
  };
  if (shown.size() > kPageResiduals) {
    std::stable_sort(shown.begin(), shown.end(),
                     [&](std::size_t a, std::size_t b) { return off(a) > off(b); });
    shown.resize(kPageResiduals);
    std::sort(shown.begin(), shown.end());
  }
  std::ostringstream h;
  h << "<h2>Samples and residuals</h2>\n";
  if (shown.size() < r.residuals.size())
    h << "<p>The " << shown.size() << " of " << r.residuals.size()
      << " samples farthest from the fitted profiles; the report and its JSON list every "
         "one.</p>\n";
  h << "<table id=\"residuals\">\n"
    << report::headerRow({{"line"},
                          {"position (m)"},
                          {"element", true},
                          {"where", true},
                          {"measured"},
                          {"model before"},
                          {"model after"},
                          {"residual after"}});
  for (std::size_t i : shown) {
    const SampleResidual& s = r.residuals[i];
    h << "<tr><td>" << s.line << "</td><td>" << g(s.position) << "</td><td class=\"name\">"
      << plot::escapeXml(s.element) << "</td><td class=\"name\">" << profileKindName(s.where)
      << "</td><td>" << g(s.measured) << "</td><td>" << composition(s.modelBefore, s.measured)
      << "</td><td>" << composition(s.modelAfter, s.measured) << "</td><td>"
      << composition(s.measured - s.modelAfter, s.measured) << "</td></tr>\n";
  }
  h << "</table>\n";
  return h.str();
}

}  // namespace

std::string reportPage(const CalibrationResult& r, const std::string& job, const std::vector<Sample>& samples,
                       const CaseStore& asRead) {
  using plot::escapeXml;
  std::ostringstream h;
  // The parameter's name leads each row of the table.
  h << report::pageHead("korva calibration: " + job, std::string(kCalibrationPageStyle));
  h << "<header>\n<h1>Calibration of job " << escapeXml(job) << "</h1>\n<p class=\"deck-title\">"
    << samples.size() << " samples, " << r.runs << " runs of the deck</p>\n</header>\n";

  // The answer first: the fitted values, then the misfit and the selected
  // criterion's cuts and tonnes before and after, each to the digits that
  // mean something.
  std::vector<std::string> answer;
  for (std::size_t i = 0; i < r.parameters.size(); ++i) {
    const FitParameter& p = r.parameters[i];
    const std::string unit = p.quantity && !p.quantity->unit.empty()
                                 ? " " + std::string(p.quantity->unit)
                                 : std::string();
    const double se = r.standardErrors[i];
    answer.push_back(report::answerItem(
        p.name + " fitted", significantText(r.values[i], 4) + unit,
        (std::isfinite(se) ? "+/- " + significantText(se, 2) : "not determined") + "; bounds " +
            significantText(p.low, 4) + " to " + significantText(p.high, 4) + "; deck " +
            significantText(p.deckValue, 4) + (atBound(p, r.values[i]) ? "; AT A BOUND" : "")));
  }
  answer.push_back(report::answerItem("misfit (RMS) after",
                                      significantText(r.rmsAfter, kMisfitDigits),
                                      "before " + significantText(r.rmsBefore, kMisfitDigits)));
  const auto cut = [&](const char* key, double after, double before, const char* unit,
                       int decimals) {
    answer.push_back(report::answerItem(std::string(key) + " after",
                                        fixedText(after, decimals) + unit,
                                        "before " + fixedText(before, decimals) + unit));
  };
  cut("old cut dold", r.cutsAfter.dold, r.cutsBefore.dold, " m", 2);
  cut("new cut dnew", r.cutsAfter.dnew, r.cutsBefore.dnew, " m", 2);
  cut("downgraded", r.cutsAfter.tonnes, r.cutsBefore.tonnes, " t", 1);
  h << report::answerBox(answer);

  // What keeps the answer from holding, then what the samples leave open.
  std::vector<std::string> notHolding;
  if (!r.settled)
    notHolding.push_back(
        "The fit ran out of runs before it settled: the values are the best it "
        "found, not an optimum. Give a larger --max-runs.");
  for (const std::string& why : r.cutsAfter.reasons)
    notHolding.push_back("The fitted run's answer does not hold: " + why + ".");
  if (!notHolding.empty())
    h << report::partStart(report::Part::Verdict)
      << report::warningsBox("What does not hold", notHolding) << report::partEnd();
  h << report::partStart(report::Part::Warnings);
  if (r.domain.extended)
    h << "<p id=\"domain\">Every run used the " << escapeXml(extensionText(r.domain)) << ".</p>\n";
  std::vector<std::string> doubts;
  for (std::size_t i = 0; i < r.notDetermined.size(); ++i)
    if (!r.notDetermined[i].empty()) doubts.push_back(undeterminedText(r, i) + ".");
  if (r.aboveNoise) doubts.push_back("The " + aboveNoiseText(r, kMisfitDigits) + ".");
  if (!doubts.empty()) h << report::warningsBox("What the samples do not settle", doubts);
  h << report::partEnd();

  // The drawings two to a row, as the report page's panels, so that the
  // page prints on few sheets.
  h << report::partStart(report::Part::Pictures, "Samples over the profiles")
    << "<div class=\"plots\">\n";
  const ProfileKind kinds[] = {ProfileKind::Avg16, ProfileKind::AvgCS, ProfileKind::Centreline,
                               ProfileKind::Surface};
  for (int e = 1; e <= asRead.elementCount; ++e) {
    const ElementSpec& el = asRead.elements(e);
    std::string name(el.name.view());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    bool any = false;
    for (const Sample& s : samples) any = any || s.element == name;
    if (!any) continue;
    for (ProfileKind k : kinds) {
      bool here = false;
      for (const Sample& s : samples) here = here || (s.element == name && s.where == k);
      if (!here) continue;
      plot::Chart c;
      c.title = name + ", " + profileKindName(k) + ": samples and profiles";
      c.width = kPanelWidth;
      c.x = {"distance from the transition point", "m", {}, {}};
      c.y = {name, "deck unit", {}, {}};
      auto composition = [&](const ProfileView& v, double shift) {
        plot::Series s;
        for (std::size_t i = 0; i < v.positions.size(); ++i) {
          const double x = v.positions[i] - shift;
          const double cd = profileAt(v, k, v.positions[i]);
          s.x.push_back(x);
          s.y.push_back(el.cOld - (static_cast<double>(el.cOld) - el.cNew) * cd);
        }
        return s;
      };
      plot::Series before = composition(r.profilesBefore, 0);
      before.label = "before calibration";
      before.style = 1;
      plot::Series after = composition(r.profilesAfter, r.profilesBefore.heatb - r.profilesAfter.heatb);
      after.label = "after calibration";
      after.style = 0;
      c.series.push_back(before);
      c.series.push_back(after);
      // Each sample a large black dot at its position and value: darker
      // than every line and of another shape, in colour and in grey print.
      plot::Series points;
      points.label = "samples";
      points.style = kSampleStyle;
      points.weight = kSampleSize;
      points.dots = true;
      for (const Sample& s : samples) {
        if (s.element != name || s.where != k) continue;
        points.x.push_back(s.position);
        points.y.push_back(s.value);
      }
      c.series.push_back(points);
      // The grade limits, and the cuts of the selected criterion before and
      // after (the fitted run's at the place the samples give it).
      c.yBands = {{el.oldMin, el.oldMax, "old grade " + g(el.oldMin) + " to " + g(el.oldMax), 0},
                  {el.newMin, el.newMax, "new grade " + g(el.newMin) + " to " + g(el.newMax), 1}};
      const double afterShift = r.profilesBefore.heatb - r.profilesAfter.heatb;
      // Each cut's two labels in rows of their own, so that the two stay
      // apart when the cut moved little.
      c.markers = {{r.cutsBefore.dold, "old cut before", 1},
                   {r.cutsAfter.dold - afterShift, "old cut after", 0},
                   {r.cutsBefore.dnew, "new cut before", 1},
                   {r.cutsAfter.dnew - afterShift, "new cut after", 0}};
      h << report::figure(plot::renderSvg(c));
    }
  }
  h << "</div>\n" << report::partEnd();
  h << report::partStart(report::Part::Tables, "Fitted parameters") << "<table id=\"parameters\">\n"
    << report::headerRow({{"parameter", true}, {"deck"}, {"fitted"}, {"std. error"}, {"bounds"}});
  for (std::size_t i = 0; i < r.parameters.size(); ++i)
    h << "<tr><td>" << escapeXml(r.parameters[i].name) << "</td><td>"
      << g(r.parameters[i].deckValue) << "</td><td>" << g(r.values[i]) << "</td><td>"
      << errorText(r.standardErrors[i]) << "</td><td>" << g(r.parameters[i].low) << " to "
      << g(r.parameters[i].high) << "</td></tr>\n";
  h << "</table>\n";
  h << residualTable(r) << report::partEnd();
  h << report::caseSection(
      "<p>" + std::to_string(samples.size()) + " samples of job " + escapeXml(job) + ", " +
          std::to_string(r.runs) + " runs of the deck.</p>\n",
      report::modelParameters(r.model, r.resolution), r.runDate, programVersion());
  h << report::pageEnd("Drawn by " + versionLine() + " from the calibration of job " + job + ".");
  return h.str();
}

}  // namespace korva
