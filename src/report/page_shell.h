// The shell every page of korva is drawn in: the report of a run, a sweep's
// page, a tracer fit's page and a calibration's page.
//
// A page is one self-contained HTML document: its styles are inline, its
// drawings inline SVG, and its head carries a content security policy that
// forbids every fetch (no font, image, style sheet, script or link), so it
// opens offline in any browser. The shell gives each page the same head (the
// character set first, the policy, the viewport line for small screens, the
// title), the same base style (type, headings, the answer box, the warnings
// box, figures, tables, the footer, and the print rules for A4), and the same
// helpers for the parts they share, so the pages look like one product and
// print alike. A page adds the style of its own parts as an extra style that
// follows the base one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korva::report {

// The base style sheet of every page.
std::string_view baseStyle();

// The start of a page up to and including `<body>`: the doctype, the head
// with the character set, the policy, the viewport line, the title (plain
// text, escaped here) and the base style followed by `extraStyle` (CSS).
std::string pageHead(std::string_view title, std::string_view extraStyle = {});

// The end of a page: the footer line (plain text, escaped here; none when
// empty), then `</body>` and `</html>`.
std::string pageEnd(std::string_view footer = {});

// One item of the answer box (`<section class="answer">`): its key, its
// value in large type and an optional note under it, all plain text.
std::string answerItem(std::string_view key, std::string_view value, std::string_view note = {});

// The warnings box (`<section class="warnings">`, orange): its heading and
// one numbered item per warning, all plain text (an item's line ends kept).
std::string warningsBox(std::string_view heading, const std::vector<std::string>& warnings);

// The quiet list of notes (`<section class="notes">`): things true of the
// case that need no action, apart from the warnings; plain text. A page that
// shows one adds notesStyle() to its extra style.
std::string notesList(std::string_view heading, const std::vector<std::string>& notes);
std::string_view notesStyle();

// A drawing (an inline SVG element) in a figure, with its caption (plain
// text) when there is one; a figure is never split across printed pages.
std::string figure(std::string_view svg, std::string_view caption = {});

// A column of a table: its heading (plain text) and whether it holds text,
// drawn left-aligned (numbers are aligned right).
struct Column {
  std::string heading;
  bool text = false;
};

// The header row of a table with these columns.
std::string headerRow(const std::vector<Column>& columns);

}  // namespace korva::report
