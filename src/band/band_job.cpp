#include "band/band_job.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <span>

#include "band/band_statistics.h"
#include "band/input_distribution.h"
#include "store/input_files.h"
#include "store/result_set.h"
#include "store/whole_file.h"
#include "sweep/set_resolution.h"
#include "sweep/sweep_runner.h"
#include "sweep/variant_edit.h"
#include "textio/csv.h"
#include "textio/number_text.h"

namespace korva {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Whether a sample's answer enters the statistics: it ran to its end and
// its answer holds.
bool answerHolds(const SweepRow& r) { return r.ok && r.holds; }

// A single-precision result as the number it prints as.
double printed(float v) { return std::stod(shortestText(v)); }

// What the band gives for one criterion.
struct CriterionBand {
  Spread dold, dnew, total, tonnes;
  RiskCuts risk;
  std::optional<MarginRisk> margin;
  double tonnesPerMetre = 0;  // of the deck as written
};

CriterionBand bandOf(const std::vector<SweepRow>& rows, std::size_t k, const SweepCriterion& deck,
                     double alpha, std::optional<double> margin) {
  std::vector<double> dold, dnew, total, tonnes;
  std::vector<SampleCuts> cuts;
  for (const SweepRow& r : rows) {
    if (!answerHolds(r)) continue;
    const SweepCriterion& c = r.criteria[k];
    dold.push_back(c.dold);
    dnew.push_back(c.dnew);
    total.push_back(c.dist);
    tonnes.push_back(c.tonnes);
    cuts.push_back({c.dold, c.dnew});
  }
  CriterionBand b{spreadOf(dold),
                  spreadOf(dnew),
                  spreadOf(total),
                  spreadOf(tonnes),
                  riskCuts(cuts, alpha),
                  std::nullopt,
                  0};
  b.tonnesPerMetre = deck.dist > 0 ? static_cast<double>(deck.tonnes) / deck.dist : 0;
  if (margin) b.margin = marginRisk(cuts, {deck.dold, deck.dnew}, *margin);
  return b;
}

Json spreadJson(const Spread& s) {
  return {{"mean", s.mean},         {"sd", s.sd},   {"p5", s.p5},
          {"p50", s.p50},           {"p95", s.p95}, {"p5_error", s.p5Error},
          {"p95_error", s.p95Error}};
}

Json criterionJson(const CriterionBand& b, std::string_view label) {
  Json j = {{"criterion", label},
            {"dold", spreadJson(b.dold)},
            {"dnew", spreadJson(b.dnew)},
            {"total", spreadJson(b.total)},
            {"tonnes", spreadJson(b.tonnes)},
            {"risk",
             {{"alpha", b.risk.alpha},
              {"dold", b.risk.dold},
              {"dold_error", b.risk.doldError},
              {"dnew", b.risk.dnew},
              {"dnew_error", b.risk.dnewError},
              {"total", b.risk.total},
              {"tonnes", b.risk.total * b.tonnesPerMetre}}}};
  if (b.margin) {
    const MarginRisk& m = *b.margin;
    j["margin"] = {{"m", m.margin},
                   {"dold", m.dold},
                   {"dnew", m.dnew},
                   {"total", m.total},
                   {"tonnes", m.total * b.tonnesPerMetre},
                   {"risk_old", m.riskOld},
                   {"risk_new", m.riskNew}};
  }
  return j;
}

std::string distributionText(const InputDistribution& in) {
  return in.text.substr(in.text.find('=') + 1);
}

// How much each input drives the selected criterion's cuts: the rank
// correlation of its values with the old and the new cut over the samples
// that hold.
struct Driver {
  double dold = 0, doldError = 0, dnew = 0, dnewError = 0;
};

std::vector<Driver> driversOf(const std::vector<SweepRow>& rows, std::size_t inputs, int selected) {
  std::vector<std::vector<double>> values(inputs);
  std::vector<double> dold, dnew;
  for (const SweepRow& r : rows) {
    if (!answerHolds(r)) continue;
    for (std::size_t d = 0; d < inputs; ++d) values[d].push_back(r.values[d]);
    const SweepCriterion& c = r.criteria[static_cast<std::size_t>(selected - 1)];
    dold.push_back(c.dold);
    dnew.push_back(c.dnew);
  }
  std::vector<Driver> drivers;
  for (const std::vector<double>& v : values) {
    Driver d;
    d.dold = rankCorrelation(v, dold);
    d.doldError = rankCorrelationError(d.dold, v.size());
    d.dnew = rankCorrelation(v, dnew);
    d.dnewError = rankCorrelationError(d.dnew, v.size());
    drivers.push_back(d);
  }
  return drivers;
}

std::string bandJson(const BandJob& job, const std::vector<InputDistribution>& inputs,
                     const SweepRow& deck, const std::vector<CriterionBand>& bands,
                     std::int64_t notHolding, const std::vector<Driver>& drivers) {
  const std::size_t sel = static_cast<std::size_t>(deck.selected - 1);
  const SweepCriterion& d = deck.criteria[sel];
  Json in = Json::array();
  for (const InputDistribution& i : inputs) {
    in.push_back({{"name", i.quantity->name},
                  {"distribution", distributionText(i)},
                  {"deck", i.centre},
                  {"low", Json()},
                  {"high", Json()}});
    // The accepted values the samples are truncated to; null where open-ended.
    const Accepted range = editableValues(*i.quantity);
    if (std::isfinite(range.lo)) in.back()["low"] = range.lo;
    if (std::isfinite(range.hi)) in.back()["high"] = range.hi;
  }
  Json selected = criterionJson(bands[sel], kCriterionLabels[sel]);
  Json doc = {{"format", 1},
              {"job", job.jobId},
              {"samples", job.samples},
              {"seed", job.seed},
              {"design", "latin hypercube"},
              {"not_holding", notHolding},
              {"inputs", in},
              {"deterministic",
               {{"dold", printed(d.dold)},
                {"dnew", printed(d.dnew)},
                {"total", printed(d.dist)},
                {"tonnes", printed(d.tonnes)},
                {"holds", deck.holds}}},
              {"selected", selected},
              {"risk", selected["risk"]}};
  if (bands[sel].margin) doc["margin"] = selected["margin"];
  Json driving = Json::array();
  for (std::size_t d = 0; d < drivers.size(); ++d) {
    driving.push_back({{"name", inputs[d].quantity->name},
                       {"dold", drivers[d].dold},
                       {"dold_error", drivers[d].doldError},
                       {"dnew", drivers[d].dnew},
                       {"dnew_error", drivers[d].dnewError}});
  }
  doc["drivers"] = driving;
  Json all = Json::array();
  for (std::size_t k = 0; k < bands.size(); ++k)
    all.push_back(criterionJson(bands[k], kCriterionLabels[k]));
  doc["criteria"] = all;
  return doc.dump(2) + "\n";
}

std::string bandCsvHead(const std::vector<InputDistribution>& inputs) {
  std::vector<std::string> f{"sample"};
  for (const InputDistribution& i : inputs) f.push_back(csvField(i.quantity->name));
  for (const char* k : {"status", "dold", "dnew", "total", "tonnes"}) f.push_back(k);
  return csvRow(f);
}

std::string bandCsvLine(const SweepRow& r, int selected) {
  std::vector<std::string> f{std::to_string(r.variant)};
  for (double v : r.values) f.push_back(shortestAsFloat(v));
  f.push_back(csvField(rowStatus(r)));
  const SweepCriterion& c = r.criteria[static_cast<std::size_t>(selected - 1)];
  for (float v : {c.dold, c.dnew, c.dist, c.tonnes}) f.push_back(r.ok ? shortestText(v) : "");
  return csvRow(f);
}

std::string m3(double v) { return fixedText(v, 3); }

std::string bandText(const BandJob& job, const std::vector<InputDistribution>& inputs,
                     const SweepRow& deck, const CriterionBand& b, std::int64_t notHolding,
                     std::int64_t stopped, const std::vector<Driver>& drivers) {
  const std::size_t sel = static_cast<std::size_t>(deck.selected - 1);
  const SweepCriterion& d = deck.criteria[sel];
  std::string t = "Band of job '" + job.jobId + "': " + std::to_string(job.samples) +
                  " samples (Latin hypercube, seed " + std::to_string(job.seed) + ")\n";
  for (const InputDistribution& i : inputs) {
    const Accepted range = editableValues(*i.quantity);
    t += "  " + std::string(i.quantity->name) + " " + distributionText(i) + ", deck " +
         significantText(i.centre);
    if (std::isfinite(range.lo)) {
      t += std::string(range.loOpen ? ", above " : ", from ") + significantText(range.lo);
    }
    if (std::isfinite(range.hi)) t += " to " + significantText(range.hi);
    t += "\n";
  }
  t += "Samples whose answer does not hold: " + std::to_string(notHolding);
  if (stopped > 0) t += " (" + std::to_string(stopped) + " stopped)";
  t += ", left out of the statistics\n";
  t += "Criterion " + std::string(kCriterionLabels[sel]) + " (selected):\n";
  t += "                   mean         sd        5 %       50 %       95 %\n";
  auto line = [&t](const char* what, const Spread& s) {
    std::string row = what;
    row.resize(12, ' ');
    for (double v : {s.mean, s.sd, s.p5, s.p50, s.p95}) {
      std::string n = m3(v);
      row += std::string(n.size() < 11 ? 11 - n.size() : 1, ' ') + n;
    }
    t += "  " + row + "\n";
  };
  line("old cut", b.dold);
  line("new cut", b.dnew);
  line("intermixed", b.total);
  line("tonnes", b.tonnes);
  t += "Deck as written: old cut " + m3(d.dold) + ", new cut " + m3(d.dnew) + ", intermixed " +
       m3(d.dist) + " m, " + m3(d.tonnes) + " t" + (deck.holds ? "" : " (does not hold)") + "\n";
  const RiskCuts& r = b.risk;
  t += "Cut at risk " + significantText(r.alpha) + ": old cut " + m3(r.dold) + " +/- " +
       m3(r.doldError) + ", new cut " + m3(r.dnew) + " +/- " + m3(r.dnewError) + ", intermixed " +
       m3(r.total) + " m, " + m3(r.total * b.tonnesPerMetre) + " t\n";
  if (b.margin) {
    const MarginRisk& m = *b.margin;
    t += "Margin " + significantText(m.margin) + " m: old cut " + m3(m.dold) + ", new cut " +
         m3(m.dnew) + ", intermixed " + m3(m.total) + " m, " + m3(m.total * b.tonnesPerMetre) +
         " t, risk " + significantText(m.riskOld) + " old, " + significantText(m.riskNew) +
         " new\n";
  }
  t += "Drivers (rank correlation with the old cut, the new cut):\n";
  for (std::size_t d = 0; d < drivers.size(); ++d) {
    std::string name(inputs[d].quantity->name);
    name.resize(std::max<std::size_t>(name.size() + 1, 18), ' ');
    t += "  " + name + fixedText(drivers[d].dold, 3) + " +/- " +
         fixedText(drivers[d].doldError, 3) + ", " + fixedText(drivers[d].dnew, 3) + " +/- " +
         fixedText(drivers[d].dnewError, 3) + "\n";
  }
  return t;
}

}  // namespace

