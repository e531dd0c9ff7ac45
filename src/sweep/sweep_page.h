// The page of a sweep, JOB-sweep.html: one self-contained HTML document
// drawn like the report page of a run (its style sheet, inline SVG, no
// script, nothing fetched).
//
// Top to bottom: what was varied and how many variants ran to their end;
// the warnings of the variants in the warnings box and their notes in the
// quiet list apart (each once, with the number of variants that gave it);
// the drawing (for one varied quantity, the intermixed length and
// the downgraded tonnes of each criterion against the varied value, one line
// per criterion, the selected one drawn strongest; for two, a colour map of
// the selected criterion's intermixed length with its contours; for more,
// none); the table of the variants.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sweep/sweep_files.h"

namespace korva {

std::string sweepPage(const SweepHeader& header, const std::vector<SweepRow>& rows);

// The same page drawn from rows given one at a time, in variant order, so
// that the rows are not all held: it keeps what it draws, whatever the number
// of variants, within
//   - the chart of one varied quantity: one Point (about 100 bytes) a variant;
//   - the map of two: 5 bytes a cell; more than two: nothing a variant;
//   - the first kMaxTableRows rows of its table, the best answer's row, and
//     each distinct message with the first kListedVariants variants that gave it.
class SweepPageBuilder {
 public:
  static constexpr std::size_t kMaxTableRows = 500;
  static constexpr std::size_t kListedVariants = 12;

  // A variant as the chart of one varied quantity draws it.
  struct Point {
    double x = 0;
    bool ok = false, holds = true;
    int selected = 0;
    std::array<SweepCriterion, kCriteria> criteria{};
  };
  // A message of the variants by its first line, and the variants that gave it.
  struct Message {
    std::string text;
    bool note = false;
    std::int64_t count = 0;
    std::vector<std::int64_t> first;
    std::int64_t last = 0;
  };

  explicit SweepPageBuilder(const SweepHeader& header);
  void add(const SweepRow& row);
  std::string page() const;

 private:
  const SweepHeader& h_;
  std::int64_t rows_ = 0, ok_ = 0, doesNotHold_ = 0;
  int selected_ = -1;  // the one selected criterion of every variant that ran, 0 for several
  std::optional<SweepRow> best_;
  std::vector<Message> messages_;
  std::map<std::pair<std::string, bool>, std::size_t> messageAt_;
  std::vector<Point> points_;
  std::vector<float> cells_;
  std::vector<bool> marked_;
  std::vector<SweepRow> table_;
};

}  // namespace korva
