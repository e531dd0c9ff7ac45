// The order book of a cut plan: the grades a piece may also be sold as,
// read from a CSV with a header and the columns grade, element, min, max
// (one row per limit) and an optional value_per_t (one value per grade).
// An element a grade does not name is unconstrained for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plan/cut_plan.h"
#include "textio/error.h"

namespace korva {

struct OrderGrade {
  Grade grade;
  bool hasValue = false;
  double valuePerTonne = 0;
};

// The order grades of the file `name` in the order of their first rows,
// their limits in that of the rows; `elements` are the deck's element names.
// Refuses, with the file, the line and the value: a missing column, an
// element the deck does not carry, a limit that is no number, a min above
// its max, a grade named twice for one element, a grade named "old", "new"
// or "downgraded", and a grade given two values.
Result<std::vector<OrderGrade>> readOrders(std::string_view text, const std::string& name,
                                           const std::vector<std::string>& elements);

}  // namespace korva
