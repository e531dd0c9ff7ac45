/*
 * Screens the varied ranges of a grid and turns one variant's values into a deck edit. checkRanges
 * has to pass first, because checkBearing dereferences the quantity found for each name without
 * testing it. Both checks stop at the first fault and return its message. Values pair with ranges
 * by position, so both lists must keep the same order.
 */
#include "sweep/variant_edit.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "textio/number_text.h"

namespace korva {

std::string checkRanges(const Grid& grid) {
  std::set<std::string> seen;
  std::vector<const DeckQuantity*> varied;
  for (const VaryRange& r : grid.ranges) {
    const DeckQuantity* q = findDeckQuantity(r.name);
    if (!q) {
      std::string known;
      for (const DeckQuantity& k : deckQuantities()) {
        known += known.empty() ? "" : ", ";
        known += k.name;
      }
      return "--vary: '" + r.name + "' is not a quantity that can vary; these can: " + known;
    }
    if (!seen.insert(r.name).second) return "--vary: '" + r.name + "' is given twice";
    varied.push_back(q);
    if (q->kind == EditKind::Whole) {
      for (int k = 0; k < r.count; ++k) {
        const double v = rangeValue(r, k);
        // NaN is caught by the first test, an infinity by the second. A grid stepping 1, 1.5, 2 is
        // refused at 1.5.
        if (v != std::floor(v) || std::fabs(v) > 1e9) {
          return "--vary " + r.name + ": takes whole values only; the grid gives " +
                 shortestText(v);
        }
      }
    }
  }
  // A clash lies between ranges, so it can be tested only after the loop has gathered them all.
  if (const std::string clash = clashOf(varied); !clash.empty()) return "--vary: " + clash;
  if (grid.size() > kMaxVariants) {
    return "--vary: the grid has more than " + std::to_string(kMaxVariants) + " variants";
  }
  return {};
}

std::string checkBearing(const Grid& grid, const CaseStore& s) {
  for (const VaryRange& r : grid.ranges) {
    const std::string why = withoutBearing(*findDeckQuantity(r.name), s);
    if (!why.empty()) return "--vary " + r.name + ": cannot change the answer of this deck: " + why;
  }
  return {};
}

DeckEdit variantEdit(const Grid& grid, const std::vector<double>& values) {
  DeckEdit e;
  for (std::size_t i = 0; i < grid.ranges.size(); ++i) {
    const std::string& name = grid.ranges[i].name;
    // A band's fractions sampled together: each name sets its place in the row.
    if (const auto* f = std::find(kFractionNames.begin(), kFractionNames.end(), name);
        f != kFractionNames.end()) {
      if (!e.fractions) e.fractions.emplace();
      (*e.fractions)[static_cast<std::size_t>(f - kFractionNames.begin())] = values[i];
      continue;
    }
    // The table holds a pointer to a DeckEdit member; quantities outside the grid keep their
    // initial state.
    e.*(findDeckQuantity(name)->field) = values[i];
  }
  return e;
}

}  // namespace korva
