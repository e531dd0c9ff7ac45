/*
 * Carries a plan job from its options to its written files: it reads the inputs, runs the case in
 * memory, plans the cuts on the resulting profiles and writes a table and a page as one set. The
 * option syntax and the output paths are checked before the run, so such a mistake costs no
 * calculation. One criterion number k selects the profiles, dold and dnew throughout. A band file,
 * when given, replaces the run's profiles and both of those cuts, but the heats' grades still come
 * from the run.
 */
#include "plan/plan_job.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "plan/cut_plan.h"
#include "plan/orders.h"
#include "plan/plan_page.h"
#include "plan/plan_report.h"
#include "run/case_in_memory.h"
#include "run/converged_resolution.h"
#include "store/input_files.h"
#include "store/result_set.h"
#include "store/whole_file.h"
#include "textio/number_text.h"

namespace korva {

namespace fs = std::filesystem;

namespace {

// The deciding profiles of criterion k (1..5) of one element, widened.
std::vector<std::vector<double>> widenedProfiles(const ElementProfiles& e, int k) {
  // The run holds its profiles as floats and the planner works in doubles; the conversion is
  // exact, so no limit comparison shifts.
  std::vector<std::vector<double>> wide;
  for (const DecidingProfile& d : decidingProfiles(e, k)) {
    wide.emplace_back(d.values->begin(), d.values->end());
  }
  return wide;
}

PlanProduct productOf(const RunResult& r, int k) {
  PlanProduct p;
  p.positions.assign(r.ds.begin(), r.ds.end());
  for (const ElementProfiles& e : r.elementProfiles) {
    p.elements.push_back(PlanElement{e.name, widenedProfiles(e, k)});
  }
  return p;
}

// The heats' grades from the deck's limits: every element is constrained.
PlanGrades deckGrades(const RunResult& r) {
  PlanGrades g;
  g.oldGrade.name = "old";
  g.newGrade.name = "new";
  for (std::size_t e = 0; e < r.elements.size(); ++e) {
    const ResultElement& el = r.elements[e];
    // The index counts r.elements but is later used on PlanProduct::elements, which is filled from
    // r.elementProfiles. Both lists must therefore run in the same order, or a limit would be
    // applied to another element.
    const int i = static_cast<int>(e);
    g.oldGrade.limits.push_back(GradeLimit{i, el.oldMin, el.oldMax});
    g.newGrade.limits.push_back(GradeLimit{i, el.newMin, el.newMax});
  }
  return g;
}

// The product on a band's risk profiles (korva band's JSON): each element's
// deciding profiles at their ALPHA points, then at their 1 - ALPHA points,
// at each position over the samples. The band must be of this job, of the
// criterion, and of this deck: its positions and the deck's own profiles
// those of the run. Its cuts at risk set the report's dold and dnew.
Result<PlanProduct> bandProduct(const std::string& text, const std::string& name,
                                const RunResult& r, int k, PlanReport* report) {
  using Json = nlohmann::json;
  // With exceptions off, malformed text gives a discarded value, which is no object and so gets
  // the message below. is_object must be tested first, because value() throws on anything else and
  // this line stands outside the try block.
  const Json doc = Json::parse(text, nullptr, false);
  if (!doc.is_object() || doc.value("format", Json()) != 1 || !doc.contains("profiles")) {
    return Error::inFile(name, "not the JSON of korva band (format 1, with its profiles)");
  }
  const std::string label = r.criteria[static_cast<std::size_t>(k - 1)].label;
  // Inside this block a missing key or a value of the wrong type throws from at() or get(), and
  // the handler turns it into an error that names the file. The unchecked operator[] is used on a
  // key only after at() has found it.
  try {
    if (doc.at("job") != r.jobId) {
      return Error::inFile(name, "is the band of job " + doc["job"].dump() + ", not of " + r.jobId);
    }
    const Json& p = doc.at("profiles");
    if (p.at("criterion") != label) {
      return Error::inFile(name, "holds the profiles of criterion " + p["criterion"].dump() +
                                     ", not of " + label + " (--criterion)");
    }
    // Compares as floats and without tolerance. A 0.1 in the file parses to a double that differs
    // from the run's float 0.1, but narrowed to float the two are equal.
    auto same = [](const Json& a, const std::vector<float>& b) {
      if (!a.is_array() || a.size() != b.size()) return false;
      for (std::size_t i = 0; i < b.size(); ++i) {
        if (a[i].get<float>() != b[i]) return false;
      }
      return true;
    };
    // The element counts are compared here because the loop below indexes the file's elements by e
    // without a bounds check; a mismatch keeps the loop from starting.
    bool ofThisDeck =
        same(p.at("positions"), r.ds) && p.at("elements").size() == r.elementProfiles.size();
    PlanProduct product;
    product.positions.assign(r.ds.begin(), r.ds.end());
    for (std::size_t e = 0; ofThisDeck && e < r.elementProfiles.size(); ++e) {
      const Json& el = p["elements"][e];
      const std::vector<DecidingProfile> own = decidingProfiles(r.elementProfiles[e], k);
      ofThisDeck =
          el.at("name") == r.elementProfiles[e].name && el.at("profiles").size() == own.size();
      PlanElement planned{r.elementProfiles[e].name, {}};
      // Two deciding profiles become four: low 0, low 1, high 0, high 1. meetsGrade goes through
      // every profile of an element, so a piece must stay within the limits at both points of the
      // band.
      for (const char* point : {"low", "high"}) {
        for (std::size_t j = 0; ofThisDeck && j < own.size(); ++j) {
          ofThisDeck = same(el["profiles"][j].at("deck"), *own[j].values);
          planned.profiles.push_back(el["profiles"][j].at(point).get<std::vector<double>>());
        }
      }
      product.elements.push_back(std::move(planned));
    }
    // After a mismatch the product may be only partly filled, so it is dropped here, before
    // anything is written to the report.
    if (!ofThisDeck) {
      return Error::inFile(name,
                           "is the band of another deck (its positions or the deck's own "
                           "profiles differ from this run's); run korva band again");
    }
    const Json& risk = doc.at("risk");
    report->band =
        PlanBand{name, risk.at("alpha").get<double>(), doc.at("samples").get<long long>()};
    report->dold = risk.at("dold").get<double>();
    report->dnew = risk.at("dnew").get<double>();
    return product;
  } catch (const Json::exception& e) {
    return Error::inFile(name, std::string("not the JSON of korva band: ") + e.what());
  }
}

}  // namespace

// *commandLine is cleared before the first return and raised just before the refusals that concern
// an option's value or its absence, so the caller can read it whatever the outcome.
Status runPlanJob(const PlanJob& job, std::ostream& out, bool* commandLine) {
  *commandLine = false;
  const Result<PlanLengths> lengths = parsePlanLengths(job.lengths);
  if (!lengths.ok()) {
    *commandLine = true;
    return lengths.error();
  }
  // Left empty without --value, which later makes planCuts minimise downgraded steps instead of
  // maximising value. It is a copy of its own because the order grades' values are appended to it
  // below.
  std::optional<PlanValues> values;
  if (!job.values.empty()) {
    const Result<PlanValues> v = parsePlanValues(job.values);
    if (!v.ok()) {
      *commandLine = true;
      return v.error();
    }
    values = *v;
  }
  const std::string& id = job.jobId;
  const std::string deckName = id + ".inp";
  const fs::path deckPath = inFolder(job.folder, deckName);
  const std::string tableName = job.output.empty() ? id + "-plan.csv" : job.output.string();
  // A path given with -o is resolved against job.base, the default name against the job's folder.
  // The page goes in the job's folder in either case.
  const fs::path table =
      job.output.empty() ? inFolder(job.folder, tableName) : inFolder(job.base, job.output);
  const std::string pageName = id + "-plan.html";
  const fs::path page = inFolder(job.folder, pageName);

  // Declared at function level so that the lock object lives through the run and the commit at the
  // end.
  JobLock lock;
  std::vector<std::string> notes;
  std::string deckText, ordersText, bandText, error;
  const bool held =
      lockJobForResults(deckPath, deckName, {table, page}, false, &lock, &notes, &error);
  // The notes are printed before `held` is tested, so they also appear when the job is refused.
  if (job.notes) {
    for (const std::string& note : notes) *job.notes << "korva plan: " << note << '\n';
  }
  if (!held) return Error::plain(error);
  if (!(lock.held() ? readLockedText(lock, &deckText, &error)
                    : readWholeFile(deckPath, deckName, &deckText, &error))) {
    return Error::plain(error);
  }
  const fs::path ordersPath = inFolder(job.base, job.orders);
  if (!job.orders.empty() && !readWholeFile(ordersPath, job.orders.string(), &ordersText, &error)) {
    return Error::plain(error);
  }
  const fs::path bandPath = inFolder(job.base, job.band);
  if (!job.band.empty() && !readWholeFile(bandPath, job.band.string(), &bandText, &error)) {
    return Error::plain(error);
  }
  // A comparison of normalised paths works when neither file exists yet: "./a.html" and "a.html"
  // in the same folder come out equal.
  if (fs::absolute(table).lexically_normal() == fs::absolute(page).lexically_normal()) {
    *commandLine = true;
    return Error::plain("-o " + tableName + " is the plan's page; name another file");
  }
  for (const fs::path& input : {deckPath, ordersPath}) {
    // ordersPath holds a path even when no orders were given, so it is skipped then rather than
    // compared with the table.
    if ((input == ordersPath && job.orders.empty()) || !sameFile(table, input)) continue;
    *commandLine = true;
    return Error::plain("-o " + tableName + " is an input of the plan (" +
                        input.filename().string() + "); an input is never replaced");
  }
  std::error_code ec;
  std::string existing;
  // Both files are looked up before refusing, so one message names all that would be replaced. The
  // error_code overload keeps fs::exists from throwing; a failed lookup counts as absent.
  for (const fs::path& p : {table, page}) {
    if (fs::exists(p, ec)) existing += (existing.empty() ? "" : ", ") + p.string();
  }
  if (!job.force && !existing.empty()) {
    return Error::plain("the plan's files exist already: " + existing + " (--force replaces them)");
  }
  // The table and the page are one set, replaced together.
  ResultSet results;
  // The order of these calls matters: the writes at the end address the table as 0 and the page as
  // 1.
  if (!results.add(table, tableName, &error) || !results.add(page, pageName, &error)) {
    return Error::plain(error);
  }

  CaseInput in;
  in.jobId = id;
  in.deckText = deckText;
  in.folder = job.folder;
  in.keepOutput = false;
  in.resolution = job.resolution;
  // A resolution of 0 asks for a search on this same case. The result replaces the 0 in `in`, so
  // the run and the report both use the resolution found.
  if (job.resolution == 0) {
    const ConvergedResolution found = findConvergedResolution(in);
    in.resolution = found.resolution;
    if (job.notes) *job.notes << "korva plan: " << convergenceText(found) << '\n';
  }
  in.keepStore = true;  // the counter at ladle open of the deck's counterAtOpen line
  const CaseOutcome run = runCaseInMemory(in);
  if (run.status != 0) {
    return Error::inFile(deckName,
                         "the case stops before its end, so it has no profiles to "
                         "plan on: " +
                             run.stopMessage);
  }
  const RunResult& r = *run.result;
  // A criterion of 0 takes the run's own choice. Criteria count from 1, hence the k - 1 wherever
  // r.criteria is indexed.
  const int k = job.criterion != 0 ? job.criterion : r.criterionChoice;
  PlanReport report;
  report.dold = r.criteria[static_cast<std::size_t>(k - 1)].dold;
  report.dnew = r.criteria[static_cast<std::size_t>(k - 1)].dnew;
  report.resolution = in.resolution;
  Result<PlanProduct> planned = productOf(r, k);
  // Must follow the assignments of dold and dnew above, since bandProduct overwrites them with the
  // band's cuts at risk.
  if (!job.band.empty()) planned = bandProduct(bandText, job.band.string(), r, k, &report);
  if (!planned.ok()) return planned.error();
  const PlanProduct& product = *planned;
  PlanGrades grades = deckGrades(r);
  if (!job.orders.empty()) {
    std::vector<std::string> names;
    // Taken from the product itself, so that the element indices readOrders stores are valid for
    // product.elements.
    for (const PlanElement& e : product.elements) names.push_back(e.name);
    const std::string ordersName = job.orders.filename().string();
    const Result<std::vector<OrderGrade>> orders = readOrders(ordersText, ordersName, names);
    if (!orders.ok()) return orders.error();
    bool valued = false;
    // Values are all or nothing: one valued order grade requires --value, and --value requires a
    // value for every order grade. Otherwise some grades could not be compared by worth.
    for (const OrderGrade& o : *orders) valued = valued || o.hasValue;
    if (valued && !values) {
      *commandLine = true;
      return Error::plain(ordersName +
                          " gives values per tonne (value_per_t): give --value "
                          "old=V,new=V,downgraded=V for the heats' grades and scrap");
    }
    for (const OrderGrade& o : *orders) {
      if (values && !o.hasValue) {
        return Error::inFile(ordersName, "the grade '" + o.grade.name +
                                             "' has no value_per_t; with --value every order "
                                             "grade needs one");
      }
      // These lists grow in step, since the planner matches them by position: its grade 2 is
      // grades.orders[0] and is worth values->orders[0].
      grades.orders.push_back(o.grade);
      report.orders.push_back(o.grade.name);
      if (values) values->orders.push_back(o.valuePerTonne);
    }
  }

  const double start = product.positions.front(), end = product.positions.back();
  const double first = job.firstCut.value_or(start);
  // Before the first position the planner would hold the first composition constant, so an earlier
  // cut would stand on product that was not evaluated.
  if (first < start) {
    *commandLine = true;
    return Error::plain("--first-cut " + shortestText(first) +
                        " lies before the start of the evaluated length (" + fixedText(start, 2) +
                        " m)");
  }
  // planCuts refuses this too, but its errors are reported against the deck; testing here marks it
  // as a mistake in the options. The max keeps the interval's ends in order when the cut lies
  // beyond the evaluated length.
  if (meetsGrade(product, grades.newGrade, first, std::max(first, end))) {
    *commandLine = true;
    return Error::plain("--first-cut " + shortestText(first) +
                        " lies where the product already meets the new grade to the end of the "
                        "evaluated length; the first cut is one made on product before it");
  }
  const Result<CutPlan> plan =
      planCuts(product, grades, *lengths, first, values ? &*values : nullptr);
  if (!plan.ok()) return Error::inFile(deckName, plan.error().message);

  const CriterionResult& c = r.criteria[static_cast<std::size_t>(k - 1)];
  report.jobId = r.jobId;
  report.criterion = k;
  report.criterionLabel = c.label;
  report.lengths = *lengths;
  report.firstCut = first;
  report.heatBoundary = r.heatb;
  report.strands = r.nstrand;
  report.strandWeight = r.strandWeight;
  report.evaluatedEnd = end;
  report.plan = *plan;
  report.values = values;
  // With a band, dold and dnew are the band's cuts at risk, so the hand plan and the optimal plan
  // rest on the same source.
  report.hand = handPlan(*lengths, first, report.dold, report.dnew);
  // A counter given with the job takes precedence over the one in the run's store; with neither,
  // the report's field is left untouched.
  if (job.counterAtOpen) {
    report.counterAtOpen = static_cast<float>(*job.counterAtOpen);
  } else if (run.store->counterKnown) {
    report.counterAtOpen = run.store->counterAtOpen;
  }
  if (!r.verdict.holds) {
    for (const VerdictReason& why : r.verdict.reasons) {
      if (why.ofAnswer) report.doesNotHold.push_back(why.text);
    }
  }
  report.model = report::modelParameters(r.model, in.resolution);
  report.runDate = r.runDate;

  // The chain stops at the first failure, so commit is reached only when both files have been
  // written.
  if (!results.write(0, planCsv(report), &error) ||
      !results.write(1, planPage(report, product, grades), &error) || !results.commit(&error)) {
    return Error::plain(error);
  }
  if (job.notes) {
    for (const std::string& why : report.doesNotHold) {
      *job.notes << "korva plan: note: the run's answer does not hold (" << why
                 << "); the hand plan takes its cuts as they are\n";
    }
  }
  // In JSON mode the two path lines are left out, so that nothing follows the JSON on this stream.
  out << (job.json ? planJson(report)
                   : planText(report) + "\nTable: " + table.string() + "\nPage: " + page.string() +
                         '\n');
  return Status::fine();
}

}  // namespace korva
