// CSV as the commands read and write it: the separator found in the first
// row, decimal commas after semicolons, quotes, marks and comment lines; the
// writer's quoting and its guard against spreadsheet formulas.
#include "textio/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva {
namespace {

using Fields = std::vector<std::string>;

TEST(CsvReader, FindsTheSeparatorInTheFirstRowAndKeepsLineNumbers) {
  const struct {
    const char* name;
    std::string text;
    char separator;
    std::vector<Fields> rows;
    // One entry for each row above; the loop reads both with the same index, so a shorter list
    // would be read past its end.
    std::vector<int> lines;
  } cases[] = {
      {"commas, quotes",
       "a, b ,\"c, d\"\n1,\"say \"\"hi\"\"\",3\n",
       ',',
       {{"a", "b", "c, d"}, {"1", "say \"hi\"", "3"}},
       {1, 2}},
      {"semicolons keep their commas", "t;c\n0,5;1,5\n", ';', {{"t", "c"}, {"0,5", "1,5"}}, {1, 2}},
      {"a semicolon wins over commas in the header",
       "time, s;conc, ppm\n0,5;1\n",
       ';',
       {{"time, s", "conc, ppm"}, {"0,5", "1"}},
       {1, 2}},
      {"blanks and tabs", "t \t c\n1   2\n", ' ', {{"t", "c"}, {"1", "2"}}, {1, 2}},
      {"mark, comments, blank lines, CRLF",
       "\xEF\xBB\xBF# made by hand\r\n\r\nx,y\r\n  # note\r\n1,2\r\n",
       ',',
       {{"x", "y"}, {"1", "2"}},
       {3, 5}},
      {"trailing separators dropped, empty inside kept",
       "a;b;;\n1;;3;\n",
       ';',
       {{"a", "b"}, {"1", "", "3"}},
       {1, 2}},
      {"quoted blanks kept", "\" a \",b\n", ',', {{" a ", "b"}}, {1}},
      {"no last line end", "a,b\n1,2", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"nothing", "\xEF\xBB\xBF\n# only a comment\n", ',', {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CsvTable> t = readCsv(c.text, "f.csv");
    ASSERT_TRUE(t.ok()) << t.error().text();
    EXPECT_EQ(t->separator, c.separator);
    // Must stop the test on a mismatch, since the loop below indexes the table's rows by the
    // expected count.
    ASSERT_EQ(t->rows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(t->rows[i].fields, c.rows[i]);
      EXPECT_EQ(t->rows[i].line, c.lines[i]);
    }
  }
  const Result<CsvTable> open = readCsv("a,b\n1,\"2\n3,4\n", "f.csv");
  ASSERT_FALSE(open.ok());
  EXPECT_EQ(open.error().text(), "f.csv line 2: a quoted field is not closed on its line");
  // A doubled quote as the line's last two characters is a quote in the
  // field, not its end.
  const Result<CsvTable> doubledAtEnd = readCsv("a,b\n1,\"x\"\"\n", "f.csv");
  ASSERT_FALSE(doubledAtEnd.ok());
  EXPECT_EQ(doubledAtEnd.error().text(), "f.csv line 2: a quoted field is not closed on its line");
}

// Both tables are read only for their separator, which csvNumber consults to decide what a comma
// in a cell means.
TEST(CsvReader, ACommaIsADecimalCommaOnlyBetweenSemicolons) {
  const CsvTable semi = *readCsv("a;b\n", "f.csv");
  const CsvTable comma = *readCsv("a,b\n", "f.csv");
  EXPECT_EQ(*csvNumber(semi, "0,5"), 0.5);
  // With the comma taken as the point this is -1.25 times 100, so the exponent still applies.
  EXPECT_EQ(*csvNumber(semi, "-1,25e2"), -125);
  EXPECT_EQ(*csvNumber(semi, "2.5"), 2.5);
  EXPECT_EQ(*csvNumber(comma, "2.5"), 2.5);
  EXPECT_EQ(csvNumber(comma, "0,5").error().text(), "'0,5' is not a decimal number");
  // A refusal quotes the cell as the file has it.
  EXPECT_EQ(csvNumber(semi, "1,2,3").error().text(), "'1,2,3' is not a decimal number");
  EXPECT_EQ(csvNumber(semi, "0x1p0").error().text(),
            "'0x1p0' is not a decimal number (hexadecimal is not read)");
  // Columns count from 0, and -1 stands for a name the row does not hold.
  EXPECT_EQ(csvColumn(semi.rows[0], "b"), 1);
  EXPECT_EQ(csvColumn(semi.rows[0], "c"), -1);
}

// The guard's apostrophe goes inside the quotes when a text needs both, as in @x,y. Each line-end
// character becomes one blank, so \r\n gives two. A semicolon needs no quotes because rows are
// written with commas.
TEST(CsvWriter, FieldsAreQuotedOrGuardedWhereASpreadsheetWouldMisreadThem) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Mn_avg16", "Mn_avg16"},
      {"a,b_avg16", "\"a,b_avg16\""},
      {"q\"x_avg16", "\"q\"\"x_avg16\""},
      {"=1+2_avg16", "'=1+2_avg16"},
      {"+1", "'+1"},
      {"-x_avg16", "'-x_avg16"},
      {"@x,y", "\"'@x,y\""},
      {" lead", "\" lead\""},
      {"two\nlines\r\n", "\"two lines  \""},
      {"a;b", "a;b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(csvField(c.in), c.out) << c.in;
  // csvRow joins the fields as given and does no quoting, so a caller must pass texts through
  // csvField first. The empty last field still gets its comma.
  EXPECT_EQ(csvRow({"1", csvField("a,b"), ""}), "1,\"a,b\",\n");
}

// The texts cover what quoting must preserve: a separator, doubled quotes and outer blanks. A text
// with a line end could not be added, since csvField turns it into blanks.
TEST(CsvWriter, WhatItWritesReadsBack) {
  const Fields texts = {"plain", "with, comma", "say \"x\"", " padded "};
  std::vector<std::string> written;
  for (const std::string& t : texts) written.push_back(csvField(t));
  const Result<CsvTable> back = readCsv(csvRow(written), "f.csv");
  ASSERT_TRUE(back.ok()) << back.error().text();
  ASSERT_EQ(back->rows.size(), 1u);
  EXPECT_EQ(back->rows[0].fields, texts);
}

}  // namespace
}  // namespace korva
