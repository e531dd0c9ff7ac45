/*
 * Runs a deck under many sampled inputs and reports how far its cuts scatter. runBandJob checks
 * the options, runs the deck as written to centre the inputs, draws the samples, and then either
 * runs them or joins the shard files of earlier runs. Both ways give rows in sample order and a
 * count of profile values, which the helpers turn into statistics, JSON, CSV, a page and console
 * text. Sample v, counted from 1, has its values at index v - 1 throughout. The grid level must be
 * settled before the profile positions and the shard identity are taken, since both depend on it.
 */
#include "band/band_job.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <span>

#include "band/band_page.h"
#include "band/band_statistics.h"
#include "band/input_distribution.h"
#include "band/joint_inputs.h"
#include "band/profile_band.h"
#include "plan/plan_job.h"
#include "store/input_files.h"
#include "store/result_set.h"
#include "store/whole_file.h"
#include "sweep/set_resolution.h"
#include "sweep/sweep_files.h"
#include "sweep/sweep_runner.h"
#include "sweep/variant_edit.h"
#include "textio/csv.h"
#include "textio/number_text.h"
#include "version/version.h"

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
  // The spreads are taken over the samples that hold; total is the intermixed length,
  // SweepCriterion's dist.
  Spread dold, dnew, total, tonnes;
  RiskCuts risk;
  // Set only when the job asks for a margin; the writers leave the margin out when it is empty.
  std::optional<MarginRisk> margin;
  double tonnesPerMetre = 0;  // of the deck as written
};

// Criterion k, counted from 0, over the samples that hold. The deck's own answer for the same
// criterion gives the tonnes per metre and the cuts the margin is added to, so it must come from
// the run at the samples' grid level.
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
    // The two cuts of a sample stay together as a pair, unlike in the separate lists above.
    cuts.push_back({c.dold, c.dnew});
  }
  // The values follow the order of the fields in CriterionBand; the last two are placeholders
  // filled in below.
  CriterionBand b{spreadOf(dold),
                  spreadOf(dnew),
                  spreadOf(total),
                  spreadOf(tonnes),
                  riskCuts(cuts, alpha),
                  std::nullopt,
                  0};
  // Turns a length into tonnes where no sample gives them: a deck with 40 t over 10 m has 4 t/m,
  // so a risk total of 12 m is shown as 48 t. A deck without intermixed length gives 0 instead of
  // a division by zero.
  b.tonnesPerMetre = deck.dist > 0 ? static_cast<double>(deck.tonnes) / deck.dist : 0;
  if (margin) b.margin = marginRisk(cuts, {deck.dold, deck.dnew}, *margin);
  return b;
}

Json spreadJson(const Spread& s) {
  // A braced list of pairs that each start with a string becomes a JSON object, not an array.
  return {{"mean", s.mean},         {"sd", s.sd},   {"p5", s.p5},
          {"p50", s.p50},           {"p95", s.p95}, {"p5_error", s.p5Error},
          {"p95_error", s.p95Error}};
}

Json criterionJson(const CriterionBand& b, std::string_view label) {
  // The tonnes at risk are the risk length times the deck's tonnes per metre, while the tonnes
  // spread above them comes from the samples' own tonnes.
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
  // The key is absent, not null, when no margin was asked for.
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
  // Takes what follows the first equals sign. Without one, find returns npos and npos + 1 wraps to
  // 0, so the whole text is kept.
  return in.text.substr(in.text.find('=') + 1);
}

// How much each input drives the selected criterion's cuts: the rank
// correlation of its values with the old and the new cut over the samples
// that hold.
struct Driver {
  // These are rank correlations and their errors, not lengths, although the names match those of
  // the cuts.
  double dold = 0, doldError = 0, dnew = 0, dnewError = 0;
};

// One driver per input column, in the order of the row values. Every row that holds needs at least
// `inputs` values, and `selected` counts from 1.
std::vector<Driver> driversOf(const std::vector<SweepRow>& rows, std::size_t inputs, int selected) {
  std::vector<std::vector<double>> values(inputs);
  std::vector<double> dold, dnew;
  for (const SweepRow& r : rows) {
    if (!answerHolds(r)) continue;
    // Values and cuts are appended in the same pass, so entry i of every list belongs to one
    // sample. Skipping a row for one list alone would correlate values with the cuts of other
    // samples.
    for (std::size_t d = 0; d < inputs; ++d) values[d].push_back(r.values[d]);
    const SweepCriterion& c = r.criteria[static_cast<std::size_t>(selected - 1)];
    dold.push_back(c.dold);
    dnew.push_back(c.dnew);
  }
  std::vector<Driver> drivers;
  for (const std::vector<double>& v : values) {
    Driver d;
    d.dold = rankCorrelation(v, dold);
    // The size is the number of samples that hold, not the number drawn.
    d.doldError = rankCorrelationError(d.dold, v.size());
    d.dnew = rankCorrelation(v, dnew);
    d.dnewError = rankCorrelationError(d.dnew, v.size());
    drivers.push_back(d);
  }
  return drivers;
}

