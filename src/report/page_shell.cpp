/*
 * Builds the HTML of a page as strings that the caller joins in order: pageHead, the parts,
 * pageEnd. Plain text is escaped by the function that puts it between tags, while CSS, SVG, the
 * items of answerBox and the body of caseSection are ready markup and go in as they are. For the
 * case part, modelParameters turns a deck's model into optional values and modelTable prints the
 * ones present. The functions keep no state between calls.
 */
#include "report/page_shell.h"

#include "plot/svg_text.h"
#include "textio/number_text.h"

namespace korva::report {

namespace {

using plot::escapeXml;

// Type and headings, the deck's title under the page's heading, the answer
// box of items in a grid, the warnings box, figures (one column, or a grid
// of them in `.plots`), tables with text columns marked `name`, the model
// parameters and the run stamp, the footer; on paper A4 with the figures two
// to a row, no box, table or "The case" split, and no heading or caption left
// at the foot of a page.
constexpr std::string_view kBaseStyle = R"(
:root { color: #111; background: #fff; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 14px;
       line-height: 1.4; margin: 0 auto; max-width: 980px; padding: 16px 20px 40px; }
h1 { font-size: 22px; margin: 0 0 2px; }
h2 { font-size: 17px; margin: 26px 0 8px; border-bottom: 1px solid #999; padding-bottom: 2px; }
.deck-title { margin: 0 0 12px; color: #333; }
.answer { display: grid; grid-template-columns: repeat(auto-fit, minmax(200px, 1fr)); gap: 8px 18px;
          border: 2px solid #0072B2; padding: 10px 14px; margin: 10px 0; }
.answer .item .k { font-size: 12px; color: #333; }
.answer .item .v { font-size: 19px; font-weight: bold; }
.answer .item .n { font-size: 12px; color: #333; }
.warnings { border: 3px solid #D55E00; background: #fff3e8; padding: 8px 14px; margin: 12px 0; }
.warnings h2 { border: 0; margin: 0 0 4px; color: #8a3200; }
.warnings ol { margin: 0; padding-left: 22px; }
.warnings li { white-space: pre-wrap; font-family: "DejaVu Sans Mono", monospace; font-size: 12px;
               margin: 4px 0; }
.no-warnings { color: #333; }
figure { margin: 8px 0 14px; break-inside: avoid; page-break-inside: avoid; }
figure svg { display: block; width: 100%; height: auto; max-width: 100%; }
figcaption { font-size: 12px; color: #333; }
.plots { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(340px, 100%), 1fr)); gap: 4px 20px; }
table { border-collapse: collapse; font-size: 13px; margin: 6px 0 12px; }
th, td { border: 1px solid #bbb; padding: 2px 8px; text-align: right; }
th { background: #eee; }
td.name, th.name { text-align: left; }
caption { text-align: left; font-weight: bold; padding: 4px 0; }
footer { margin-top: 30px; font-size: 12px; color: #333; }
table.model th { background: none; font-weight: normal; }
.stamp { font-size: 13px; margin: 4px 0; }
@media print {
  @page { size: A4; margin: 12mm; }
  body { max-width: none; padding: 0; font-size: 11pt; }
  .plots { grid-template-columns: 1fr 1fr; }
  h2 { break-after: avoid; page-break-after: avoid; }
  caption { break-after: avoid; page-break-after: avoid; }
  table, .answer, .verdict, section.case { break-inside: avoid; page-break-inside: avoid; }
  footer { margin-top: 10px; break-before: avoid; page-break-before: avoid; }
  .warnings { background: none; }
}
)";

// The quiet list of notes, for a page that shows one (notesList).
constexpr std::string_view kNotesStyle = R"(
.notes { color: #333; font-size: 12px; margin: 8px 0; }
.notes h2 { font-size: 13px; border: 0; margin: 0 0 2px; color: #333; }
.notes ul { margin: 0; padding-left: 22px; }
)";

}  // namespace

std::string_view baseStyle() { return kBaseStyle; }

std::string_view notesStyle() { return kNotesStyle; }

// `extraStyle` lands after the base style because, between rules of equal weight, CSS lets the
// later one win. It is written unescaped into the style element, so it must hold CSS alone and no
// closing style tag. The body is opened here and closed by pageEnd.
std::string pageHead(std::string_view title, std::string_view extraStyle) {
  // The character set comes first, within the bytes a browser reads before
  // it settles on one.
  std::string s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // A policy given in a meta element governs what follows it, so it stands ahead of the style
  // block. The permission for inline styles is what lets that block through: with `default-src
  // 'none'` alone a browser would drop the page's own CSS.
  s += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
       "'unsafe-inline'\">\n";
  s += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  s += "<title>" + escapeXml(title) + "</title>\n<style>";
  s += kBaseStyle;
  s += extraStyle;
  s += "</style>\n</head>\n<body>\n";
  return s;
}

std::string pageEnd(std::string_view footer) {
  std::string s;
  if (!footer.empty()) s += "<footer>" + escapeXml(footer) + "</footer>\n";
  return s + "</body>\n</html>\n";
}

// Returns finished markup, which answerBox joins without escaping. Key, value and note are
// therefore escaped here, and the result must not be escaped again, or its tags would show as
// text.
std::string answerItem(std::string_view key, std::string_view value, std::string_view note) {
  std::string s = "<div class=\"item\"><div class=\"k\">" + escapeXml(key) +
                  "</div><div class=\"v\">" + escapeXml(value) + "</div>";
  if (!note.empty()) s += "<div class=\"n\">" + escapeXml(note) + "</div>";
  return s + "</div>\n";
}

namespace {

// Serves both lists. An entry's line breaks pass through unchanged; the `pre-wrap` rule of the
// base style makes them visible in the warnings box, while in the notes a browser folds them into
// spaces.
std::string listItems(const std::vector<std::string>& texts) {
  std::string s;
  for (const std::string& t : texts) s += "<li>" + escapeXml(t) + "</li>\n";
  return s;
}

}  // namespace

// An empty list still gives a box with its heading, so the caller decides whether there is
// anything to show. The fixed id allows one such box to a page.
std::string warningsBox(std::string_view heading, const std::vector<std::string>& warnings) {
  return "<section class=\"warnings\" id=\"warnings\">\n<h2>" + escapeXml(heading) +
         "</h2>\n<ol>\n" + listItems(warnings) + "</ol>\n</section>\n";
}

std::string notesList(std::string_view heading, const std::vector<std::string>& notes) {
  return "<section class=\"notes\" id=\"notes\">\n<h2>" + escapeXml(heading) + "</h2>\n<ul>\n" +
         listItems(notes) + "</ul>\n</section>\n";
}

std::string figure(std::string_view svg, std::string_view caption) {
  std::string s = "<figure>\n";
  s += svg;
  if (!caption.empty()) s += "<figcaption>" + escapeXml(caption) + "</figcaption>\n";
  return s + "</figure>\n";
}

// The class set here aligns just the heading cell. The body rows are written by the caller, whose
// text cells need the class `name` too to line up under it.
std::string headerRow(const std::vector<Column>& columns) {
  std::string s = "<tr>";
  for (const Column& c : columns)
    s += (c.text ? "<th class=\"name\">" : "<th>") + escapeXml(c.heading) + "</th>";
  return s + "</tr>\n";
}

// The names go unescaped into the `data-part` attribute, so they must stay free of quotes. The
// switch has no default, which lets a compiler warn of a new Part without a name.
std::string_view partName(Part part) {
  switch (part) {
    case Part::Answer:
      return "answer";
    case Part::Verdict:
      return "verdict";
    case Part::Warnings:
      return "warnings";
    case Part::Pictures:
      return "pictures";
    case Part::Tables:
      return "tables";
    case Part::Inputs:
      return "inputs";
    case Part::Case:
      return "case";
  }
  return "";
}

// The section stays open until the caller adds partEnd. answerBox and caseSection write a whole
// section with its own `data-part`, so they are not to be wrapped in this.
std::string partStart(Part part, std::string_view heading) {
  std::string s = "<section class=\"part\" data-part=\"" + std::string(partName(part)) + "\">\n";
  if (!heading.empty()) s += "<h2>" + escapeXml(heading) + "</h2>\n";
  return s;
}

std::string partEnd() { return "</section>\n"; }

std::string answerBox(const std::vector<std::string>& items) {
  std::string s = "<section class=\"answer\" id=\"answer\" data-part=\"answer\">\n";
  for (const std::string& item : items) s += item;
  return s + "</section>\n";
}

std::string metresText(double metres) { return fixedText(metres, 2) + " m"; }

std::string tonnesText(double tonnes) { return fixedText(tonnes, 1) + " t"; }

std::string fractionText(double fraction) { return fixedText(fraction, 3); }

std::string modelTable(const ModelParameters& m) {
  std::string rows;
  auto row = [&](std::string_view name, const std::string& value) {
    rows += "<tr><th class=\"name\">" + escapeXml(name) + "</th><td class=\"name\">" +
            escapeXml(value) + "</td></tr>\n";
  };
  if (m.fractions) {
    // The labels pair by position with the values that modelParameters and readReportData put in
    // the array. A change of order in one place would print a fraction under another's name.
    static constexpr std::array<std::string_view, 6> kNames = {"m1", "m2", "p1", "p2", "d1", "d2"};
    std::string v;
    for (std::size_t i = 0; i < kNames.size(); ++i)
      v += (i ? ", " : "") + std::string(kNames[i]) + " " + fractionText((*m.fractions)[i]);
    row(m.fractionRows < 0 ? "tundish fractions at ladle open (the later rows follow the content)"
                           : "tundish fractions, first of " + std::to_string(m.fractionRows) +
                                 (m.fractionRows == 1 ? " row" : " rows"),
        v);
  }
  if (m.boxLengths)
    row("backmixing boxes",
        metresText((*m.boxLengths)[0]) + " and " + metresText((*m.boxLengths)[1]));
  if (m.dispersion) row("base dispersion coefficient", significantText(*m.dispersion, 3) + " m2/s");
  if (m.resolution)
    row("resolution of the grids",
        *m.resolution == 1 ? "1 (the base model)" : std::to_string(*m.resolution));
  // With nothing to print the result is empty text instead of a bare caption, so caseSection can
  // add it without a test.
  if (rows.empty()) return {};
  return "<table class=\"model\">\n<caption>Model parameters</caption>\n" + rows + "</table>\n";
}

ModelParameters modelParameters(const std::optional<RunModel>& model, int resolution) {
  ModelParameters p;
  // Set before the early return, so a run without a known model still shows its resolution.
  p.resolution = resolution;
  if (!model) return p;
  const RunModel& m = *model;
  // A count of 0 leaves the fractions absent, and modelTable then skips their row and does not
  // look at `fractionRows`. A count of -1 passes this test, so its single row is copied.
  if (m.fractionRows != 0) {
    const VolumeFractions& f = m.fractions;
    p.fractions = std::array<double, 6>{f.m1, f.m2, f.p1, f.p2, f.d1, f.d2};
  }
  p.fractionRows = m.fractionRows;
  p.boxLengths = std::array<double, 2>{m.boxLen1, m.boxLen2};
  p.dispersion = m.baseDispersion;
  return p;
}

std::string runStamp(std::string_view runDate, std::string_view programVersion) {
  const std::string when = runDate.empty() ? "Run on a day the result does not record"
                                           : "Run on " + std::string(runDate);
  return "<p class=\"stamp\">" + escapeXml(when) + " with korva " + escapeXml(programVersion) +
         ".</p>\n";
}

std::string caseSection(std::string_view body, const ModelParameters& model,
                        std::string_view runDate, std::string_view programVersion) {
  return "<section class=\"part case\" data-part=\"case\">\n<h2>The case</h2>\n" +
         std::string(body) + modelTable(model) + runStamp(runDate, programVersion) + "</section>\n";
}

}  // namespace korva::report
