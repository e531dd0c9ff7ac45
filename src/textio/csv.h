// CSV files read and written by the commands outside a run.
//
// Reading. A file is a header row (or, where the caller allows it, a first
// row of data) and rows of fields, one row per line; lines end with "\n" or
// "\r\n". A byte-order mark before the first line is skipped, and so are
// blank lines and lines whose first character after blanks is '#'. The
// separator is found in the first row read: a semicolon when it holds one
// (a comma within a number is then its decimal comma, as spreadsheets in
// much of Europe export them: "0,5" is 0.5), else a comma when it holds one,
// else blanks and tabs. With a semicolon or a comma a field may be enclosed
// in double quotes (a doubled quote stands for one) and may then hold the
// separator; fields are trimmed of blanks and tabs outside quotes, and empty
// fields at the end of a row (a spreadsheet's trailing separators) are
// dropped. Every row keeps its line number for messages; the caller looks
// its columns up by name.
//
// Writing. A field holding a comma, a double quote or a blank at either end
// is quoted (quotes doubled); one that starts with a character a spreadsheet
// takes for a formula (= + - @) is written after an apostrophe, so that
// opening the file never runs a formula; a line end within a field is
// written as a blank, so that every row stays one line. Numbers are written
// by the caller (number_text.h) and never guarded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/error.h"

namespace korva {

struct CsvRow {
  int line = 0;  // the row's line in the file, from 1
  std::vector<std::string> fields;
};

struct CsvTable {
  char separator = ',';  // ';', ',' or ' ' (blanks and tabs)
  std::vector<CsvRow> rows;
};

// Reads the rows of the text of a file named `name` (for messages); refuses
// a quoted field left open at the end of its line.
Result<CsvTable> readCsv(std::string_view text, const std::string& name);

// A cell as a number by the one number rule (number_parse.h), a decimal comma
// read as a point when the table's separator is a semicolon.
Result<double> csvNumber(const CsvTable& table, std::string_view cell);

// A cell as a clock time hh:mm or hh:mm:ss (seconds may carry decimals, with
// the table's decimal mark) in seconds after midnight; absent when the text
// holds no colon, an error when it holds one but is no clock time.
std::optional<Result<double>> csvClockSeconds(const CsvTable& table, const std::string& text);

// The column of the row of names `header` named `name`, or -1.
int csvColumn(const CsvRow& header, std::string_view name);

// One field of text as written (see above).
std::string csvField(std::string_view text);

// Fields already written (csvField or numbers) joined into a row, with its line end.
std::string csvRow(const std::vector<std::string>& fields);

}  // namespace korva
