/*
 * Turns the text of an orders CSV into grades, stopping at the first row that breaks a rule. The
 * header row fixes where each column stands, so the columns may come in any order. Each later row
 * adds one limit to the grade it names, and creates that grade if no earlier row did. A limit
 * stores its element as an index into `elements`, so the caller must pass the names in the order
 * of the product that the plan is made on.
 */
#include "plan/orders.h"

#include <algorithm>
#include <array>

#include "textio/csv.h"
#include "textio/number_text.h"

namespace korva {

Result<std::vector<OrderGrade>> readOrders(std::string_view text, const std::string& name,
                                           const std::vector<std::string>& elements) {
  constexpr std::array<std::string_view, 4> kColumns{"grade", "element", "min", "max"};
  const Result<CsvTable> table = readCsv(text, name);
  if (!table.ok()) return table.error();
  if (table->rows.empty()) {
    return Error::inFile(name, "no header row (expected grade, element, min, max)");
  }
  const CsvRow& header = table->rows.front();
  std::array<int, 4> column{};
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    column[c] = csvColumn(header, kColumns[c]);
    if (column[c] < 0) {
      return Error::at(name, header.line,
                       "the header row has no column '" + std::string(kColumns[c]) +
                           "' (expected grade, element, min, max and an optional value_per_t)");
    }
  }
  // Unlike the four columns above, this one may be missing: a negative index is kept and reads as
  // an empty field on each row.
  const int valueColumn = csvColumn(header, "value_per_t");
  std::string known;
  for (const std::string& e : elements) known += (known.empty() ? "" : ", ") + e;

  std::vector<OrderGrade> orders;
  for (std::size_t r = 1; r < table->rows.size(); ++r) {
    const CsvRow& row = table->rows[r];
    // A negative column and a row with too few fields both give an empty string, so neither
    // indexes outside row.fields.
    auto field = [&](int c) -> std::string {
      const auto f = static_cast<std::size_t>(c);
      return c >= 0 && f < row.fields.size() ? row.fields[f] : std::string();
    };
    auto fail = [&](const std::string& what) { return Error::at(name, row.line, what); };
    const std::string gradeName = field(column[0]);
    if (gradeName.empty()) return fail("expected a grade name, found an empty field");
    if (gradeName == "old" || gradeName == "new" || gradeName == "downgraded") {
      return fail("the grade '" + gradeName +
                  "' is a name the plan gives itself (old, new, downgraded); name the order "
                  "grade otherwise");
    }
    const std::string element = field(column[1]);
    const auto at = std::find(elements.begin(), elements.end(), element);
    if (at == elements.end()) {
      return fail("the element '" + element + "' is not one the deck carries (" + known + ")");
    }
    const Result<double> min = csvNumber(*table, field(column[2]));
    if (!min.ok()) return fail("the min of " + element + ": " + min.error().message);
    const Result<double> max = csvNumber(*table, field(column[3]));
    if (!max.ok()) return fail("the max of " + element + ": " + max.error().message);
    // Equal limits pass: a min and max of 0.2 allow exactly 0.2.
    if (*min > *max) {
      return fail("the min of " + element + " (" + shortestText(*min) + ") is above its max (" +
                  shortestText(*max) + ")");
    }
    // The rows of one grade need not be adjacent. The linear search keeps the grades in the order
    // of their first rows, which the plan uses to choose between them.
    auto grade = std::find_if(orders.begin(), orders.end(),
                              [&](const OrderGrade& o) { return o.grade.name == gradeName; });
    if (grade == orders.end()) {
      orders.push_back(OrderGrade{Grade{gradeName, {}}});
      // push_back may move the vector's storage and invalidate `grade`, so the iterator is taken
      // anew.
      grade = orders.end() - 1;
    }
    const int index = static_cast<int>(at - elements.begin());
    for (const GradeLimit& l : grade->grade.limits) {
      if (l.element == index) {
        return fail("the grade '" + gradeName + "' names " + element +
                    " twice; give each element one row per grade");
      }
    }
    grade->grade.limits.push_back(GradeLimit{index, *min, *max});
    const std::string valueText = field(valueColumn);
    if (!valueText.empty()) {
      const Result<double> value = csvNumber(*table, valueText);
      if (!value.ok()) return fail("the value_per_t: " + value.error().message);
      // A value may stand on any row of its grade and may be repeated: 120, empty, 120 is
      // accepted, while 120 then 130 is refused. The parsed numbers are compared exactly.
      if (grade->hasValue && grade->valuePerTonne != *value) {
        return fail("the grade '" + gradeName + "' has the value_per_t " +
                    shortestText(grade->valuePerTonne) + " on an earlier row and " +
                    shortestText(*value) + " here; give a grade one value");
      }
      grade->hasValue = true;
      grade->valuePerTonne = *value;
    }
  }
  return orders;
}

}  // namespace korva
