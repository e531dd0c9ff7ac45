#include "sweep/sweep_files.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "result/json_integer.h"
#include "result/result_json.h"
#include "result/run_date.h"
#include "store/case_store.h"
#include "store/input_stream.h"
#include "textio/csv.h"
#include "textio/fingerprint.h"
#include "textio/number_parse.h"
#include "textio/number_text.h"

namespace korva {

namespace {

using json = nlohmann::ordered_json;

// The double of the decimal `text` written for v, which the JSON writer
// prints as that decimal; v itself when it is no number (the writer's null).
double asWritten(const std::string& text, double v) {
  const Result<double> d = readDecimal(text);
  return d.ok() ? *d : v;
}

// A single-precision value in JSON as its shortest decimal (0.23, not
// 0.23000000417232513).
double jsonReal(float v) { return asWritten(shortestText(v), v); }

// A varied value as the shortest decimal of the float its deck edit stores
// (1.2, not 1.2000000000000002).
double variedReal(double v) { return asWritten(shortestAsFloat(v), v); }

std::string joined(const std::vector<std::string>& texts, const char* separator) {
  std::string all;
  for (const std::string& t : texts) {
    if (!all.empty()) all += separator;
    all += t;
  }
  return all;
}

}  // namespace

std::string sweepFileStem(const SweepHeader& h) {
  std::string stem = h.jobId + "-sweep";
  if (!h.shard.whole()) {
    stem.append("-")
        .append(std::to_string(h.shard.index))
        .append("-of-")
        .append(std::to_string(h.shard.count));
  }
  return stem;
}

// The CSV line of one row is also what the rows' fingerprint is taken over.
std::string sweepCsvLine(const SweepHeader& h, const SweepRow& row) {
  std::vector<std::string> fields = {std::to_string(row.variant)};
  for (double v : row.values) fields.push_back(shortestAsFloat(v));
  if (row.ok) {
    auto put = [&](const SweepCriterion& c) {
      for (float v : {c.dold, c.dnew, c.dist, c.tonnes}) fields.push_back(shortestText(v));
    };
    for (const SweepCriterion& c : row.criteria) put(c);
    fields.push_back(std::to_string(row.selected));
    put(row.criteria[static_cast<std::size_t>(row.selected - 1)]);
    fields.push_back(shortestText(row.heatb));
    fields.push_back(rowStatus(row));
  } else {
    // Every number empty, then the message.
    fields.resize(fields.size() + 4 * kCriteria + 6);
    fields.push_back(csvField(row.error));
  }
  fields.push_back(csvField(joined(row.warnings, " | ")));
  fields.push_back(csvField(joined(row.reasons, ";")));
  if (h.extendDomain) {
    fields.push_back(row.extended ? shortestAsFloat(row.domainLead) : "");
    fields.push_back(row.extended ? shortestAsFloat(row.domainLength) : "");
  }
  return csvRow(fields);
}

std::string sweepCsvHead(const SweepHeader& h) {
  std::vector<std::string> fields = {"variant"};
  for (const VaryRange& r : h.ranges) fields.push_back(r.name);
  for (const char* label : kCriterionLabels) {
    for (const char* q : {"_dold", "_dnew", "_dist", "_tonnes"})
      fields.push_back(std::string(label) + q);
  }
  for (const char* name :
       {"selected", "dold", "dnew", "dist", "tonnes", "heatb", "status", "warnings", "reasons"}) {
    fields.push_back(name);
  }
  if (h.extendDomain) {
    fields.push_back("domain_lead_m");
    fields.push_back("domain_length_m");
  }
  return csvRow(fields);
}

namespace {

// The document's keys before "rows".
json headJson(const SweepHeader& h) {
  json j;
  j["format"] = kSweepFormat;
  j["job"] = h.jobId;
  j["korva"] = h.korvaVersion;
  j["model"] = h.modelVersion;
  j["resolution"] = h.resolution;
  j["deck_fingerprint"] = h.deckFingerprint;
  j["vary"] = json::array();
  for (const VaryRange& r : h.ranges) {
    j["vary"].push_back({{"name", r.name}, {"from", r.from}, {"to", r.to}, {"count", r.count}});
  }
  j["variants"] = h.variants;
  j["shard"] = {{"index", h.shard.index}, {"count", h.shard.count}};
  j["criteria"] = kCriterionLabels;
  if (h.extendDomain) j["extend_domain"] = true;
  if (h.gridResolution > 1) j["grid_resolution"] = h.gridResolution;
  if (!h.runDate.empty()) j["run_date"] = h.runDate;
  if (h.deckModel) j["model_parameters"] = modelJsonAs<json>(*h.deckModel);
  return j;
}

// One entry of "rows".
json rowJson(const SweepHeader& h, const SweepRow& row) {
  json r;
  r["variant"] = row.variant;
  r["values"] = json::object();
  for (std::size_t i = 0; i < h.ranges.size(); ++i)
    r["values"][h.ranges[i].name] = variedReal(row.values[i]);
  r["status"] = rowStatus(row);
  if (row.ok) {
    auto cuts = [](const SweepCriterion& c) {
      return json{{"dold", jsonReal(c.dold)},
                  {"dnew", jsonReal(c.dnew)},
                  {"dist", jsonReal(c.dist)},
                  {"tonnes", jsonReal(c.tonnes)}};
    };
    r["criteria"] = json::array();
    for (int k = 0; k < kCriteria; ++k) {
      json c = cuts(row.criteria[static_cast<std::size_t>(k)]);
      c["label"] = kCriterionLabels[static_cast<std::size_t>(k)];
      r["criteria"].push_back(c);
    }
    json sel = cuts(row.criteria[static_cast<std::size_t>(row.selected - 1)]);
    sel["criterion"] = row.selected;
    r["selected"] = sel;
    r["heatb"] = jsonReal(row.heatb);
  }
  r["warnings"] = row.warnings;
  r["warning_kinds"] = json::array();
  for (std::size_t i = 0; i < row.warnings.size(); ++i)
    r["warning_kinds"].push_back(
        std::string(messageKindName(row.isNote(i) ? MessageKind::Note : MessageKind::Warning)));
  r["reasons"] = row.reasons;
  if (h.extendDomain) {
    r["domain_lead_m"] = row.extended ? json(variedReal(row.domainLead)) : json(nullptr);
    r["domain_length_m"] = row.extended ? json(variedReal(row.domainLength)) : json(nullptr);
  }
  return r;
}

}  // namespace

SweepJsonWriter::SweepJsonWriter(const SweepHeader& h) : header_(h) {}

std::string SweepJsonWriter::head() const {
  // The header as the whole document's dump(1) writes it, open for the rows:
  // its closing "\n}" gives way to the list.
  std::string text = headJson(header_).dump(1);
  text.resize(text.size() - 2);
  return text + ",\n \"rows\": [";
}

std::string SweepJsonWriter::row(const SweepRow& r) {
  rowsPrint_.add(sweepCsvLine(header_, r));
  // An entry of the list two levels deep: each of its lines indented by two
  // more (its strings hold no line break: the dump escapes them).
  std::string entry = rows_ == 0 ? "\n  " : ",\n  ";
  for (const char c : rowJson(header_, r).dump(1)) {
    entry += c;
    if (c == '\n') entry += "  ";
  }
  ++rows_;
  return entry;
}

std::string SweepJsonWriter::tail() const {
  return std::string(rows_ == 0 ? "]" : "\n ]") +
         ",\n \"rows_fingerprint\": " + json(rowsPrint_.text()).dump() + "\n}\n";
}

std::string sweepCsv(const SweepHeader& h, const std::vector<SweepRow>& rows) {
  std::string out = sweepCsvHead(h);
  for (const SweepRow& row : rows) out += sweepCsvLine(h, row);
  return out;
}

std::string sweepJson(const SweepHeader& h, const std::vector<SweepRow>& rows) {
  SweepJsonWriter writer(h);
  std::string out = writer.head();
  for (const SweepRow& row : rows) out += writer.row(row);
  return out + writer.tail();
}

std::string sweepRowLine(const SweepHeader& h, const SweepRow& row) {
  return rowJson(h, row).dump();
}

std::string sweepHeaderLine(const SweepHeader& h) { return headJson(h).dump(); }

namespace {

// A refusal of a file that reads as a sweep file but is not the one korva
// wrote (edited rows), or not of this shard: given as it is, not as "not a
// sweep file".
struct ShardRefusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string rangeText(std::int64_t lo, std::int64_t hi) {
  return std::to_string(lo) + " to " + std::to_string(hi);
}

// An integer of the document from lo to hi, refused by its key otherwise.
std::int64_t integerOf(const json& v, const char* key, std::int64_t lo, std::int64_t hi) {
  const std::optional<std::int64_t> i = jsonInteger(v, lo, hi);
  if (!i)
    throw std::runtime_error(std::string(key) + ": not a whole number from " + rangeText(lo, hi));
  return *i;
}

// A single-precision result: null for the writer's non-number, else a number
// within the range of a float.
float singleOf(const json& v, const char* key) {
  if (v.is_null()) return NAN;
  const double d = v.get<double>();
  if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
    throw std::runtime_error(std::string(key) + ": outside the range of a single-precision real");
  return static_cast<float>(d);
}

double finiteOf(const json& v, const char* key) {
  const double d = v.get<double>();
  if (!std::isfinite(d)) throw std::runtime_error(std::string(key) + ": not a finite number");
  return d;
}

// The header of a sweep's document from its keys before "rows".
void readHeader(const json& j, SweepHeader* h) {
  // A file without the number is of format 1, written before the sweep
  // stated it, and says nothing of whether its answers hold.
  const json format = j.contains("format") ? j.at("format") : json(1);
  if (const std::int64_t f = integerOf(format, "format", 1, 1000); f != kSweepFormat)
    throw std::runtime_error("written in format " + std::to_string(f) +
                             "; this korva reads format " + std::to_string(kSweepFormat));
  h->jobId = j.at("job").get<std::string>();
  h->korvaVersion = j.at("korva").get<std::string>();
  h->modelVersion = j.at("model").get<std::string>();
  h->resolution = j.at("resolution").get<std::string>();
  if (h->resolution != kSweepResolution)
    throw std::runtime_error("its numbers are of resolution '" + h->resolution +
                             "'; this korva writes " + std::string(kSweepResolution));
  h->deckFingerprint = j.at("deck_fingerprint").get<std::string>();
  h->ranges.clear();
  Grid grid;
  for (const json& r : j.at("vary")) {
    VaryRange range{r.at("name").get<std::string>(), finiteOf(r.at("from"), "vary.from"),
                    finiteOf(r.at("to"), "vary.to"),
                    static_cast<int>(integerOf(r.at("count"), "vary.count", 1, kMaxVariants))};
    if (nonFiniteValue(range))
      throw std::runtime_error("vary: the range of " + range.name +
                               " gives a value that is not a finite number");
    grid.ranges.push_back(range);
  }
  h->ranges = grid.ranges;
  h->variants = integerOf(j.at("variants"), "variants", 0, kMaxVariants);
  if (h->variants != grid.size())
    throw std::runtime_error("variants: " + std::to_string(h->variants) + ", but its grid has " +
                             std::to_string(grid.size()));
  h->shard.count = integerOf(j.at("shard").at("count"), "shard.count", 1, kMaxVariants);
  h->shard.index = integerOf(j.at("shard").at("index"), "shard.index", 1, h->shard.count);
  h->extendDomain = j.contains("extend_domain") && j.at("extend_domain").get<bool>();
  h->gridResolution = j.contains("grid_resolution")
                          ? static_cast<int>(integerOf(j.at("grid_resolution"), "grid_resolution",
                                                       2, kMaxResolution))
                          : 1;
  h->runDate.clear();
  if (j.contains("run_date")) {
    h->runDate = j.at("run_date").get<std::string>();
    if (!isRunDate(h->runDate)) throw std::runtime_error("run_date: expected a date YYYY-MM-DD");
  }
  h->deckModel.reset();
  if (j.contains("model_parameters")) {
    const Result<RunModel> model =
        modelFromJson(ResultJson::parse(j.at("model_parameters").dump()), "model_parameters");
    if (!model.ok()) throw std::runtime_error(model.error().message);
    h->deckModel = *model;
  }
}

// One row of the document, held to the header: the next variant of its shard
// (`expected`), with the grid's values.
SweepRow readRow(const json& r, const SweepHeader& h, const Grid& grid, std::int64_t expected) {
  SweepRow row;
  row.variant = integerOf(r.at("variant"), "variant", 1, h.variants);
  const std::string shard =
      "shard " + std::to_string(h.shard.index) + " of " + std::to_string(h.shard.count);
  if (!h.shard.contains(row.variant)) {
    throw ShardRefusal("variant " + std::to_string(row.variant) + " belongs to shard " +
                       std::to_string((row.variant - 1) % h.shard.count + 1) + ", not to " + shard);
  }
  if (expected > h.variants) throw ShardRefusal("more rows than " + shard + " holds");
  if (row.variant != expected) {
    throw ShardRefusal("variant " + std::to_string(row.variant) + " where " + shard +
                       " holds variant " + std::to_string(expected));
  }
  const std::vector<double> values = grid.values(row.variant);
  for (std::size_t i = 0; i < h.ranges.size(); ++i) {
    const double v = r.at("values").at(h.ranges[i].name).get<double>();
    if (v != variedReal(values[i])) {
      throw ShardRefusal("variant " + std::to_string(row.variant) + " gives " + h.ranges[i].name +
                         " " + shortestText(v) + ", not the grid's " + shortestAsFloat(values[i]));
    }
    row.values.push_back(values[i]);
  }
  const std::string status = r.at("status").get<std::string>();
  row.ok = status == "ok" || status == kDoesNotHold;
  row.holds = status != kDoesNotHold;
  if (row.ok) {
    const json& cs = r.at("criteria");
    if (!cs.is_array() || cs.size() != kCriteria)
      throw std::runtime_error("a row without five criteria");
    for (std::size_t k = 0; k < kCriteria; ++k) {
      const json& c = cs[k];
      row.criteria[k] =
          SweepCriterion{singleOf(c.at("dold"), "dold"), singleOf(c.at("dnew"), "dnew"),
                         singleOf(c.at("dist"), "dist"), singleOf(c.at("tonnes"), "tonnes")};
    }
    row.selected = static_cast<int>(
        integerOf(r.at("selected").at("criterion"), "selected.criterion", 1, kCriteria));
    row.heatb = singleOf(r.at("heatb"), "heatb");
  } else {
    row.error = status;
  }
  row.warnings = r.at("warnings").get<std::vector<std::string>>();
  // A row without the kinds holds warnings only.
  if (r.contains("warning_kinds")) {
    const auto kinds = r.at("warning_kinds").get<std::vector<std::string>>();
    if (kinds.size() != row.warnings.size())
      throw std::runtime_error("a row whose warning_kinds do not match its warnings");
    for (const std::string& k : kinds) {
      if (k != "warning" && k != "note")
        throw std::runtime_error("a warning kind '" + k + "', not warning or note");
      row.kinds.push_back(k == "note" ? MessageKind::Note : MessageKind::Warning);
    }
  }
  row.reasons = r.at("reasons").get<std::vector<std::string>>();
  if (h.extendDomain && !r.at("domain_lead_m").is_null()) {
    row.extended = true;
    row.domainLead = finiteOf(r.at("domain_lead_m"), "domain_lead_m");
    row.domainLength = finiteOf(r.at("domain_length_m"), "domain_length_m");
  }
  return row;
}

// Reads the document from `input` (a text or a stream) a row at a time: the
// header's keys are kept as they come, each row is read and checked as it
// ends and then dropped from the document, so that only the rows read are
// held. `stream`, when reading a file, is marked at each row's end.
template <typename Input>
void readSweep(Input&& input, InputStream* stream, SweepHeader* h, std::vector<SweepRow>* rows) {
  rows->clear();
  json head = json::object();
  std::string key;
  bool inRows = false, afterRows = false;
  Grid grid;
  Fingerprint rowsPrint;
  const json::parser_callback_t onEvent = [&](int depth, json::parse_event_t event, json& parsed) {
    using Event = json::parse_event_t;
    if (depth == 1 && event == Event::key) {
      key = parsed.get<std::string>();
      if (afterRows && key != "rows_fingerprint")
        throw std::runtime_error("'" + key + "' after the rows; korva writes the header first");
      if (key == "rows") {
        if (afterRows || inRows) throw std::runtime_error("two lists of rows");
        readHeader(head, h);
        grid.ranges = h->ranges;
        inRows = true;
        if (stream) stream->mark();
      }
      return true;
    }
    if (inRows && depth == 2 && event == Event::object_end) {
      const std::int64_t expected =
          h->shard.index + static_cast<std::int64_t>(rows->size()) * h->shard.count;
      rows->push_back(readRow(parsed, *h, grid, expected));
      rowsPrint.add(sweepCsvLine(*h, rows->back()));
      if (stream) stream->mark();
      return false;  // the row is kept as a SweepRow, not in the document
    }
    if (depth == 1 &&
        (event == Event::value || event == Event::object_end || event == Event::array_end)) {
      if (key == "rows") {
        inRows = false;
        afterRows = true;
      } else if (!afterRows) {
        head[key] = parsed;
      }
    }
    return true;
  };
  const json doc = json::parse(std::forward<Input>(input), onEvent);
  if (!afterRows) throw std::runtime_error("rows: missing");
  if (!doc.at("rows").empty()) throw std::runtime_error("rows: an entry that is not an object");
  const std::int64_t held =
      h->shard.index > h->variants ? 0 : (h->variants - h->shard.index) / h->shard.count + 1;
  if (static_cast<std::int64_t>(rows->size()) != held) {
    throw ShardRefusal("holds " + std::to_string(rows->size()) + " rows; shard " +
                       std::to_string(h->shard.index) + " of " + std::to_string(h->shard.count) +
                       " of its " + std::to_string(h->variants) + " variants holds " +
                       std::to_string(held));
  }
  if (doc.at("rows_fingerprint").get<std::string>() != rowsPrint.text()) {
    throw ShardRefusal("its rows are not those korva wrote (their fingerprint is " +
                       rowsPrint.text() + ", the file says " +
                       doc.at("rows_fingerprint").get<std::string>() + "): it was edited");
  }
}

template <typename Input>
bool readSweepAs(Input&& input, InputStream* stream, const std::string& fileName, SweepHeader* h,
                 std::vector<SweepRow>* rows, std::string* error) {
  try {
    readSweep(std::forward<Input>(input), stream, h, rows);
  } catch (const ShardRefusal& e) {
    *error = fileName + ": " + e.what();
    return false;
  } catch (const std::exception& e) {
    // A stream cut short by its bound or a failed read says why, not the
    // parser's "unexpected end of input".
    *error = stream && !stream->problem().empty()
                 ? stream->problem()
                 : fileName + ": not a sweep file of korva: " + e.what();
    return false;
  }
  return true;
}

}  // namespace

bool readSweepJson(std::string_view text, const std::string& fileName, SweepHeader* h,
                   std::vector<SweepRow>* rows, std::string* error) {
  return readSweepAs(text, nullptr, fileName, h, rows, error);
}

bool readSweepJsonFile(const std::filesystem::path& path, const std::string& fileName,
                       SweepHeader* h, std::vector<SweepRow>* rows, std::string* error) {
  InputStream in;
  if (!in.open(path, fileName, error)) return false;
  return readSweepAs(in.stream(), &in, fileName, h, rows, error);
}

bool readSweepHeaderLine(std::string_view text, SweepHeader* h, std::string* error) {
  try {
    readHeader(json::parse(text), h);
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  return true;
}

bool readSweepRowLine(std::string_view text, const SweepHeader& h, std::int64_t variant,
                      SweepRow* row, std::string* error) {
  try {
    *row = readRow(json::parse(text), h, Grid{h.ranges}, variant);
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  return true;
}

bool findShardFiles(const std::filesystem::path& folder, const std::string& jobId,
                    std::string_view kind, std::map<std::int64_t, std::filesystem::path>* files,
                    std::string* error) {
  namespace fs = std::filesystem;
  const std::regex shardName("(.*)-" + std::string(kind) + "-([0-9]+)-of-([0-9]+)\\.json");
  std::map<std::int64_t, fs::path>& found = *files;  // K -> file
  found.clear();
  std::int64_t count = 0;
  std::error_code ec;
  // The folder's names in order, so that which shard is met first, and so
  // what a refusal names, does not hang on the order the file system lists
  // them in.
  std::vector<fs::path> entries;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.empty() ? "." : folder, ec))
    entries.push_back(e.path());
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    std::smatch m;
    const std::string name = entry.filename().string();
    if (!std::regex_match(name, m, shardName) || m[1].str() != jobId) continue;
    // K and N read as --shard K/N reads them.
    std::string why;
    const std::optional<Shard> shard = parseShard(m[2].str() + "/" + m[3].str(), &why);
    if (!shard) {
      *error = entry.string() + ": not a shard file name (K of N with 1 <= K <= N <= " +
               std::to_string(kMaxVariants) + ")";
      return false;
    }
    const std::int64_t k = shard->index, n = shard->count;
    if (count != 0 && n != count) {
      *error = "shard files of " + jobId + " in " + folder.string() + " split the " +
               std::string(kind) + " in different ways (of " + std::to_string(count) + " and of " +
               std::to_string(n) + "); keep the files of one " + std::string(kind);
      return false;
    }
    count = n;
    // "2-of-4" and "02-of-4" both claim shard 2: neither is taken over the other.
    if (const auto other = found.find(k); other != found.end()) {
      std::string a = other->second.string(), b = entry.string();
      if (b < a) std::swap(a, b);
      *error = a + " and " + b + " both claim shard " + std::to_string(k) + " of " +
               std::to_string(n) + "; keep one";
      return false;
    }
    found[k] = entry;
  }
  if (ec) {
    *error = "cannot read the folder " + folder.string() + ": " + ec.message();
    return false;
  }
  if (found.empty()) {
    *error = "no shard files " + jobId + "-" + std::string(kind) + "-K-of-N.json in " +
             (folder.empty() ? std::string(".") : folder.string());
    return false;
  }
  if (static_cast<std::int64_t>(found.size()) != count) {
    // The first few missing, then how many more: the found are few, so this
    // looks at no more than found.size() + kListed numbers.
    constexpr std::int64_t kListed = 5;
    std::string missing;
    std::int64_t listed = 0;
    for (std::int64_t k = 1; k <= count && listed < kListed; ++k) {
      if (found.contains(k)) continue;
      missing += (missing.empty() ? "" : ", ") + std::to_string(k);
      ++listed;
    }
    const std::int64_t more = count - static_cast<std::int64_t>(found.size()) - listed;
    if (more > 0) missing += " and " + std::to_string(more) + " more";
    *error = "the " + std::string(kind) + " of " + jobId + " has " + std::to_string(count) +
             " shards; missing shard file(s) " + missing;
    return false;
  }
  return true;
}

