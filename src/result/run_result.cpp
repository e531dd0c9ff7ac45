/*
 * Copies what a report needs out of the CaseStore into a RunResult, deriving tonnages, counter
 * readings and element profiles on the way. makeRunResult expects a store whose run is finished:
 * the chosen cuts, the cut levels and the concentration profiles are read from it as they stand,
 * while the cuts of each criterion are found through criterionCuts. The store counts from 1 and
 * the result's vectors from 0, hence the k - 1 and e - 1.
 */
#include "result/run_result.h"

#include <string_view>
#include <utility>

#include "result/run_date.h"
#include "textio/number_text.h"
#include "version/version.h"

namespace korva {

namespace {

// Strips spaces at both ends, not tabs; a text of spaces alone gives an empty string.
std::string trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

std::vector<float> points(const RunVec<float>& v) { return v.v; }

struct CriterionName {
  const char* label;
  const char* profile;
};
// Indexed by criterion number less one, so the order must be that of the numbers criterionCuts
// takes.
constexpr CriterionName kCriterionNames[kCriteria] = {
    {"A16", "avg16"}, {"Acs", "avgcs"}, {"Ccs", "surface_and_centreline"}, {"Csf", "surface"}, {"Cct", "centreline"}};

}  // namespace

RunModel runModelOf(const CaseStore& s) {
  return RunModel{firstFractionRow(s), s.vfCountAsRead, s.boxLen1, s.boxLen2, s.baseDispersion};
}

// Adds the offset before the counter: cut -1.5, heatb 0.5 and counter 100 give -1.0, then 99.0.
// Keep this order, since float sums round differently in another.
float counterReading(float cut, float heatb, float counterAtOpen) {
  const float fromMeniscus = cut + heatb;
  return fromMeniscus + counterAtOpen;
}

RunResult makeRunResult(const CaseStore& s, const std::vector<RunWarning>& warnings,
                        std::string title) {
  RunResult r;
  r.programVersion = std::string(programVersion());
  r.revision = std::string(buildRevision());
  r.modelVersion = std::string(kModelVersion);
  r.resolution = s.grid.resolution;
  r.runDate = currentRunDate();
  r.jobId = trimmed(s.jobId.view());
  r.title = std::move(title);

  for (int e = 1; e <= s.elementCount; ++e) {
    const ElementSpec& el = s.elements(e);
    // The same mapping the cut levels and the intermix report use.
    const DimlessLimits limits = elementDimlessLimits(el);
    r.elements.push_back({trimmed(el.name.view()), el.cOld, el.oldMin, el.oldMax, el.cNew,
                          el.newMin, el.newMax, limits.oldLimit, limits.newLimit});
  }
  r.nstrand = s.nstrand;
  r.sectionDim1 = s.sectionDim1;
  r.sectionDim2 = s.sectionDim2;
  r.criterionChoice = s.criterionChoice;
  r.tundishMode = s.tundishMode;
  r.heatBoundaryOption = s.heatBoundaryOption;
  r.heatb = s.heatb;
  r.tperm = s.tperm;
  r.rho = s.rho;
  r.model = runModelOf(s);

  r.oldCutLevel = s.oldCutLevel;
  r.newCutLevel = s.newCutLevel;
  r.oldCritIndex = s.oldCritIndex;
  r.newCritIndex = s.newCritIndex;
  r.oldCritName = trimmed(s.oldCritName.view());
  r.newCritName = trimmed(s.newCritName.view());

  r.strandWeight = s.strandWeight;
  for (int k = 1; k <= kCriteria; ++k) {
    CriterionResult& c = r.criteria[static_cast<std::size_t>(k - 1)];
    c.number = k;
    c.label = kCriterionNames[k - 1].label;
    c.profile = kCriterionNames[k - 1].profile;
    // The steel as a whole is cut at the case's two cut levels, the elements below at their own
    // limits. Both calls pass the new level before the old.
    const Cuts all = criterionCuts(s, k, s.newCutLevel, s.oldCutLevel);
    c.dold = all.pOld;
    c.dnew = all.pNew;
    c.dist = all.dist;
    c.tonnesPerStrand = c.dist * s.strandWeight;
    c.tonnes = c.tonnesPerStrand * s.rnstrand;
    for (int e = 1; e <= s.elementCount; ++e) {
      const ResultElement& el = r.elements[static_cast<std::size_t>(e - 1)];
      const Cuts cuts = criterionCuts(s, k, el.newLimitDimless, el.oldLimitDimless);
      c.elements.push_back(
          {el.name, cuts.pOld, cuts.pNew, cuts.dist, trimmed(problemTag(s, e).view())});
    }
  }

  r.selected = s.criterionChoice;
  r.dold = s.dold;
  r.dnew = s.dnew;
  r.total = s.dnew - s.dold;
  // Cuts that cross leave no length to downgrade: dold 2.0 and dnew 1.5 give -0.5, held at 0,
  // which makes both tonnages 0 too. dold and dnew themselves stay as they are.
  if (r.total < 0) r.total = 0;
  if (s.counterKnown) {
    r.doldCounter = counterReading(s.dold, s.heatb, s.counterAtOpen);
    r.dnewCounter = counterReading(s.dnew, s.heatb, s.counterAtOpen);
  }
  r.tonnesPerStrand = r.total * s.strandWeight;
  r.tonnes = r.tonnesPerStrand * s.rnstrand;

  r.warnings = warnings;
  r.verdict = decideVerdict(s);
  r.domainLeadLength = s.domainLeadLength;
  r.domainLength = s.domainLength;

  // line advances for deck points alone. With ladleOpenPoint 3, i = 4 is paired with
  // speedAsRead(3); indexing by i would shift the speeds after the inserted point.
  for (int i = 1, line = 0; i <= s.speed.count; ++i) {
    if (i == s.ladleOpenPoint) continue;  // inserted by the set-up, not read
    r.castingSpeed.time.push_back(s.speed(i, 1));
    r.castingSpeed.value.push_back(s.speedAsRead(++line));  // the deck's m/min, not m/s x 60
  }
  for (int i = 1; i <= s.tundVolume.count; ++i) {
    r.tundishContent.time.push_back(s.tundVolume(i, 1));
    r.tundishContent.value.push_back(s.tundContentTonnes(i));
  }

  r.ds = points(s.DS);
  r.avg16 = points(s.cAVG16);
  r.avgcs = points(s.cAVGCS);
  r.centreline = points(s.cCenterline);
  r.surface = points(s.cSurface);
  for (int e = 1; e <= s.elementCount; ++e) {
    const ElementSpec& el = s.elements(e);
    ElementProfiles p;
    p.name = trimmed(el.name.view());
    const std::pair<const RunVec<float>*, std::vector<float>*> profiles[] = {
        {&s.cAVG16, &p.avg16},
        {&s.cAVGCS, &p.avgcs},
        {&s.cCenterline, &p.centreline},
        {&s.cSurface, &p.surface}};
    for (const auto& [from, to] : profiles) {
      for (int i = 1; i <= s.grid.slabPoints; ++i) {
        const float c = (*from)(i);
        // c is the share of the change from old to new: 0 gives cOld, 1 gives cNew. With cOld
        // 0.20, cNew 0.40 and c 0.25 the result is 0.25.
        to->push_back(el.cOld - (el.cOld - el.cNew) * c);  // as the profile files do
      }
    }
    r.elementProfiles.push_back(std::move(p));
  }

  // With another flag the curve stays empty, which resultToJson writes as null.
  if (s.tundishFlag == 1) {
    for (int i = 1; i <= s.ntds; ++i) {
      r.tundishOutlet.time.push_back(s.ctund0(i, 1));
      r.tundishOutlet.value.push_back(s.ctund0(i, 2));
    }
  }
  return r;
}

std::string extendedDomainText(double length, double leadLength) {
  return "evaluated length extended to " + fixedText(length, 1) + " m (lead " +
         fixedText(leadLength, 1) + " m)";
}

}  // namespace korva