// The selected criterion's deciding profiles along the product, per element
// in the deck's unit: the deck's own, and the 5, 50 and 95 % points and the
// ALPHA and 1 - ALPHA points at each position over the samples that hold.
Json profilesJson(const RunResult& deck, const ProfileBand& band, double alpha) {
  Json positions = Json::array();
  // Through printed() a float 0.1 is written as 0.1; widened directly to double it would come out
  // as 0.10000000149.
  for (double x : band.positions) positions.push_back(printed(static_cast<float>(x)));
  // The low and high points are those of the risk, so at a risk of 0.05 they repeat p5 and p95.
  const std::pair<const char*, double> points[] = {
      {"p5", 0.05}, {"p50", 0.5}, {"p95", 0.95}, {"low", alpha}, {"high", 1 - alpha}};
  Json elements = Json::array();
  // Elements and their profiles are paired by index; the shorter list ends the loop.
  for (std::size_t e = 0; e < deck.elements.size() && e < deck.elementProfiles.size(); ++e) {
    const ResultElement& el = deck.elements[e];
    // The composition cOld - (cOld - cNew) c falls with c where the new heat
    // holds less: its p point is then the 1 - p point of c.
    const bool falls = el.cNew < el.cOld;
    Json profiles = Json::array();
    const std::vector<DecidingProfile> own =
        decidingProfiles(deck.elementProfiles[e], deck.selected);
    // The band was sized from the deck's number of deciding profiles, and k must stay inside it
    // for point() below.
    for (std::size_t k = 0; k < own.size() && k < band.profiles; ++k) {
      Json p = {{"profile", own[k].name}, {"deck", Json::array()}};
      for (float v : *own[k].values) p["deck"].push_back(printed(v));
      for (const auto& [key, q] : points) {
        Json line = Json::array();
        for (std::size_t i = 0; i < band.positions.size(); ++i) {
          // With cOld 0.18 and cNew 0.06 the composition falls with c, so p5 asks for the 0.95
          // point. If that is c = 0.9, the line gets 0.18 - 0.12 x 0.9 = 0.072, the low end of the
          // composition. Without the swap p5 would lie above p95.
          const auto c = static_cast<float>(band.point(k, i, falls ? 1 - q : q));
          line.push_back(printed(el.cOld - (el.cOld - el.cNew) * c));
        }
        p[key] = line;
      }
      profiles.push_back(p);
    }
    elements.push_back({{"name", el.name},
                        {"old_min", printed(el.oldMin)},
                        {"old_max", printed(el.oldMax)},
                        {"new_min", printed(el.newMin)},
                        {"new_max", printed(el.newMax)},
                        {"profiles", profiles}});
  }
  // The selected criterion counts from 1 and the labels from 0.
  return {{"criterion", kCriterionLabels[static_cast<std::size_t>(deck.selected - 1)]},
          {"samples", band.samples},
          {"positions", positions},
          {"elements", elements}};
}

// The inputs drawn together, as the band's JSON gives them.
Json jointJson(const std::vector<JointInputs>& joint, const BandSamples& drawn) {
  // joint and drawn.rejectedBy run in parallel: entry k of both is the same report.
  Json all = Json::array();
  for (std::size_t k = 0; k < joint.size(); ++k) {
    const JointInputs& j = joint[k];
    Json sd = Json::array();
    // The diagonal of the covariance holds the variances, so its root is the standard deviation of
    // each value.
    for (std::size_t i = 0; i < j.names.size(); ++i) sd.push_back(std::sqrt(j.covariance(i, i)));
    // The option loses its first two characters here, while bandText prints it whole. The rank is
    // the number of columns of the factor, the independent directions, which need not equal the
    // number of names.
    all.push_back({{"option", std::string(jointOption(j.from)).substr(2)},
                   {"file", j.file},
                   {"names", j.names},
                   {"mean", j.mean},
                   {"sd", sd},
                   {"rank", j.factor.cols},
                   {"rejected", drawn.rejectedBy[k]}});
  }
  return all;
}

