// The cut plan of one job, as `korva plan` asks for it: the deck run in
// memory, its profiles under the criterion's deciding profile(s) turned
// into pieces (plan/cut_plan.h), the order grades read, the plan written as
// JOB-plan.csv beside the deck (or FILE of -o) under the job lock, and its
// report (or its JSON) printed.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "textio/error.h"

namespace korva {

struct PlanJob {
  std::filesystem::path base;      // -C: ORDERS and FILE are relative to it (empty: current)
  std::filesystem::path folder;    // the job's folder (empty: current)
  std::string jobId;               // four characters
  std::string lengths;             // --length MIN:MAX[:STEP], as typed
  std::filesystem::path orders;    // --orders ORDERS.csv (empty: none)
  std::optional<double> firstCut;  // --first-cut POS (m from the transition point)
  int criterion = 0;               // --criterion 1..5 (0: the deck's criterionChoice)
  std::filesystem::path output;    // -o: the plan's table in place of JOB-plan.csv
  std::string values;              // --value old=V,new=V,downgraded=V (empty: none)
  bool force = false;              // replace an existing table
  bool json = false;               // the report as JSON
  int resolution = 1;              // the grids' level of the run; 0: its converged level
  std::ostream* notes = nullptr;   // where the notes go (standard error)
};

// Runs the plan. An error about a value of the command line (the lengths,
// a first cut outside the product or past the new grade) sets
// *commandLine; one about a file's content leaves it false.
Status runPlanJob(const PlanJob& job, std::ostream& out, bool* commandLine);

}  // namespace korva
