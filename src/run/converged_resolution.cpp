/*
 * Searches for the coarsest pair of neighbouring grid levels that give the same answer, and words
 * the outcome. findConvergedResolution runs a private copy of the case at each level, and agree
 * compares the newest level with the one before. A search that ends early still returns the levels
 * it completed, which convergenceText then describes.
 */
#include "run/converged_resolution.h"

#include <cmath>

#include "textio/number_text.h"

namespace korva {

namespace {

bool agree(const ResolutionLevel& coarse, const ResolutionLevel& fine) {
  // The limit scales with the coarser level: 50 t allows a change of about 0.05 t. With 0 t it is
  // zero, and the <= below still lets two zero results agree.
  const float tonnesLimit = kConvergedTonnesChange * std::fabs(coarse.tonnes);
  return std::fabs(fine.dold - coarse.dold) < kConvergedCutChange &&
         std::fabs(fine.dnew - coarse.dnew) < kConvergedCutChange &&
         std::fabs(fine.tonnes - coarse.tonnes) <= tonnesLimit;
}

}  // namespace

ConvergedResolution findConvergedResolution(const CaseInput& input) {
  ConvergedResolution found;
  CaseInput trial = input;
  trial.keepOutput = false;
  trial.keepStore = false;
  for (int n = 1; n <= kMaxResolution; n *= 2) {
    trial.resolution = n;
    const CaseOutcome run = runCaseInMemory(trial);
    // Leaves before found is touched, so resolution stays at the last level that completed, or at
    // 1 when none did.
    if (run.status != 0 || !run.result) break;
    found.levels.push_back({n, run.result->dold, run.result->dnew, run.result->tonnes});
    found.resolution = n;
    const std::size_t k = found.levels.size();
    if (k >= 2 && agree(found.levels[k - 2], found.levels[k - 1])) {
      found.converged = true;
      break;
    }
  }
  return found;
}

std::string convergenceText(const ConvergedResolution& found) {
  std::string text = "resolution " + std::to_string(found.resolution) +
                     (found.converged ? " converged" : " not converged");
  const std::size_t k = found.levels.size();
  // Also guards the unsigned k - 2 below, which would wrap around with fewer than two levels.
  if (k < 2) return text + ": no finer level ran";
  const ResolutionLevel& a = found.levels[k - 2];
  const ResolutionLevel& b = found.levels[k - 1];
  // Relative to the coarser level, with its sign: 50 t to 49.9 t gives -0.2 %. A coarser level of
  // 0 t is shown as no change, which avoids a division by zero.
  const float percent = a.tonnes != 0 ? (b.tonnes - a.tonnes) / a.tonnes * 100.0f : 0.0f;
  return text + ": the last doubling moved the cuts by " + fixedText(b.dold - a.dold, 4) +
         " m and " + fixedText(b.dnew - a.dnew, 4) + " m and the tonnes by " +
         fixedText(percent, 3) + " %";
}

std::string levelText(int resolution) {
  return "at resolution " + std::to_string(resolution) + " (the grids refined " +
         std::to_string(resolution) + " times)";
}

}  // namespace korva
