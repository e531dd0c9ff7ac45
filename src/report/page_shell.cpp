#include "report/page_shell.h"

#include "plot/svg_text.h"

namespace korva::report {

namespace {

using plot::escapeXml;

// Type and headings, the deck's title under the page's heading, the answer
// box of items in a grid, the warnings box, figures (one column, or a grid
// of them in `.plots`), tables with text columns marked `name`, the footer;
// on paper A4 with the figures two to a row and no box split.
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
@media print {
  @page { size: A4; margin: 12mm; }
  body { max-width: none; padding: 0; font-size: 11pt; }
  .plots { grid-template-columns: 1fr 1fr; }
  h2 { break-after: avoid; page-break-after: avoid; }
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

std::string pageHead(std::string_view title, std::string_view extraStyle) {
  // The character set comes first, within the bytes a browser reads before
  // it settles on one.
  std::string s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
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

std::string answerItem(std::string_view key, std::string_view value, std::string_view note) {
  std::string s = "<div class=\"item\"><div class=\"k\">" + escapeXml(key) +
                  "</div><div class=\"v\">" + escapeXml(value) + "</div>";
  if (!note.empty()) s += "<div class=\"n\">" + escapeXml(note) + "</div>";
  return s + "</div>\n";
}

namespace {

std::string listItems(const std::vector<std::string>& texts) {
  std::string s;
  for (const std::string& t : texts) s += "<li>" + escapeXml(t) + "</li>\n";
  return s;
}

}  // namespace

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

std::string headerRow(const std::vector<Column>& columns) {
  std::string s = "<tr>";
  for (const Column& c : columns)
    s += (c.text ? "<th class=\"name\">" : "<th>") + escapeXml(c.heading) + "</th>";
  return s + "</tr>\n";
}

}  // namespace korva::report
