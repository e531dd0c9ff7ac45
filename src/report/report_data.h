// What the report page shows, taken from the result of a run.
//
// The page is drawn from the run's JSON result (JOB.json); readReportData
// (report_json.h) fills this value from it, so that a run and a re-draw from
// an existing JOB.json go the same way. Positions are in m along the product
// from the transition point, times in s from ladle open, compositions in the
// deck's unit, concentrations dimensionless (0 old heat, 1 new heat).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/page_shell.h"

namespace korva::report {

struct ElementData {
  std::string name;
  double cOld = 0, cNew = 0;
  double oldMin = 0, oldMax = 0, newMin = 0, newMax = 0;
  // Composition along the product, one entry per distance.
  std::vector<double> avg16, avgcs, centreline, surface;
};

// The cuts of one criterion for the case or for one element.
struct Cuts {
  double dold = 0, dnew = 0, dist = 0;
};

struct CriterionData {
  int number = 0;           // 1 to 5
  std::string label;        // "A16", "Acs", "Ccs", "Csf"
  std::string description;  // "16 point average across slab/bloom"
  Cuts overall;
  std::vector<Cuts> elements;     // in element order
  std::vector<std::string> tags;  // "none", "s", "e", "s&e", in element order
  std::optional<double> tonnesPerStrand, tonnesCaster;
};

// A reason the run's answer does not hold, as JOB.json's verdict lists it.
struct VerdictReasonData {
  std::string code;     // "mixing_past_new_end", ...
  std::string text;     // "the mixing runs past the new end of the evaluated length (7.06 m)"
  int criterion = 0;    // the clipped criterion; 0 for a reason of the case
  std::string element;  // the element a heat is outside its grade in
};

struct Curve {
  std::vector<double> time;   // s from ladle open
  std::vector<double> value;
};

struct ReportData {
  std::string programVersion;
  std::string jobId;
  std::string title;  // the deck's first line
  std::string compositionUnit;  // empty when the result does not name it
  // The day of the run, YYYY-MM-DD; empty when the result kept none.
  std::string runDate;
  // The model's parameters the result holds (fractions, boxes, dispersion,
  // resolution); a result written before it kept them holds fewer.
  ModelParameters model;

  std::vector<ElementData> elements;
  int nstrand = 0;
  double sectionDim1 = 0, sectionDim2 = 0;
  double heatb = 0;
  std::optional<double> strandWeight;  // tonnes per metre of one strand

  double oldCutLevel = 0, newCutLevel = 0;
  std::string oldCritName, newCritName;

  std::vector<CriterionData> criteria;  // the five criteria, in order
  int selected = 0;                     // number of the selected criterion
  double dold = 0, dnew = 0, total = 0;  // the selected cuts, total as boxed
  // The selected cuts as readings of the cast-length counter, when known.
  std::optional<double> doldCounter, dnewCounter;

  // Whether the answer holds, and why not. A result written before runs
  // kept a verdict holds, and every message it kept is a warning.
  bool holds = true;
  std::vector<VerdictReasonData> reasons;
  // The reasons of the answer itself: the case's, and the selected
  // criterion's (the others' clipped ends leave the answer as it is).
  bool answerHasReason(std::string_view code) const {
    for (const VerdictReasonData& r : reasons)
      if (r.code == code && (r.criterion == 0 || r.criterion == selected)) return true;
    return false;
  }

  // The evaluated length the run used, when --extend-domain lengthened it
  // (JOB.json's "domain"); absent when the run used the deck's own.
  struct Domain {
    double length = 0, leadLength = 0;  // m
  };
  std::optional<Domain> extendedDomain;

  // The run's messages, "where: text": warnings (the answer may be worse
  // than it looks) and notes (true of the case, needing no action) apart.
  std::vector<std::string> warnings;
  std::vector<std::string> notes;

  Curve castingSpeed;    // m/min
  Curve tundishContent;  // tonnes
  std::optional<Curve> tundishOutlet;  // dimensionless

  std::vector<double> distance;  // m from the transition point
  std::vector<double> avg16, avgcs, centreline, surface;  // dimensionless

  // The selected criterion, or null when the number is none of them.
  const CriterionData* selectedCriterion() const {
    for (const CriterionData& c : criteria)
      if (c.number == selected) return &c;
    return nullptr;
  }
};

}  // namespace korva::report