Status runBandJob(const BandJob& job, std::ostream& out) {
  if (job.samples < 1 || job.samples > kMaxBandSamples) {
    return Error::plain("--samples: give 1 to " + std::to_string(kMaxBandSamples));
  }
  if (!(job.risk > 0 && job.risk < 0.5)) {
    return Error::plain("--risk " + shortestText(job.risk) + ": give a risk above 0 and below 0.5");
  }
  if (job.margin && !(*job.margin >= 0)) {
    return Error::plain("--margin " + shortestText(*job.margin) + ": give 0 m or more");
  }
  Result<std::vector<InputDistribution>> parsed = parseDistributions(job.vary);
  if (!parsed.ok()) return parsed.error();
  std::vector<InputDistribution> inputs = std::move(*parsed);

  const std::string deckName = job.jobId + ".inp";
  const fs::path deckPath = inFolder(job.folder, deckName);
  const std::vector<fs::path> outputs = {inFolder(job.folder, job.jobId + "-band.csv"),
                                         inFolder(job.folder, job.jobId + "-band.json")};
  JobLock lock;
  std::vector<std::string> notes;
  std::string deckText, error;
  const bool held = lockJobForResults(deckPath, deckName, outputs, false, &lock, &notes, &error);
  if (job.notes) {
    for (const std::string& note : notes) *job.notes << "korva band: " << note << '\n';
  }
  if (!held) return Error::plain(error);
  if (!(lock.held() ? readLockedText(lock, &deckText, &error)
                    : readWholeFile(deckPath, deckName, &deckText, &error))) {
    return Error::plain(error);
  }
  std::string existing;
  for (const fs::path& p : outputs) {
    if (std::string problem = replaceProblem(p, p.string()); !problem.empty()) {
      return Error::plain(problem);
    }
    std::error_code ec;
    if (fs::exists(p, ec)) existing += (existing.empty() ? "" : ", ") + p.string();
  }
  if (!existing.empty() && !job.force) {
    return Error::plain("these files exist already: " + existing + " (--force replaces them)");
  }

  Grid grid;
  for (const InputDistribution& i : inputs) grid.ranges.push_back({std::string(i.quantity->name)});
  std::unique_ptr<CaseStore> asRead;
  SweepCase c = gatherCase(job.jobId, job.folder, std::move(deckText), grid, &asRead);
  c.input.resolution = std::max(job.resolution, 1);
  // The deck as written, run to its end: its answer stands beside the
  // band's, and its store holds every value as the run used it (the
  // contents in tonnes among them), on which the inputs are centred.
  CaseInput asWritten = c.input;
  asWritten.keepStore = true;
  const CaseOutcome deckRun = runCaseInMemory(asWritten);
  SweepRow deck = rowOfRun(0, {}, deckRun);
  if (!deck.ok || !asRead) {
    return Error::plain(deckName + ": the deck as written stops: " + rowStatus(deck));
  }
  const CaseStore& used = *deckRun.store;
  if (const std::string why = checkBearing(grid, used); !why.empty()) return Error::plain(why);
  for (InputDistribution& i : inputs) {
    if (const Status settled = settleInput(i, used); !settled.ok()) return settled;
  }
  c.samples = drawSamples(inputs, static_cast<std::size_t>(job.samples), job.seed);
  // One converged level for every sample, the deck as written run again at
  // it for the answer beside the band's.
  if (job.resolution == 0) {
    const SetResolution level = findSetResolution(c, sampleProbes(c.samples), job.workers);
    if (job.notes) *job.notes << "korva band: " << setResolutionText(level, "sample") << '\n';
    c.input.resolution = level.found.resolution;
    if (c.input.resolution > 1) deck = rowOfRun(0, {}, runCaseInMemory(c.input));
    if (!deck.ok) {
      return Error::plain(deckName + ": the deck as written stops at resolution " +
                          std::to_string(c.input.resolution) + ": " + rowStatus(deck));
    }
  }

  ResultSet set;
  for (const fs::path& p : outputs) {
    if (!set.add(p, p.string(), &error)) return Error::plain(error);
  }
  std::vector<std::int64_t> variants(static_cast<std::size_t>(job.samples));
  for (std::size_t i = 0; i < variants.size(); ++i) variants[i] = static_cast<std::int64_t>(i) + 1;
  std::vector<SweepRow> rows;
  rows.reserve(variants.size());
  std::string csv = bandCsvHead(inputs);
  std::int64_t notHolding = 0, stopped = 0;
  const Status ran = runVariantsInOrder(c, variants, job.workers, [&](SweepRow row) {
    csv += bandCsvLine(row, deck.selected);
    notHolding += answerHolds(row) ? 0 : 1;
    stopped += row.ok ? 0 : 1;
    // What the statistics need of a row; its messages are in the CSV.
    row.warnings.clear();
    row.kinds.clear();
    rows.push_back(std::move(row));
    return Status::fine();
  });
  if (!ran.ok()) return ran;
  if (notHolding == job.samples) {
    return Error::plain("no sample's answer holds (sample 1: " + rowStatus(rows.front()) +
                        "); narrow the inputs");
  }
  std::vector<CriterionBand> bands;
  for (std::size_t k = 0; k < kCriteria; ++k) {
    bands.push_back(bandOf(rows, k, deck.criteria[k], job.risk, job.margin));
  }
  const std::vector<Driver> drivers = driversOf(rows, inputs.size(), deck.selected);
  const std::string json = bandJson(job, inputs, deck, bands, notHolding, drivers);
  if (!set.write(0, csv, &error) || !set.write(1, json, &error) || !set.commit(&error)) {
    return Error::plain(error);
  }
  if (job.json) {
    out << json;
  } else {
    out << bandText(job, inputs, deck, bands[static_cast<std::size_t>(deck.selected - 1)],
                    notHolding, stopped, drivers);
    out << "Written: " << outputs[0].string() << ", " << outputs[1].string() << '\n';
  }
  return Status::fine();
}

}  // namespace korva
