#include "sweep/sweep_files.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <system_error>

#include "store/whole_file.h"
#include "textio/csv.h"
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

std::string sweepCsv(const SweepHeader& h, const std::vector<SweepRow>& rows) {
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
  std::string out = csvRow(fields);
  for (const SweepRow& row : rows) {
    fields = {std::to_string(row.variant)};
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
    out += csvRow(fields);
  }
  return out;
}

std::string sweepJson(const SweepHeader& h, const std::vector<SweepRow>& rows) {
  json j;
  j["format"] = kSweepFormat;
  j["job"] = h.jobId;
  j["vary"] = json::array();
  for (const VaryRange& r : h.ranges) {
    j["vary"].push_back({{"name", r.name}, {"from", r.from}, {"to", r.to}, {"count", r.count}});
  }
  j["variants"] = h.variants;
  j["shard"] = {{"index", h.shard.index}, {"count", h.shard.count}};
  j["criteria"] = kCriterionLabels;
  if (h.extendDomain) j["extend_domain"] = true;
  json& out = j["rows"] = json::array();
  for (const SweepRow& row : rows) {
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
    out.push_back(r);
  }
  return j.dump(1) + "\n";
}

bool readSweepJson(std::string_view text, const std::string& fileName, SweepHeader* h,
                   std::vector<SweepRow>* rows, std::string* error) {
  try {
    const json j = json::parse(text);
    // A file without the number is of format 1, written before the sweep
    // stated it, and says nothing of whether its answers hold.
    if (const int format = j.value("format", 1); format != kSweepFormat)
      throw std::runtime_error("written in format " + std::to_string(format) +
                               "; this korva reads format " + std::to_string(kSweepFormat));
    h->jobId = j.at("job").get<std::string>();
    h->ranges.clear();
    for (const json& r : j.at("vary")) {
      h->ranges.push_back({r.at("name").get<std::string>(), r.at("from").get<double>(),
                           r.at("to").get<double>(), r.at("count").get<int>()});
    }
    h->variants = j.at("variants").get<std::int64_t>();
    h->shard.index = j.at("shard").at("index").get<std::int64_t>();
    h->shard.count = j.at("shard").at("count").get<std::int64_t>();
    h->extendDomain = j.value("extend_domain", false);
    rows->clear();
    for (const json& r : j.at("rows")) {
      SweepRow row;
      row.variant = r.at("variant").get<std::int64_t>();
      for (const VaryRange& v : h->ranges) row.values.push_back(r.at("values").at(v.name).get<double>());
      const std::string status = r.at("status").get<std::string>();
      row.ok = status == "ok" || status == kDoesNotHold;
      row.holds = status != kDoesNotHold;
      if (row.ok) {
        auto cuts = [](const json& c) {
          return SweepCriterion{c.at("dold").get<float>(), c.at("dnew").get<float>(),
                                c.at("dist").get<float>(), c.at("tonnes").get<float>()};
        };
        const json& cs = r.at("criteria");
        if (cs.size() != kCriteria) throw std::runtime_error("a row without five criteria");
        for (int k = 0; k < kCriteria; ++k) row.criteria[static_cast<std::size_t>(k)] = cuts(cs[static_cast<std::size_t>(k)]);
        row.selected = r.at("selected").at("criterion").get<int>();
        if (row.selected < 1 || row.selected > kCriteria) throw std::runtime_error("a selected criterion outside 1 to 5");
        row.heatb = r.at("heatb").get<float>();
      } else {
        row.error = status;
      }
      row.warnings = r.at("warnings").get<std::vector<std::string>>();
      // A file written before the kinds were kept holds warnings only.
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
      if (h->extendDomain && !r.at("domain_lead_m").is_null()) {
        row.extended = true;
        row.domainLead = r.at("domain_lead_m").get<double>();
        row.domainLength = r.at("domain_length_m").get<double>();
      }
      rows->push_back(std::move(row));
    }
  } catch (const std::exception& e) {
    *error = fileName + ": not a sweep file of korva: " + e.what();
    return false;
  }
  return true;
}

bool mergeShards(const std::filesystem::path& folder, const std::string& jobId, SweepHeader* h,
                 std::vector<SweepRow>* rows, std::string* error) {
  namespace fs = std::filesystem;
  const std::regex shardName(R"((.*)-sweep-([0-9]+)-of-([0-9]+)\.json)");
  std::map<std::int64_t, fs::path> found;  // K -> file
  std::int64_t count = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
    std::smatch m;
    const std::string name = e.path().filename().string();
    if (!std::regex_match(name, m, shardName) || m[1].str() != jobId) continue;
    // K and N read as --shard K/N reads them.
    std::string why;
    const std::optional<Shard> shard = parseShard(m[2].str() + "/" + m[3].str(), &why);
    if (!shard) {
      *error = e.path().string() + ": not a shard file name (K of N with 1 <= K <= N)";
      return false;
    }
    const std::int64_t k = shard->index, n = shard->count;
    if (count != 0 && n != count) {
      *error = "shard files of " + jobId + " in " + folder.string() +
               " split the sweep in different ways (of " + std::to_string(count) + " and of " +
               std::to_string(n) + "); keep the files of one sweep";
      return false;
    }
    count = n;
    found[k] = e.path();
  }
  if (ec) {
    *error = "cannot read the folder " + folder.string() + ": " + ec.message();
    return false;
  }
  if (found.empty()) {
    *error = "no shard files " + jobId + "-sweep-K-of-N.json in " +
             (folder.empty() ? std::string(".") : folder.string());
    return false;
  }
  std::string missing;
  for (std::int64_t k = 1; k <= count; ++k) {
    if (!found.contains(k)) missing += (missing.empty() ? "" : ", ") + std::to_string(k);
  }
  if (!missing.empty()) {
    *error = "the sweep of " + jobId + " has " + std::to_string(count) +
             " shards; missing shard file(s) " + missing;
    return false;
  }
  rows->clear();
  for (const auto& [k, path] : found) {
    // Within the input bounds: a shard file that is a pipe, a folder, a link
    // to an endless device or larger than 16 MiB is refused by name.
    std::string text;
    SweepHeader sh;
    std::vector<SweepRow> part;
    if (!readWholeFile(path, path.string(), &text, error) ||
        !readSweepJson(text, path.string(), &sh, &part, error)) {
      return false;
    }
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
    } else if (!sameRanges(sh.ranges, h->ranges) || sh.variants != h->variants ||
               sh.jobId != h->jobId || sh.extendDomain != h->extendDomain) {
      *error = path.string() + ": is of another sweep than " + found.begin()->second.string();
      return false;
    }
    for (SweepRow& r : part) {
      if (!sh.shard.contains(r.variant) || r.variant < 1 || r.variant > sh.variants) {
        *error = path.string() + ": variant " + std::to_string(r.variant) +
                 " does not belong to this shard";
        return false;
      }
      rows->push_back(std::move(r));
    }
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