// Expects bands to have one entry per criterion in the order of kCriterionLabels, and drivers one
// entry per column. Everything is passed in already computed, so the figures agree with those of
// bandText.
std::string bandJson(const BandJob& job, const std::vector<InputDistribution>& inputs,
                     const std::vector<std::string>& columns, const std::vector<JointInputs>& joint,
                     const BandSamples& drawn, const SweepRow& deck,
                     const std::vector<CriterionBand>& bands, std::int64_t notHolding,
                     const std::vector<Driver>& drivers, const std::string& fingerprint,
                     const Json& profiles, int resolution, const std::string& runDate) {
  const std::size_t sel = static_cast<std::size_t>(deck.selected - 1);
  const SweepCriterion& d = deck.criteria[sel];
  Json in = Json::array();
  for (const InputDistribution& i : inputs) {
    // The range starts as null and is replaced only at a finite end, so both keys are present for
    // every input.
    in.push_back({{"name", i.quantity->name},
                  {"distribution", distributionText(i)},
                  {"deck", i.centre},
                  {"low", Json()},
                  {"high", Json()}});
    // The accepted values the samples are truncated to; null where open-ended.
    const Accepted range = i.accepted;
    if (std::isfinite(range.lo)) in.back()["low"] = range.lo;
    if (std::isfinite(range.hi)) in.back()["high"] = range.hi;
  }
  Json selected = criterionJson(bands[sel], kCriterionLabels[sel]);
  // The JSON type keeps keys in the order they are added, so this order is the order in the file.
  // The selected criterion's risk is repeated at the top level, as is its margin below.
  Json doc = {{"format", 1},
              {"job", job.jobId},
              {"samples", job.samples},
              {"seed", job.seed},
              {"design", "latin hypercube"},
              {"deck_fingerprint", fingerprint},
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
  // Left out at level 1, so a missing key means the base grids.
  if (resolution > 1) doc["grid_resolution"] = resolution;
  doc["run_date"] = runDate;  // the day of the deck's run beside the samples
  if (!joint.empty()) {
    doc["joint"] = jointJson(joint, drawn);
    doc["rejected"] = drawn.rejected.size();
  }
  Json driving = Json::array();
  for (std::size_t d = 0; d < drivers.size(); ++d) {
    // drivers[d] belongs to columns[d]: the inputs varied one by one come first, then the names
    // drawn together.
    driving.push_back({{"name", columns[d]},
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
  doc["profiles"] = profiles;
  return doc.dump(2) + "\n";
}

// The fields must stay in step with bandCsvLine: sample number, one field per column, status, then
// four results.
std::string bandCsvHead(const std::vector<std::string>& columns) {
  std::vector<std::string> f{"sample"};
  for (const std::string& name : columns) f.push_back(csvField(name));
  for (const char* k : {"status", "dold", "dnew", "total", "tonnes"}) f.push_back(k);
  return csvRow(f);
}

// Serves both run samples and rejected ones. A sample that ran but does not hold keeps its
// numbers, and its status field is what marks it; one that is not ok gets four empty fields, so
// each line has the same number of fields.
std::string bandCsvLine(const SweepRow& r, int selected) {
  std::vector<std::string> f{std::to_string(r.variant)};
  for (double v : r.values) f.push_back(shortestAsFloat(v));
  f.push_back(csvField(rowStatus(r)));
  // Taken for rows that are not ok as well, so the criteria must have an entry at this index even
  // when no run filled it.
  const SweepCriterion& c = r.criteria[static_cast<std::size_t>(selected - 1)];
  for (float v : {c.dold, c.dnew, c.dist, c.tonnes}) f.push_back(r.ok ? shortestText(v) : "");
  return csvRow(f);
}

// Lengths and tonnes in the console text have three decimals, so metres are shown to the
// millimetre.
std::string m3(double v) { return fixedText(v, 3); }

// b is the band of the selected criterion only; the other criteria appear in the JSON alone. The
// stopped samples are a part of notHolding, not an addition to it, and the rejected ones are in
// neither.
std::string bandText(const BandJob& job, const std::vector<InputDistribution>& inputs,
                     const std::vector<std::string>& columns, const std::vector<JointInputs>& joint,
                     const BandSamples& drawn, const SweepRow& deck, const CriterionBand& b,
                     std::int64_t notHolding, std::int64_t stopped,
                     const std::vector<Driver>& drivers, int resolution) {
  const std::size_t sel = static_cast<std::size_t>(deck.selected - 1);
  const SweepCriterion& d = deck.criteria[sel];
  std::string t = "Band of job '" + job.jobId + "': " + std::to_string(job.samples) +
                  " samples (Latin hypercube, seed " + std::to_string(job.seed) + ")\n";
  for (const InputDistribution& i : inputs) {
    const Accepted range = i.accepted;
    t += "  " + std::string(i.quantity->name) + " " + distributionText(i) + ", deck " +
         significantText(i.centre);
    if (std::isfinite(range.lo)) {
      t += std::string(range.loOpen ? ", above " : ", from ") + significantText(range.lo);
    }
    if (std::isfinite(range.hi)) t += " to " + significantText(range.hi);
    t += "\n";
  }
  for (std::size_t k = 0; k < joint.size(); ++k) {
    const JointInputs& j = joint[k];
    t += "  " + std::string(jointOption(j.from)) + " " + j.file + ": " +
         std::to_string(j.names.size()) + " values drawn together (normal, " +
         std::to_string(j.factor.cols) + " independent directions of the covariance), " +
         std::to_string(drawn.rejectedBy[k]) + " samples rejected with a value outside what the " +
         "deck takes\n";
    for (std::size_t i = 0; i < j.names.size(); ++i) {
      std::string name = j.names[i];
      // Pads to 18 characters but leaves at least one space: a name of 5 becomes 18 wide, a name
      // of 20 becomes 21.
      name.resize(std::max<std::size_t>(name.size() + 1, 18), ' ');
      t += "    " + name + significantText(j.mean[i]) + " +/- " +
           significantText(std::sqrt(j.covariance(i, i))) + "\n";
    }
  }
  if (!drawn.rejected.empty()) {
    // Rejected samples are stored counted from 0 and shown counted from 1, as in the CSV.
    t += "Samples rejected, not run: " + std::to_string(drawn.rejected.size()) +
         " (first: sample " + std::to_string(drawn.rejected.front().first + 1) + ", " +
         drawn.rejected.front().second + ")\n";
  }
  t += "Samples whose answer does not hold: " + std::to_string(notHolding);
  if (stopped > 0) t += " (" + std::to_string(stopped) + " stopped)";
  t += ", left out of the statistics\n";
  if (resolution > 1) t += "Every sample ran " + levelText(resolution) + ".\n";
  t += "Criterion " + std::string(kCriterionLabels[sel]) + " (selected):\n";
  t += "                   mean         sd        5 %       50 %       95 %\n";
  // Prints one row of the table. The label is cut or padded to 12 characters, and each number is
  // set flush right in 11: "12.345" gets five spaces before it. A number of 11 characters or more
  // still gets one space, which pushes the rest of the row to the right.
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
  // Both the risk and the margin tonnes use the deck's tonnes per metre, as in criterionJson.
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
    std::string name = columns[d];
    name.resize(std::max<std::size_t>(name.size() + 1, 18), ' ');
    t += "  " + name + fixedText(drivers[d].dold, 3) + " +/- " +
         fixedText(drivers[d].doldError, 3) + ", " + fixedText(drivers[d].dnew, 3) + " +/- " +
         fixedText(drivers[d].dnewError, 3) + "\n";
  }
  return t;
}

// The file of shard K of N: "slb1-band-2-of-3.json".
std::string shardFileName(const std::string& jobId, const Shard& shard) {
  // A merge looks these files up again through findShardFiles with the kind "band", so the pattern
  // here and the one searched there must agree.
  return jobId + "-band-" + std::to_string(shard.index) + "-of-" + std::to_string(shard.count) +
         ".json";
}

// What makes a band's samples and their answers: the job, the program and
// the model, the deck and its files, the design, the samples, the seed, the
// inputs as typed, the reports drawn together and the level of the grids. The
// shards of one band agree in every key.
Json bandMadeBy(const BandJob& job, const std::string& fingerprint,
                const std::vector<JointInputs>& joint, int resolution) {
  // readBandShard compares each key set here with the shard file, so adding a key makes it a
  // condition for joining. The risk and the margin are not among them: they shape only the
  // statistics, so shards can be merged under another risk or margin. The inputs are compared as
  // typed, so the same distribution written differently is refused.
  Json made = {{"job", job.jobId},
               {"korva", programVersion()},
               {"model", kModelVersion},
               {"deck_fingerprint", fingerprint},
               {"design", "latin hypercube"},
               {"samples", job.samples},
               {"seed", job.seed},
               {"vary", job.vary}};
  // The level of the grids the samples ran at, above the base model's.
  if (resolution > 1) made["grid_resolution"] = resolution;
  // The inputs drawn together: each report's values and covariance, as read.
  if (!joint.empty()) {
    Json all = Json::array();
    // Mean and covariance are stored as numbers instead of the file's name, so a report that was
    // moved still matches and one with changed values does not.
    for (const JointInputs& j : joint) {
      all.push_back({{"option", std::string(jointOption(j.from)).substr(2)},
                     {"names", j.names},
                     {"mean", j.mean},
                     {"covariance", j.covariance.at}});
    }
    made["joint"] = all;
  }
  return made;
}

// A shard's file: what made it, its place, each of its samples' status and
// cuts of every criterion, and the counts of its profiles (those not zero,
// as [profile x positions + position, bin, count]).
std::string bandShardJson(const Json& made, const Shard& shard, const std::vector<SweepRow>& rows,
                          const ProfileBand& band) {
  // The sampled values themselves are not stored, as the merge draws them again from the same seed
  // and inputs.
  Json doc = {{"format", 1}};
  for (const auto& [key, value] : made.items()) doc[key] = value;
  doc["shard"] = {{"index", shard.index}, {"count", shard.count}};
  Json out = Json::array();
  for (const SweepRow& r : rows) {
    Json row = {{"sample", r.variant}, {"ok", r.ok}, {"holds", r.holds}};
    if (!r.ok) row["error"] = r.error;
    if (r.ok) {
      Json criteria = Json::array();
      for (const SweepCriterion& c : r.criteria) {
        // Order matters, as the reader takes the four numbers by position: old cut, new cut,
        // length, tonnes.
        criteria.push_back({printed(c.dold), printed(c.dnew), printed(c.dist), printed(c.tonnes)});
      }
      row["criteria"] = criteria;
    }
    out.push_back(row);
  }
  doc["rows"] = out;
  Json counts = Json::array();
  for (std::size_t j = 0; j < band.counts.size(); ++j) {
    // counts is one flat list with kProfileBins entries per profile and position. With B bins,
    // entry 3 x B + 7 is written as [3, 7, count], and the reader computes 3 x B + 7 again.
    if (band.counts[j] != 0) counts.push_back({j / kProfileBins, j % kProfileBins, band.counts[j]});
  }
  doc["profiles"] = {{"samples", band.samples},
                     {"positions", band.positions.size()},
                     {"profiles", band.profiles},
                     {"bins", kProfileBins},
                     {"counts", counts}};
  return doc.dump() + "\n";
}

// One shard file read into its rows (their values the band's own samples)
// and added to the profile counts; refused when it is of another band or
// not as korva writes it.
Status readBandShard(const fs::path& path, const Json& made, const Shard& shard, const SweepCase& c,
                     const std::vector<bool>& rejected, std::vector<SweepRow>* rows,
                     ProfileBand* band) {
  // Rows are appended to `rows` as they are read, so after a refusal it may hold a part of the
  // file; the profile counts reach `band` only at the end.
  const std::int64_t samples = made["samples"].get<std::int64_t>();
  // The shard's next sample from `v` on: rejected samples are not run.
  auto runFrom = [&](std::int64_t v) {
    while (v <= samples && rejected[static_cast<std::size_t>(v - 1)]) v += shard.count;
    // The result may lie past the last sample, which means that the shard has no further one.
    return v;
  };
  const std::string name = path.string();
  std::string text, error;
  if (!readWholeFile(path, name, &text, &error)) return Error::plain(error);
  // Parsing without exceptions gives a discarded value for broken text, which is no object and is
  // refused just below.
  const Json doc = Json::parse(text, nullptr, false);
  if (!doc.is_object() || doc.value("format", Json()) != 1) {
    return Error::inFile(name, "not a shard file of korva band (format 1)");
  }
  for (const auto& [key, value] : made.items()) {
    // A key the file lacks is compared as null, so it is refused with the key's name like a wrong
    // value.
    const Json its = doc.contains(key) ? doc[key] : Json();
    if (its != value) {
      return Error::inFile(name, "is a shard of another band (its " + key + " " + its.dump() +
                                     ", this band's " + value.dump() + ")");
    }
  }
  // at() and get() throw on a missing key or a wrong type; the handler below turns that into an
  // error value that names the file.
  try {
    if (doc.at("shard").at("index") != shard.index || doc.at("shard").at("count") != shard.count) {
      return Error::inFile(name, "holds shard " + doc["shard"]["index"].dump() + " of " +
                                     doc["shard"]["count"].dump() + ", not the one its name says");
    }
    // Walks the sample numbers the shard must hold. For shard 2 of 3 over 10 samples these are 2,
    // 5 and 8, and with 5 rejected 2 and 8; the step after that gives 11, past the end. A missing,
    // repeated or misplaced row therefore fails at once.
    std::int64_t v = runFrom(shard.index);
    for (const Json& r : doc.at("rows")) {
      // The second test refuses rows that follow the shard's last sample.
      if (r.at("sample") != v || v > samples) {
        return Error::inFile(name, "its rows are not the samples " + std::to_string(shard.index) +
                                       ", " + std::to_string(shard.index + shard.count) +
                                       ", ... of shard " + std::to_string(shard.index) +
                                       " in order");
      }
      SweepRow row;
      row.variant = v;
      // The values come from this band's own draw, which is why the seed, the inputs and the
      // sample count had to match first.
      row.values = c.samples[static_cast<std::size_t>(v - 1)];
      row.ok = r.at("ok").get<bool>();
      row.holds = r.at("holds").get<bool>();
      if (!row.ok) row.error = r.at("error").get<std::string>();
      // The criteria are read only for a row that ran, as the writer leaves them out otherwise.
      for (std::size_t k = 0; row.ok && k < kCriteria; ++k) {
        const Json& x = r.at("criteria").at(k);
        row.criteria[k] = {x.at(0).get<float>(), x.at(1).get<float>(), x.at(2).get<float>(),
                           x.at(3).get<float>()};
      }
      rows->push_back(std::move(row));
      v = runFrom(v + shard.count);
    }
    // The rows ended while the shard still had samples to come, so the file was cut short.
    if (v <= samples) {
      return Error::inFile(name,
                           "holds only the samples before " + std::to_string(v) + " of its shard");
    }
    const Json& p = doc.at("profiles");
    // Counts can be added only when each index means the same profile, position and bin in both.
    if (p.at("positions") != band->positions.size() || p.at("profiles") != band->profiles ||
        p.at("bins") != kProfileBins) {
      return Error::inFile(name, "its profiles are counted on other positions or bins");
    }
    // The counts are collected apart and merged after the last check, so a refused file adds
    // nothing to the band.
    ProfileBand part(band->positions, band->profiles);
    for (const Json& n : p.at("counts")) {
      const auto j = n.at(0).get<std::size_t>(), bin = n.at(1).get<std::size_t>();
      const std::size_t at = j * kProfileBins + bin;
      // The bin needs its own test: one that is too large would land in the bins of the next
      // position and still pass the test on the whole index.
      if (bin >= kProfileBins || at >= part.counts.size()) {
        return Error::inFile(name, "a profile count outside the positions or bins");
      }
      part.counts[at] = n.at(2).get<std::uint32_t>();
    }
    part.samples = p.at("samples").get<std::int64_t>();
    band->merge(part);
  } catch (const Json::exception& e) {
    return Error::inFile(name, std::string("not a shard file of korva band: ") + e.what());
  }
  return Status::fine();
}

// The shards JOB-band-K-of-N.json of the folder joined: every K from 1 to N
// once, each of this band, their rows in the order of the samples.
Status mergeBandShards(const BandJob& job, const Json& made, const SweepCase& c,
                       const std::vector<bool>& rejected, std::vector<SweepRow>* rows,
                       ProfileBand* band) {
  // The map is ordered by K, so parts[k - 1] is shard K as long as findShardFiles delivers K = 1
  // to N without a gap.
  std::map<std::int64_t, fs::path> files;
  std::string error;
  if (!findShardFiles(job.folder, job.jobId, "band", &files, &error)) return Error::plain(error);
  // The largest K stands for N, which needs at least one file in the map; each file then has to
  // state the same N inside.
  const std::int64_t count = files.rbegin()->first;
  std::vector<std::vector<SweepRow>> parts;
  for (const auto& [k, path] : files) {
    parts.emplace_back();
    const Status read =
        readBandShard(path, made, Shard{k, count}, c, rejected, &parts.back(), band);
    if (!read.ok()) return read;
  }
  std::vector<std::size_t> next(parts.size(), 0);
  // Deals the samples back from the shards in turn. With 3 shards sample 5 is at (5 - 1) % 3 = 1,
  // the second shard, and is its second row after sample 2. A rejected sample has no row in any
  // shard and must not advance `next`. readBandShard has already checked that each part holds
  // exactly the rows taken here.
  for (std::int64_t v = 1; v <= job.samples; ++v) {
    if (rejected[static_cast<std::size_t>(v - 1)]) continue;
    const auto k = static_cast<std::size_t>((v - 1) % count);
    rows->push_back(std::move(parts[k][next[k]++]));
  }
  return Status::fine();
}

}  // namespace

// Serves three kinds of run: a whole band, one shard, and a merge of shards. They share everything
// up to the drawn samples and the grid level, because a merge has to arrive at the same samples
// and identity as the shards did. Results are written last, through a ResultSet, so an earlier
// error returns before any of them is written.
Status runBandJob(const BandJob& job, std::ostream& out) {
  if (job.samples < 1 || job.samples > kMaxBandSamples) {
    return Error::plain("--samples: give 1 to " + std::to_string(kMaxBandSamples));
  }
  // Written as a negated range so that NaN is refused too. At 0.5 the points at risk and 1 - risk
  // would coincide.
  if (!(job.risk > 0 && job.risk < 0.5)) {
    return Error::plain("--risk " + shortestText(job.risk) + ": give a risk above 0 and below 0.5");
  }
  // The negation refuses NaN along with negative margins.
  if (job.margin && !(*job.margin >= 0)) {
    return Error::plain("--margin " + shortestText(*job.margin) + ": give 0 m or more");
  }
  Result<std::vector<InputDistribution>> parsed = parseDistributions(job.vary);
  if (!parsed.ok()) return parsed.error();
  std::vector<InputDistribution> inputs = std::move(*parsed);
  std::vector<JointInputs> joint;
  for (const auto& [from, file] : {std::pair{JointSource::Fractions, job.fractions},
                                   std::pair{JointSource::Calibration, job.calibration}}) {
    // Both reports are optional; an empty path means that the option was not given.
    if (file.empty()) continue;
    std::string text, why;
    if (!readWholeFile(inFolder(job.folder, file.string()), file.string(), &text, &why)) {
      return Error::plain(why);
    }
    Result<JointInputs> read = readJointInputs(from, text, file.string());
    if (!read.ok()) return read.error();
    joint.push_back(std::move(*read));
  }

  // Without --shard the default stands, which counts as the whole band; a merge goes this way too.
  Shard shard;
  std::string error;
  if (!job.shard.empty()) {
    if (job.merge) return Error::plain("--merge joins the shards of a band; it takes no --shard");
    const std::optional<Shard> given = parseShard(job.shard, &error);
    if (!given) return Error::plain(error);
    shard = *given;
  }

  const std::string deckName = job.jobId + ".inp";
  const fs::path deckPath = inFolder(job.folder, deckName);
  // A shard writes its file alone; the whole band and the merge the band's set.
  const std::vector<fs::path> outputs =
      shard.whole() ? std::vector<fs::path>{inFolder(job.folder, job.jobId + "-band.csv"),
                                            inFolder(job.folder, job.jobId + "-band.json"),
                                            inFolder(job.folder, job.jobId + "-band.html")}
                    : std::vector<fs::path>{inFolder(job.folder, shardFileName(job.jobId, shard))};
  // Declared at function level, so the lock object lives until the job returns, past the writing
  // of the results.
  JobLock lock;
  std::vector<std::string> notes;
  std::string deckText;
  const bool held =
      lockJobForResults(deckPath, deckName, outputs, !shard.whole(), &lock, &notes, &error);
  // The notes go out before the lock's outcome is looked at, so they are seen even when the job is
  // refused.
  if (job.notes) {
    for (const std::string& note : notes) *job.notes << "korva band: " << note << '\n';
  }
  if (!held) return Error::plain(error);
  // A held lock is also the way to the deck's text; otherwise the deck is read from its path.
  if (!(lock.held() ? readLockedText(lock, &deckText, &error)
                    : readWholeFile(deckPath, deckName, &deckText, &error))) {
    return Error::plain(error);
  }
  // Gathers the existing files before refusing, so that one message names them together. This
  // happens before the runs, which take the time.
  std::string existing;
  for (const fs::path& p : outputs) {
    // Checked even with --force, which lifts only the refusal of files that exist.
    if (std::string problem = replaceProblem(p, p.string()); !problem.empty()) {
      return Error::plain(problem);
    }
    // The error_code form does not throw; a path that cannot be examined counts as not existing
    // here.
    std::error_code ec;
    if (fs::exists(p, ec)) existing += (existing.empty() ? "" : ", ") + p.string();
  }
  if (!existing.empty() && !job.force) {
    return Error::plain("these files exist already: " + existing + " (--force replaces them)");
  }

  Grid grid;
  // The ranges carry only the names of the quantities; the values come from c.samples.
  for (const InputDistribution& i : inputs) grid.ranges.push_back({std::string(i.quantity->name)});
  std::unique_ptr<CaseStore> asRead;
  SweepCase c = gatherCase(job.jobId, job.folder, std::move(deckText), grid, &asRead);
  // A resolution of 0 asks for the level to be found further down, so the first run uses the base
  // grids.
  c.input.resolution = std::max(job.resolution, 1);
  // The deck as written, run to its end: its answer stands beside the
  // band's, and its store holds every value as the run used it (the
  // contents in tonnes among them), on which the inputs are centred.
  CaseInput asWritten = c.input;
  // Without this the outcome's store would not be kept for `used` below.
  asWritten.keepStore = true;
  const CaseOutcome deckRun = runCaseInMemory(asWritten);
  SweepRow deck = rowOfRun(0, {}, deckRun);
  if (!deck.ok || !asRead) {
    return Error::plain(deckName + ": the deck as written stops: " + rowStatus(deck));
  }
  // Refers into deckRun, which therefore has to stay alive and unmoved while the inputs are
  // settled.
  const CaseStore& used = *deckRun.store;
  if (const std::string why = checkBearing(grid, used); !why.empty()) return Error::plain(why);
  for (InputDistribution& i : inputs) {
    // Changes the input in place. The centre and the accepted range that are drawn from and
    // reported belong to the settled inputs, so this has to come before the draw.
    if (const Status settled = settleInput(i, used); !settled.ok()) return settled;
  }
  if (const Status fits = checkJointInputs(joint, inputs, used); !fits.ok()) return fits;
  // Fixes the column order for the CSV, the drivers and the grid: single inputs first, then each
  // report's names. It has to match the order of the values in a drawn sample.
  std::vector<std::string> columns;
  for (const InputDistribution& i : inputs) columns.emplace_back(i.quantity->name);
  for (const JointInputs& j : joint) {
    for (const std::string& name : j.names) {
      columns.push_back(name);
      c.grid.ranges.push_back({name});
    }
  }
  BandSamples drawn =
      drawBandSamples(inputs, joint, static_cast<std::size_t>(job.samples), job.seed);
  // Only the values are moved out; drawn.rejected and drawn.rejectedBy are still needed. Rejected
  // samples keep their place in c.samples, so index v - 1 stays right for the others.
  c.samples = std::move(drawn.values);
  if (drawn.rejected.size() == c.samples.size()) {
    return Error::plain("every sample was rejected (sample 1: " + drawn.rejected.front().second +
                        "); the covariance reaches too far outside what the deck takes");
  }
  // One converged level for every sample (the rejected ones aside), the
  // deck as written run again at it for the answer beside the band's.
  const CaseOutcome* deckAtLevel = &deckRun;
  // Declared outside the branch because deckAtLevel may point to it until the end of the job.
  CaseOutcome levelRun;
  if (job.resolution == 0) {
    std::vector<std::int64_t> probes;
    // Probes count from 1 and rejected samples from 0, hence the subtraction before the
    // comparison. A rejected sample must not be probed, as its values are outside what the deck
    // takes.
    for (const std::int64_t v : sampleProbes(c.samples)) {
      const auto at = static_cast<std::size_t>(v - 1);
      const bool out = std::any_of(drawn.rejected.begin(), drawn.rejected.end(),
                                   [at](const auto& r) { return r.first == at; });
      if (!out) probes.push_back(v);
    }
    const SetResolution level = findSetResolution(c, probes, job.workers);
    if (job.notes) *job.notes << "korva band: " << setResolutionText(level, "sample") << '\n';
    c.input.resolution = level.found.resolution;
    // At level 1 the first run of the deck already is the run at the samples' level.
    if (c.input.resolution > 1) {
      levelRun = runCaseInMemory(c.input);
      deckAtLevel = &levelRun;
      deck = rowOfRun(0, {}, levelRun);
    }
    // Tested again because the deck may stop on finer grids although it ran on the base ones; the
    // result is dereferenced right below.
    if (!deck.ok) {
      return Error::plain(deckName + ": the deck as written stops at resolution " +
                          std::to_string(c.input.resolution) + ": " + rowStatus(deck));
    }
  }
  // Each sample's deciding profiles at the deck's positions, counted as they come.
  const RunResult& deckResult = *deckAtLevel->result;
  std::vector<double> positions(deckResult.ds.begin(), deckResult.ds.end());
  // The deck's selected criterion decides the profiles for every sample, even if a sample would
  // select another one.
  const int criterion = deck.selected;
  // Each sample has positions of its own, so its profiles are taken at the deck's; otherwise one
  // index would mean different places in different samples. The profiles follow one another in
  // `at`, position by position, as the counts are laid out. The captures are copies, so the
  // function does not depend on the locals here.
  c.profilesOf = [positions, criterion](const RunResult& r) {
    std::vector<float> at;
    for (const DecidingProfile& p : decidingProfiles(r, criterion)) {
      profileAt(r.ds, *p.values, positions, &at);
    }
    return at;
  };
  ProfileBand profileBand(positions, decidingProfiles(deckResult, criterion).size());

  ResultSet set;
  // The order of the outputs gives the indices used for writing: 0 for the CSV or the shard file,
  // 1 for the JSON, 2 for the page.
  for (const fs::path& p : outputs) {
    if (!set.add(p, p.string(), &error)) return Error::plain(error);
  }
  // Built only now because it includes the grid level, which is found above when the job leaves it
  // open; a merge finds it in the same way.
  const Json made = bandMadeBy(job, caseFingerprint(c, asRead.get()), joint, c.input.resolution);
  // The samples rejected by what the deck takes are not run; their rows say
  // why, in their place among the others.
  std::vector<bool> rejected(c.samples.size(), false);
  for (const auto& r : drawn.rejected) rejected[r.first] = true;
  std::vector<SweepRow> rows;
  if (job.merge) {
    if (const Status joined = mergeBandShards(job, made, c, rejected, &rows, &profileBand);
        !joined.ok()) {
      return joined;
    }
  } else {
    std::vector<std::int64_t> variants;
    // The same stride that readBandShard expects and mergeBandShards undoes. The whole band takes
    // every sample in turn.
    for (std::int64_t v = shard.index; v <= job.samples; v += shard.count) {
      if (!rejected[static_cast<std::size_t>(v - 1)]) variants.push_back(v);
    }
    rows.reserve(variants.size());
    const Status ran = runVariantsInOrder(c, variants, job.workers, [&](SweepRow row) {
      // The profiles are counted before they are dropped two lines on. They are by far the bulk of
      // a row, one value per profile and position, so keeping them would make memory grow with the
      // number of samples.
      if (answerHolds(row)) profileBand.add(row.profiles);
      // What the statistics need of a row; its messages are in its status.
      row.profiles = {};
      row.warnings.clear();
      row.kinds.clear();
      rows.push_back(std::move(row));
      return Status::fine();
    });
    if (!ran.ok()) return ran;
  }
  // A shard stops here: statistics need all samples, so its file carries rows and counts only.
  if (!shard.whole()) {
    const std::string text = bandShardJson(made, shard, rows, profileBand);
    // The text is printed only after the commit, so nothing is announced as written before it is.
    if (!set.write(0, text, &error) || !set.commit(&error)) return Error::plain(error);
    if (job.json) {
      out << text;
    } else {
      out << "Shard " << shard.index << " of " << shard.count << " of the band of job '"
          << job.jobId << "': " << rows.size() << " of " << job.samples
          << " samples\nWritten: " << outputs[0].string() << '\n';
    }
    return Status::fine();
  }
  std::string csv = bandCsvHead(columns);
  std::int64_t notHolding = 0, stopped = 0;
  std::size_t rejectedWritten = 0;
  // The rows of the rejected samples before sample `upTo`, in their place.
  auto writeRejected = [&](std::size_t upTo) {
    // Continues where the last call stopped, so the rejected list must be in ascending order. With
    // samples 2 and 5 of 6 rejected, the call before row 3 writes sample 2, the one before row 4
    // nothing, and the one before row 6 sample 5.
    for (; rejectedWritten < drawn.rejected.size(); ++rejectedWritten) {
      const auto& [sample, why] = drawn.rejected[rejectedWritten];
      if (sample >= upTo) break;
      SweepRow shown;
      shown.variant = static_cast<std::int64_t>(sample) + 1;
      shown.values = c.samples[sample];
      shown.error = why;
      csv += bandCsvLine(shown, deck.selected);
    }
  };
  for (const SweepRow& row : rows) {
    writeRejected(static_cast<std::size_t>(row.variant - 1));
    csv += bandCsvLine(row, deck.selected);
    // A stopped sample counts in both numbers, one that ran without holding only in the first.
    notHolding += answerHolds(row) ? 0 : 1;
    stopped += row.ok ? 0 : 1;
  }
  // Rejected samples after the last row have no row to precede, so they are written here.
  writeRejected(c.samples.size());
  // Every list below would be empty, so there is nothing to take a spread or a correlation of.
  if (notHolding == static_cast<std::int64_t>(rows.size())) {
    return Error::plain("no sample's answer holds (sample 1: " + rowStatus(rows.front()) +
                        "); narrow the inputs");
  }
  std::vector<CriterionBand> bands;
  for (std::size_t k = 0; k < kCriteria; ++k) {
    // Every criterion gets its band, while the drivers, the profiles and the CSV follow the one
    // the deck selects.
    bands.push_back(bandOf(rows, k, deck.criteria[k], job.risk, job.margin));
  }
  const std::vector<Driver> drivers = driversOf(rows, columns.size(), deck.selected);
  const Json profiles = profilesJson(deckResult, profileBand, job.risk);
  const std::string json =
      bandJson(job, inputs, columns, joint, drawn, deck, bands, notHolding, drivers,
               made["deck_fingerprint"], profiles, c.input.resolution, deckResult.runDate);
  std::vector<SampleCuts> cuts;
  for (const SweepRow& r : rows) {
    if (!answerHolds(r)) continue;
    const SweepCriterion& k = r.criteria[static_cast<std::size_t>(deck.selected - 1)];
    cuts.push_back({k.dold, k.dnew});
  }
  // The page is built from the finished JSON text, so it shows the same numbers as the JSON file.
  // The chain stops at the first failed write, so the commit runs only when all three succeeded.
  if (!set.write(0, csv, &error) || !set.write(1, json, &error) ||
      !set.write(2,
                 bandPage(Json::parse(json), cuts,
                          report::modelParameters(deckResult.model, deckResult.resolution)),
                 &error) ||
      !set.commit(&error)) {
    return Error::plain(error);
  }
  // With --json the document is the only thing sent to `out`, without the line of written files,
  // so that the output parses as JSON.
  if (job.json) {
    out << json;
  } else {
    out << bandText(job, inputs, columns, joint, drawn, deck,
                    bands[static_cast<std::size_t>(deck.selected - 1)], notHolding, stopped,
                    drivers, c.input.resolution);
    out << "Written: " << outputs[0].string() << ", " << outputs[1].string() << ", "
        << outputs[2].string() << '\n';
  }
  return Status::fine();
}

}  // namespace korva
