// The result of a complete run as a value: everything JOB.json holds, taken
// from the case store once the run has reached its final summary, so that
// the writers of JOB.json and JOB.csv, the report page and the sweep read one
// plain struct instead of the store.
//
// Every real is the single-precision value the model holds, untouched;
// element names and tags are trimmed of their padding blanks. Positions are
// m from the transition point (negative towards the old grade), times s from
// ladle open. Fields are only added to this struct, never renamed or
// reordered, so that code built on it keeps working.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "result/verdict.h"
#include "slab/cut_positions.h"
#include "store/case_store.h"
#include "store/run_streams.h"
#include "tundish/steady_outlet.h"

namespace korva {

// One element of the case as the deck gives it, in the deck's composition
// unit, with its grade limits on the dimensionless scale.
struct ResultElement {
  std::string name;
  float cOld = 0, oldMin = 0, oldMax = 0;
  float cNew = 0, newMin = 0, newMax = 0;
  float oldLimitDimless = 0, newLimitDimless = 0;
};

// One element's cuts under one criterion, with its problem tag ("none", "s",
// "e", "s&e").
struct ElementCuts {
  std::string name;
  float dold = 0, dnew = 0, dist = 0;
  std::string tag;
};

// One of the five criteria: the overall cuts with the case's two levels, the
// downgraded tonnes for its dist, and every element's row.
struct CriterionResult {
  int number = 0;       // 1..5
  std::string label;    // "A16", "Acs", "Ccs", "Csf", "Cct"
  // The profile it looks at: "avg16", "avgcs", "surface_and_centreline",
  // "surface", "centreline".
  std::string profile;
  float dold = 0, dnew = 0, dist = 0;
  float tonnesPerStrand = 0;  // dist x strandWeight
  float tonnes = 0;           // tonnesPerStrand x the number of strands
  std::vector<ElementCuts> elements;
};

// A curve as (time, value) rows.
struct ResultCurve {
  std::vector<float> time;
  std::vector<float> value;
};

// One element's composition along the product, in the deck's unit, from
// each of the four profiles: cOld - (cOld - cNew) x c.
struct ElementProfiles {
  std::string name;
  std::vector<float> avg16, avgcs, centreline, surface;
};

// One level of a search for the converged resolution: the selected
// criterion's cuts and tonnes at that resolution.
struct ResolutionLevel {
  int resolution = 1;
  float dold = 0, dnew = 0, tonnes = 0;
};

// The model's parameters of a deck as it was run, which tell two runs of
// one plant apart: the tundish fractions of the first row, at ladle open, in
// the order vf_m1 vf_m2 vf_p1 vf_p2 vf_d1 vf_d2, and the number of rows as
// the deck gives it (-1: one row, the others derived from the tundish
// content; 0: no rows, no tundish stage), the two backmixing boxes and the
// base dispersion coefficient.
struct RunModel {
  VolumeFractions fractions;
  int fractionRows = 0;
  float boxLen1 = 0, boxLen2 = 0;  // m
  float baseDispersion = 0;        // m2/s
};

// The model's parameters of the deck the store holds (read, or run).
RunModel runModelOf(const CaseStore& store);

struct RunResult {
  // ---- Program and job ----------------------------------------------------
  std::string programVersion;  // "0.3.0"
  std::string revision;        // git revision of the build, may be empty
  std::string modelVersion;    // "2.3d"
  int resolution = 1;          // of the model's grids; 1 the base model
  std::string jobId;           // trimmed identifier, "slb1"
  std::string title;           // the deck's first line

  // ---- The case as read ---------------------------------------------------
  std::vector<ResultElement> elements;
  int nstrand = 0;
  float sectionDim1 = 0, sectionDim2 = 0;  // m
  int criterionChoice = 0;
  int tundishMode = 0;
  float heatBoundaryOption = 0;  // -1 compute, 0 meniscus, else the offset
  float heatb = 0;               // m above the meniscus at ladle open
  float tperm = 0;               // t/m, 0 unless the heat boundary is computed
  float rho = 0;                 // kg/m3

  // ---- Cut levels and critical elements -----------------------------------
  float oldCutLevel = 0, newCutLevel = 0;
  int oldCritIndex = 0, newCritIndex = 0;  // 1-based into elements
  std::string oldCritName, newCritName;

  // ---- The five criteria and the selected one -----------------------------
  std::array<CriterionResult, kCriteria> criteria;
  int selected = 0;  // criterionChoice
  float dold = 0, dnew = 0;
  float total = 0;  // dnew - dold, 0 when negative, as in the summary box
  // The selected cuts as readings of the strand's cast-length counter, when
  // the counter at ladle open is known (counterReading).
  std::optional<float> doldCounter, dnewCounter;

  // ---- Downgraded tonnes of the selected criterion --------------------------
  float strandWeight = 0;     // t per m of one strand: rho / 1000 x sectionDim2 x sectionDim1
  float tonnesPerStrand = 0;  // total x strandWeight
  float tonnes = 0;           // tonnesPerStrand x nstrand

  // ---- Messages the run kept, in order: warnings and notes, each with its
  // code (RunWarning::code, kind(), isNote()) -------------------------------
  std::vector<RunWarning> warnings;

  // ---- Curves as read, on the ladle-open axis ------------------------------
  ResultCurve castingSpeed;    // s, m/min (the deck's lines, no inserted row)
  ResultCurve tundishContent;  // s, tonnes

  // ---- Profiles along the product (kSlabPoints points) ---------------------
  std::vector<float> ds;  // m from the transition point
  std::vector<float> avg16, avgcs, centreline, surface;  // dimensionless
  std::vector<ElementProfiles> elementProfiles;

  // ---- Tundish outlet history (empty when there is no tundish stage) -------
  ResultCurve tundishOutlet;  // s, dimensionless concentration

  // ---- Whether the answer holds, and why not (result/verdict.h) ------------
  Verdict verdict;

  // ---- The evaluated length, when --extend-domain lengthened it ------------
  bool domainExtended = false;
  // With --resolution converged: every level the search ran, coarsest
  // first, and whether the last two agreed; empty otherwise.
  std::vector<ResolutionLevel> convergence;
  bool converged = false;
  float domainLeadLength = 0, domainLength = 0;  // m

  // ---- The day of the run (result/run_date.h) and the model's parameters
  // that tell two runs of one plant apart ------------------------------------
  std::string runDate;  // YYYY-MM-DD
  RunModel model;
};

// A cut (m from the transition point) as a reading of the strand's
// cast-length counter: the cut measured from the meniscus at ladle open
// (cut + heatb) plus the counter at ladle open, in that order.
float counterReading(float cut, float heatb, float counterAtOpen);

// The result of the run the store holds. Requires a run that reached its
// final summary; `warnings` are the run's warnings (RunStreams::warnings).
RunResult makeRunResult(const CaseStore& store, const std::vector<RunWarning>& warnings,
                        std::string title);

// The words every surface gives an extended evaluated length in: "evaluated
// length extended to 60.0 m (lead 20.0 m)" (m, one decimal).
std::string extendedDomainText(double length, double leadLength);

}  // namespace korva
