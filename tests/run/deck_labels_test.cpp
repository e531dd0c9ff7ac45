#include "run/deck_labels.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/reader.h"

namespace korva {
namespace {

// What a value line's text after its value names: the field by its name,
// by the words of the messages or the documentation, whatever the case,
// hyphens and blanks; a unit, a colon's explanation and a comma's comment
// are not part of it; words that name no field name nothing.
TEST(DeckLabels, NameTheFieldTheLineHolds) {
  const struct {
    const char* after;
    const char* field;
  } cases[] = {
      {"       first box length (m)", "boxLen1"},
      {"  akshll: shell thickness coefficient, s = akshll * t**expn1", "akshll"},
      {" second section dimension: the width (m); casting speed", "sectionDim2"},
      {" initial filled length (m), used when the switch is not 0", "initialFillLength"},
      {"  End  Time (s)", "tendbm"},
      {" the heat boundary option", "heatBoundaryOption"},
      {" tundishMode", "tundishMode"},
      {" column of vf_d2", "posD2"},
      {" length of product cast before ladle open that is evaluated (m)", "domainLeadLength"},
      {" data file", "dataFileName"},
      {"  old heat at full speed", ""},
      {"  speedScale", ""},  // a factor on a curve has no line of its own
      {"  first box", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fieldNamedBy(labelOf(c.after)), c.field) << c.after;
  }
}

// A line holds a statement's values only when it fills each target with a
// value of its own; where they end is where the label begins.
TEST(DeckLabels, ValuesOnOneLineOnly) {
  float a = 0, b = 0;
  EXPECT_EQ(valuesOnLine(" 1.5  2.0  labels", {a, b}), 9u);
  EXPECT_EQ(a, 1.5f);
  EXPECT_EQ(valuesOnLine(" 1.5", {a, b}), std::string::npos);        // needs a further line
  EXPECT_EQ(valuesOnLine(" 1.5 /", {a, b}), std::string::npos);      // a slash
  EXPECT_EQ(valuesOnLine(" 1.5,, 3", {a, b}), std::string::npos);    // a null value
  EXPECT_EQ(valuesOnLine("Next value: 3", {a}), std::string::npos);  // not a number
}

}  // namespace
}  // namespace korva
