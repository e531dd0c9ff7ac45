// The resolution at which a case's answer no longer depends on the grids:
// the case run in memory at N = 1, 2, 4, ... until the selected criterion's
// cuts move by less than 0.01 m and its tonnes by less than 0.1 % from one
// level to the next; the finer of the two is the level used.
#pragma once

#include <string>
#include <vector>

#include "run/case_in_memory.h"

namespace korva {

// Cuts within this of the level before (m), and tonnes within this fraction.
constexpr float kConvergedCutChange = 0.01f;
constexpr float kConvergedTonnesChange = 0.001f;

struct ConvergedResolution {
  // The level to run at: the finer of the two that agreed, else the last
  // that ran (the finest, or the one before a level that stopped).
  int resolution = 1;
  bool converged = false;
  // Every level run, coarsest first.
  std::vector<ResolutionLevel> levels;
};

// Runs `input` (its own resolution ignored) at doubling levels up to
// kMaxResolution; a level that stops ends the search.
ConvergedResolution findConvergedResolution(const CaseInput& input);

// "resolution 16 converged: the last doubling moved the cuts by 0.0176 m
// and 0.0001 m and the tonnes by 0.13 %" (or "not converged at ..."), for the
// console and standard error.
std::string convergenceText(const ConvergedResolution& found);

// "at resolution 4 (the grids refined 4 times)": the level a report's
// numbers hold at, for reports that give it only above the base model.
std::string levelText(int resolution);

}  // namespace korva