bool mergeShards(const std::filesystem::path& folder, const std::string& jobId, SweepHeader* h,
                 std::vector<SweepRow>* rows, std::string* error) {
  namespace fs = std::filesystem;
  std::map<std::int64_t, fs::path> found;  // K -> file
  if (!findShardFiles(folder, jobId, "sweep", &found, error)) return false;
  const std::int64_t count = found.rbegin()->first;
  rows->clear();
  const fs::path& first = found.begin()->second;
  for (const auto& [k, path] : found) {
    // Read as a stream: a shard korva wrote is never too large to merge,
    // while a pipe, a folder or a link to a device is refused by name.
    SweepHeader sh;
    std::vector<SweepRow> part;
    if (!readSweepJsonFile(path, path.string(), &sh, &part, error)) return false;
    // The merged files are named after the job of the command, so a shard
    // that says it is of another job (or names a path) is refused.
    if (sh.jobId != jobId) {
      *error = path.string() + ": is a sweep of job '" + sh.jobId + "', not of " + jobId;
      return false;
    }
    if (sh.shard.index != k || sh.shard.count != count) {
      *error = path.string() + ": holds shard " + std::to_string(sh.shard.index) + " of " +
               std::to_string(sh.shard.count) + ", not the one its name says";
      return false;
    }
    auto sameRanges = [](const std::vector<VaryRange>& a, const std::vector<VaryRange>& b) {
      return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.name == y.name && x.from == y.from && x.to == y.to && x.count == y.count;
      });
    };
    if (k == 1) {
      *h = sh;
    } else if (sh.deckFingerprint != h->deckFingerprint) {
      *error = path.string() + " and " + first.string() +
               " were run from different decks (deck fingerprints " + sh.deckFingerprint + " and " +
               h->deckFingerprint + "); merge the shards of one deck";
      return false;
    } else if (sh.korvaVersion != h->korvaVersion || sh.modelVersion != h->modelVersion ||
               sh.resolution != h->resolution) {
      *error = path.string() + " was written by korva " + sh.korvaVersion + " (model " +
               sh.modelVersion + ", " + sh.resolution + "), " + first.string() + " by korva " +
               h->korvaVersion + " (model " + h->modelVersion + ", " + h->resolution +
               "); run every shard with one korva";
      return false;
    } else if (sh.gridResolution != h->gridResolution) {
      *error = path.string() + " was run at resolution " + std::to_string(sh.gridResolution) +
               ", " + first.string() + " at resolution " + std::to_string(h->gridResolution) +
               "; run every shard at one level (--resolution N)";
      return false;
    } else if (!sameRanges(sh.ranges, h->ranges) || sh.variants != h->variants ||
               sh.extendDomain != h->extendDomain) {
      *error = path.string() + ": is of another sweep than " + first.string();
      return false;
    }
    // The merged sweep was run by the day its last shard was.
    h->runDate = std::max(h->runDate, sh.runDate);
    for (SweepRow& r : part) rows->push_back(std::move(r));
  }
  std::sort(rows->begin(), rows->end(),
            [](const SweepRow& a, const SweepRow& b) { return a.variant < b.variant; });
  for (std::size_t i = 0; i < rows->size(); ++i) {
    if ((*rows)[i].variant != static_cast<std::int64_t>(i) + 1) {
      *error = "the shard files of " + jobId + " do not hold every variant once (variant " +
               std::to_string(i + 1) + ")";
      return false;
    }
  }
  if (static_cast<std::int64_t>(rows->size()) != h->variants) {
    *error = "the shard files of " + jobId + " hold " + std::to_string(rows->size()) +
             " variants of " + std::to_string(h->variants);
    return false;
  }
  h->shard = Shard{};
  return true;
}

}  // namespace korva
