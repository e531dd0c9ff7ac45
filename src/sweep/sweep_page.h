// The page of a sweep, JOB-sweep.html: one self-contained HTML document
// drawn like the report page of a run (its style sheet, inline SVG, no
// script, nothing fetched).
//
// Top to bottom: what was varied and how many variants ran to their end;
// the warnings of the variants in the warnings box and their notes in the
// quiet list apart (each once, with the number of variants that gave it);
// the drawing (for one varied quantity, the intermixed length and
// the downgraded tonnes of each criterion against the varied value, one line
// per criterion, the selected one drawn strongest; for two, colour maps of
// the selected criterion's intermixed length and of its downgraded tonnes,
// each with its labelled contours; for more,
// none), with the criterion codes explained under them; the table of the
// variants (every one for a sweep of a printed page of rows, else those that
// matter and a regular sample of the rest).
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
//   - the maps of two: 9 bytes a cell; more than two: nothing a variant;
//   - its table: every row of a sweep of at most kMaxTableRows variants;
//     of a larger one the rows of the shortest and the longest answer, the
//     first kOffRows whose answer does not hold and the first kOffRows that
//     stopped, and every variant of a regular sample of kSampleRows;
//   - each distinct message with the first kListedVariants variants that gave it.
class SweepPageBuilder {
 public:
  static constexpr std::size_t kMaxTableRows = 40;  // a printed page
  static constexpr std::size_t kOffRows = 7, kSampleRows = 24;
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
  std::optional<SweepRow> best_, longest_;
  std::vector<Message> messages_;
  std::map<std::pair<std::string, bool>, std::size_t> messageAt_;
  std::vector<Point> points_;
  std::vector<float> cells_, tonnes_;
  std::vector<bool> marked_;
  std::int64_t stride_ = 1;      // the sample's step in variants (1: every row)
  std::vector<SweepRow> table_;  // the sample
  std::vector<SweepRow> off_;    // rows that do not hold or stopped, beyond the sample
  std::size_t offHolds_ = 0, offStopped_ = 0;
  std::vector<SweepRow> tableRows() const;
};

}  // namespace korva
