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
#include <vector>

#include "textio/error.h"

namespace korva {

// One deciding profile: its name ("centreline") and its values.
struct DecidingProfile {
  const char* name;
  const std::vector<float>* values;
};

// The deciding profiles of criterion k (1..5) among the four profiles of a
// run or of one of its elements: A16 the 16-point average, Acs the
// surface/centreline average, Ccs the centreline and the surface, Csf the
// surface, Cct the centreline.
template <class Profiles>
std::vector<DecidingProfile> decidingProfiles(const Profiles& p, int k) {
  switch (k) {
    case 1:
      return {{"avg16", &p.avg16}};
    case 2:
      return {{"avgcs", &p.avgcs}};
    case 3:
      return {{"centreline", &p.centreline}, {"surface", &p.surface}};
    case 4:
      return {{"surface", &p.surface}};
    default:
      return {{"centreline", &p.centreline}};
  }
}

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
  std::filesystem::path band;      // --band JOB-band.json: plan on its risk profiles (empty: none)
  int resolution = 1;              // the grids' level of the run; 0: its converged level
  std::optional<double> counterAtOpen;  // --counter-at-open X (m), in place of the deck's line
  std::ostream* notes = nullptr;   // where the notes go (standard error)
};

// Runs the plan. With a band (korva band's JSON of this job and deck) the
// pieces are planned on its risk profiles: each deciding profile at its
// ALPHA and 1 - ALPHA points over the samples at each position, a piece
// meeting a grade only when both lie within its limits, and the hand plan
// takes the band's cuts at risk ALPHA. An error about a value of the command line (the lengths,
// a first cut outside the product or past the new grade) sets
// *commandLine; one about a file's content leaves it false.
Status runPlanJob(const PlanJob& job, std::ostream& out, bool* commandLine);

}  // namespace korva
