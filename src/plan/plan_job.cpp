#include "plan/plan_job.h"

#include <algorithm>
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

// The deciding profiles of criterion k (1..5) of one element: A16 the
// 16-point average, Acs the surface/centreline average, Ccs the centreline
// and the surface, Csf the surface, Cct the centreline.
std::vector<std::vector<double>> decidingProfiles(const ElementProfiles& e, int k) {
  auto wide = [](const std::vector<float>& v) { return std::vector<double>(v.begin(), v.end()); };
  switch (k) {
    case 1:
      return {wide(e.avg16)};
    case 2:
      return {wide(e.avgcs)};
    case 3:
      return {wide(e.centreline), wide(e.surface)};
    case 4:
      return {wide(e.surface)};
    default:
      return {wide(e.centreline)};
  }
}

PlanProduct productOf(const RunResult& r, int k) {
  PlanProduct p;
  p.positions.assign(r.ds.begin(), r.ds.end());
  for (const ElementProfiles& e : r.elementProfiles) {
    p.elements.push_back(PlanElement{e.name, decidingProfiles(e, k)});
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
    const int i = static_cast<int>(e);
    g.oldGrade.limits.push_back(GradeLimit{i, el.oldMin, el.oldMax});
    g.newGrade.limits.push_back(GradeLimit{i, el.newMin, el.newMax});
  }
  return g;
}

}  // namespace

Status runPlanJob(const PlanJob& job, std::ostream& out, bool* commandLine) {
  *commandLine = false;
  const Result<PlanLengths> lengths = parsePlanLengths(job.lengths);
  if (!lengths.ok()) {
    *commandLine = true;
    return lengths.error();
  }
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
  const fs::path table =
      job.output.empty() ? inFolder(job.folder, tableName) : inFolder(job.base, job.output);
  const std::string pageName = id + "-plan.html";
  const fs::path page = inFolder(job.folder, pageName);

  JobLock lock;
  std::vector<std::string> notes;
  std::string deckText, ordersText, error;
  const bool held =
      lockJobForResults(deckPath, deckName, {table, page}, false, &lock, &notes, &error);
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
  if (fs::absolute(table).lexically_normal() == fs::absolute(page).lexically_normal()) {
    *commandLine = true;
    return Error::plain("-o " + tableName + " is the plan's page; name another file");
  }
  for (const fs::path& input : {deckPath, ordersPath}) {
    if ((input == ordersPath && job.orders.empty()) || !sameFile(table, input)) continue;
    *commandLine = true;
    return Error::plain("-o " + tableName + " is an input of the plan (" +
                        input.filename().string() + "); an input is never replaced");
  }
  std::error_code ec;
  std::string existing;
  for (const fs::path& p : {table, page}) {
    if (fs::exists(p, ec)) existing += (existing.empty() ? "" : ", ") + p.string();
  }
  if (!job.force && !existing.empty()) {
    return Error::plain("the plan's files exist already: " + existing + " (--force replaces them)");
  }
  // The table and the page are one set, replaced together.
  ResultSet results;
  if (!results.add(table, tableName, &error) || !results.add(page, pageName, &error)) {
    return Error::plain(error);
  }

  CaseInput in;
  in.jobId = id;
  in.deckText = deckText;
  in.folder = job.folder;
  in.keepOutput = false;
  in.resolution = job.resolution;
  if (job.resolution == 0) {
    const ConvergedResolution found = findConvergedResolution(in);
    in.resolution = found.resolution;
    if (job.notes) *job.notes << "korva plan: " << convergenceText(found) << '\n';
  }
  const CaseOutcome run = runCaseInMemory(in);
  if (run.status != 0) {
    return Error::inFile(deckName,
                         "the case stops before its end, so it has no profiles to "
                         "plan on: " +
                             run.stopMessage);
  }
  const RunResult& r = *run.result;
  const int k = job.criterion != 0 ? job.criterion : r.criterionChoice;
  const PlanProduct product = productOf(r, k);
  PlanGrades grades = deckGrades(r);
  PlanReport report;
  if (!job.orders.empty()) {
    std::vector<std::string> names;
    for (const PlanElement& e : product.elements) names.push_back(e.name);
    const std::string ordersName = job.orders.filename().string();
    const Result<std::vector<OrderGrade>> orders = readOrders(ordersText, ordersName, names);
    if (!orders.ok()) return orders.error();
    bool valued = false;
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
      grades.orders.push_back(o.grade);
      report.orders.push_back(o.grade.name);
      if (values) values->orders.push_back(o.valuePerTonne);
    }
  }

  const double start = product.positions.front(), end = product.positions.back();
  const double first = job.firstCut.value_or(start);
  if (first < start) {
    *commandLine = true;
    return Error::plain("--first-cut " + shortestText(first) +
                        " lies before the start of the evaluated length (" + fixedText(start, 2) +
                        " m)");
  }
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
  report.dold = c.dold;
  report.dnew = c.dnew;
  report.plan = *plan;
  report.values = values;
  report.hand = handPlan(*lengths, first, c.dold, c.dnew);

  if (!results.write(0, planCsv(report), &error) ||
      !results.write(1, planPage(report, product, grades), &error) || !results.commit(&error)) {
    return Error::plain(error);
  }
  if (job.notes && !r.verdict.holds) {
    for (const VerdictReason& why : r.verdict.reasons) {
      if (why.ofAnswer) {
        *job.notes << "korva plan: note: the run's answer does not hold (" << why.text
                   << "); the hand plan takes its cuts as they are\n";
      }
    }
  }
  out << (job.json ? planJson(report)
                   : planText(report) + "\nTable: " + table.string() + "\nPage: " + page.string() +
                         '\n');
  return Status::fine();
}

}  // namespace korva
