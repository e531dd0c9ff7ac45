// One level of the grids for a whole set of variants (a sweep's grid, a
// band's samples): the converged level (run/converged_resolution.h) of the
// deck as written and of a few variants spread over the set, the finest of
// them, so that every variant runs at one level and their rows compare.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/converged_resolution.h"
#include "sweep/grid.h"
#include "sweep/sweep_runner.h"

namespace korva {

// The variants a sweep's level is found on: the grid's corners (every range
// at its FROM or its TO) for up to three ranges, else the two opposite
// corners, and the variant in the middle of the list; each once, in order.
std::vector<std::int64_t> gridProbes(const Grid& grid);

// The variants a band's level is found on: for each input, the sample with
// its lowest and the one with its highest value; each once, in order.
std::vector<std::int64_t> sampleProbes(const std::vector<std::vector<double>>& samples);

struct SetResolution {
  // The finest of the levels found, and the search that found it.
  ConvergedResolution found;
  // The variant whose level it is (0: the deck as written).
  std::int64_t decidedBy = 0;
  // The cases searched: the deck as written and the probes that ran.
  int searched = 0;
  // Whether every case searched converged.
  bool allConverged = true;
};

// Searches the deck as written and each probe variant (with its edit, and
// lengthened first as runVariant lengthens it under extendDomain) on up to
// `workers` threads (0 or less: the default count). A probe that stops at
// the base model takes no part.
SetResolution findSetResolution(const SweepCase& sweepCase, std::span<const std::int64_t> probes,
                                int workers);

// The finest of the levels found for the deck as written (found[0]) and the
// probes (found[k], probe k - 1); a search that ran no level takes no part.
SetResolution finestOf(const std::vector<ConvergedResolution>& found,
                       std::span<const std::int64_t> probes);

// "resolution 8 for every variant, the finest converged level of the deck as
// written and 5 variants (variant 40's: the last doubling moved ...)".
std::string setResolutionText(const SetResolution& level, std::string_view variants);

}  // namespace korva
