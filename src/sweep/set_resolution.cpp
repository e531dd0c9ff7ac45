/*
 * Picks one resolution for a whole sweep by searching the deck and a few probe variants and
 * keeping the finest level found. gridProbes or sampleProbes supplies sorted variant numbers
 * without duplicates, findSetResolution searches the cases in parallel, and finestOf reduces the
 * results in case order, so the choice does not depend on which thread finishes first. Throughout,
 * case 0 is the deck and case k belongs to probes[k - 1].
 */
#include "sweep/set_resolution.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "run/extend_domain.h"
#include "sweep/variant_edit.h"

namespace korva {

std::vector<std::int64_t> gridProbes(const Grid& grid) {
  const std::int64_t size = grid.size();
  std::vector<std::int64_t> probes;
  if (size < 1) return probes;
  const std::size_t ranges = grid.ranges.size();
  // The stride of each range in the variant numbers: the last varies fastest.
  std::vector<std::int64_t> stride(ranges, 1);
  for (std::size_t i = ranges; i-- > 1;) stride[i - 1] = stride[i] * grid.ranges[i].count;
  // Corners double with each range, so they are taken for at most three ranges; beyond that only
  // the first, last and middle variants remain.
  const unsigned corners = ranges <= 3 ? 1u << ranges : 0u;
  for (unsigned mask = 0; mask < corners; ++mask) {
    std::int64_t v = 1;
    for (std::size_t i = 0; i < ranges; ++i) {
      // The highest bit of the mask belongs to the first range; a set bit moves that range to its
      // last value. Counts 3 and 4 have strides 4 and 1, giving corners 1, 4, 9 and 12.
      if (mask & (1u << (ranges - 1 - i))) v += (grid.ranges[i].count - 1) * stride[i];
    }
    probes.push_back(v);
  }
  probes.push_back(1);
  probes.push_back(size);
  probes.push_back((size + 1) / 2);
  std::sort(probes.begin(), probes.end());
  probes.erase(std::unique(probes.begin(), probes.end()), probes.end());
  return probes;
}

std::vector<std::int64_t> sampleProbes(const std::vector<std::vector<double>>& samples) {
  std::vector<std::int64_t> probes;
  if (samples.empty()) return probes;
  for (std::size_t q = 0; q < samples.front().size(); ++q) {
    auto less = [q](const std::vector<double>& a, const std::vector<double>& b) {
      return a[q] < b[q];
    };
    // On ties this finds the first smallest and the last largest sample: a column of 5, 2, 9, 2
    // gives probes 2 and 3. Each row needs at least as many values as the first.
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end(), less);
    probes.push_back(low - samples.begin() + 1);
    probes.push_back(high - samples.begin() + 1);
  }
  std::sort(probes.begin(), probes.end());
  probes.erase(std::unique(probes.begin(), probes.end()), probes.end());
  return probes;
}

SetResolution findSetResolution(const SweepCase& c, std::span<const std::int64_t> probes,
                                int workers) {
  // Case 0 is the deck as written, case k the probe k.
  const std::size_t cases = probes.size() + 1;
  std::vector<ConvergedResolution> found(cases);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The atomic counter hands each case to exactly one thread, which writes only its own element
    // of found, so no lock is needed.
    for (std::size_t k; (k = next.fetch_add(1)) < cases;) {
      CaseInput input = c.input;
      // The input holds only pointers to this edit and to the extension's, so both must live until
      // the search of this case returns.
      DeckEdit edit;
      if (k > 0) {
        edit = variantEdit(c.grid, variantValues(c, probes[k - 1]));
        input.edit = &edit;
      }
      DomainExtension extension;
      // Runs after the variant's edit is attached, so the extension is worked out for the variant
      // and not for the plain deck.
      if (c.extendDomain) extension = extendDomain(input);
      if (extension.extended) input.edit = &extension.edit;
      found[k] = findConvergedResolution(input);
    }
  };
  if (workers <= 0) workers = defaultWorkerCount();
  // The calling thread also works, so only n - 1 threads are started, and never more than there
  // are cases.
  const std::size_t n = std::clamp<std::size_t>(static_cast<std::size_t>(workers), 1, cases);
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < n; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return finestOf(found, probes);
}

SetResolution finestOf(const std::vector<ConvergedResolution>& found,
                       std::span<const std::int64_t> probes) {
  SetResolution level;
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (found[k].levels.empty()) continue;  // stopped at the base model
    ++level.searched;
    level.allConverged = level.allConverged && found[k].converged;
    // The first searched case is taken whatever its resolution; later ones must be strictly finer,
    // so a tie stays with the earliest. Resolutions 2, 4, 4 are decided by case 1, that is
    // probes[0].
    if (level.searched == 1 || found[k].resolution > level.found.resolution) {
      level.found = found[k];
      level.decidedBy = k == 0 ? 0 : probes[k - 1];
    }
  }
  return level;
}

std::string setResolutionText(const SetResolution& level, std::string_view variants) {
  if (level.searched == 0) {
    return "resolution 1 for every " + std::string(variants) +
           ": neither the deck as written nor a " + std::string(variants) +
           " searched ran to its end";
  }
  const int others = level.searched - 1;
  std::string text = "resolution " + std::to_string(level.found.resolution) + " for every " +
                     std::string(variants) + ", the finest converged level of the deck as written";
  if (others > 0) {
    text +=
        " and " + std::to_string(others) + " " + std::string(variants) + (others == 1 ? "" : "s");
  }
  if (!level.allConverged) text += " (not every one converged)";
  // Zero can mark the deck because variant numbers start at 1.
  const std::string whose =
      level.decidedBy == 0 ? std::string("the deck's")
                           : std::string(variants) + " " + std::to_string(level.decidedBy) + "'s";
  return text + "; " + whose + " " + convergenceText(level.found);
}

}  // namespace korva
