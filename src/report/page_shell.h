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

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result/run_result.h"

namespace korva::report {

// The width of a chart drawn two to a row (in `.plots`): its smallest text,
// 11 px, stays above 7 pt when A4 prints two of them side by side.
constexpr double kSmallChartWidth = 380;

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

// ---- The parts of a page, in the order every page shows them -------------
//
// Answer box first, then what does not hold, the warnings (and notes), the
// pictures, the tables, the inputs and last "The case" with its model
// parameters, the run date and korva's version. Each part is a
// `<section data-part="NAME">`, so that a reader's tool (and the tests) can
// follow the order in the page itself.
enum class Part { Answer, Verdict, Warnings, Pictures, Tables, Inputs, Case };

// The part's name as `data-part` gives it: "answer", "verdict", "warnings",
// "pictures", "tables", "inputs", "case".
std::string_view partName(Part part);

// The opening of a part with its heading (plain text; none when empty), and
// its end.
std::string partStart(Part part, std::string_view heading = {});
std::string partEnd();

// The answer box: its items (answerItem) in order. It stands before every
// picture of the page, and a figure's patterns are defined inside its own
// drawing, so nothing of a drawing comes before it.
std::string answerBox(const std::vector<std::string>& items);

// ---- The number formats of every page -----------------------------------
//
// Figures to the digits that mean something to a plant: a cut or a length
// to 0.01 m ("2.54 m"), tonnes to 0.1 t ("12.3 t"), a tundish fraction to
// 0.001 ("0.400").
std::string metresText(double metres);
std::string tonnesText(double tonnes);
std::string fractionText(double fraction);

// ---- The case ------------------------------------------------------------

// The model's parameters that tell two prints of one plant apart; a page
// shows those it has (a value absent is not shown).
struct ModelParameters {
  // The tundish fractions of the first row, vf_m1 vf_m2 vf_p1 vf_p2 vf_d1
  // vf_d2, and the deck's number of rows (-1: one row, the others derived
  // from the tundish content).
  std::optional<std::array<double, 6>> fractions;
  int fractionRows = -1;
  std::optional<std::array<double, 2>> boxLengths;  // m
  std::optional<double> dispersion;                 // m2/s
  std::optional<int> resolution;                    // of the model's grids
};

// The parameters of a deck as it was run, at the grids' `resolution`; the
// resolution alone when the deck's are not known.
ModelParameters modelParameters(const std::optional<RunModel>& model, int resolution);

// The table of the model parameters (`<table class="model">`).
std::string modelTable(const ModelParameters& model);

// The line that dates a print: "Run on 2026-12-25 with korva 0.3.0."; a
// result that kept no date says so.
std::string runStamp(std::string_view runDate, std::string_view programVersion);

// The last part, "The case": the page's own description of the case
// (`body`, HTML), the model parameters and the run stamp; kept whole on one
// printed page.
std::string caseSection(std::string_view body, const ModelParameters& model,
                        std::string_view runDate, std::string_view programVersion);

}  // namespace korva::report
