// Checks of a page that hold for every page korva draws: each drawing is
// well-formed XML, nothing in the page makes a browser fetch, and the page
// stands in the shell every page shares; and a page's parts picked out by
// their own element (an element by its id or class, the answer box's items),
// so that a figure is pinned where it stands, not anywhere on the page.
#pragma once

#include <algorithm>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "report/page_shell.h"

namespace korva::testing {

// Every <svg ...>...</svg> element of the page, as text.
inline std::vector<std::string> svgElements(const std::string& page) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = page.find("<svg", at)) != std::string::npos) {
    const std::size_t end = page.find("</svg>", at);
    if (end == std::string::npos) break;
    out.push_back(page.substr(at, end + 6 - at));
    at = end + 6;
  }
  return out;
}

// The first element `<tag ...>` whose opening tag holds `attribute` (such
// as `id="answer"` or `class="legend"`), from its opening tag to its own
// closing tag (elements of the same tag inside it counted), or "" when the
// page has none or it is not closed.
inline std::string elementOf(const std::string& page, std::string_view tag,
                             std::string_view attribute) {
  const std::string open = "<" + std::string(tag), close = "</" + std::string(tag) + ">";
  auto opensHere = [&](std::size_t at) {
    const char next = at + open.size() < page.size() ? page[at + open.size()] : '\0';
    return next == ' ' || next == '>';
  };
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    const std::size_t tagEnd = page.find('>', at);
    if (!opensHere(at) || tagEnd == std::string::npos ||
        page.substr(at, tagEnd - at).find(attribute) == std::string::npos)
      continue;
    int depth = 0;
    for (std::size_t i = at; i < page.size(); ++i) {
      if (page.compare(i, open.size(), open) == 0 && opensHere(i)) ++depth;
      if (page.compare(i, close.size(), close) == 0 && --depth == 0)
        return page.substr(at, i + close.size() - at);
    }
    return {};
  }
  return {};
}

// One item of an answer box: its key, its figure and the note under it, as
// the page writes them (escaped).
struct AnswerItem {
  std::string key, value, note;
};

// The items of the answer box of a page (the element with id="answer"), in
// their order.
inline std::vector<AnswerItem> answerItems(const std::string& page) {
  const std::string box = elementOf(page, "section", "id=\"answer\"");
  static const std::regex kItem(
      R"re(<div class="item"><div class="k">([^<]*)</div><div class="v">([^<]*)</div>(?:<div class="n">([^<]*)</div>)?</div>)re");
  std::vector<AnswerItem> items;
  for (auto it = std::sregex_iterator(box.begin(), box.end(), kItem); it != std::sregex_iterator();
       ++it)
    items.push_back({(*it)[1].str(), (*it)[2].str(), (*it)[3].str()});
  return items;
}

// What in the page would make a browser fetch something: a src or href
// attribute, a url(...) but of a fragment of the page itself (a drawing's
// own pattern, "url(#id)") or an @import in its styles, and any address other
// than the SVG namespace name (which names, and is never fetched).
inline std::vector<std::string> fetchesIn(const std::string& page) {
  std::vector<std::string> found;
  static const std::regex kFetch(
      R"((<[^>]*\b(src|href|srcset|action|data|poster|background)\s*=)|url\s*\((?!#)|@import)",
      std::regex::icase);
  for (auto it = std::sregex_iterator(page.begin(), page.end(), kFetch); it != std::sregex_iterator();
       ++it)
    found.push_back(it->str());
  static const std::regex kAddress(R"((https?|ftp|file)://[^"'\s<>]*)", std::regex::icase);
  for (auto it = std::sregex_iterator(page.begin(), page.end(), kAddress);
       it != std::sregex_iterator(); ++it)
    if (it->str() != "http://www.w3.org/2000/svg") found.push_back(it->str());
  return found;
}

// What keeps the page from standing in the shared shell, empty when
// nothing does: the page starts with the shell's head for `title` (the same
// doctype, character set, policy, viewport line and title) and the base
// style first in its one style element, and ends as the shell ends.
inline std::string shellProblem(const std::string& page, std::string_view title) {
  const std::string head = korva::report::pageHead(title);
  const std::string lead =
      head.substr(0, head.find("<style>") + 7) + std::string(korva::report::baseStyle());
  if (page.compare(0, lead.size(), lead) != 0) {
    std::size_t at = 0;
    while (at < lead.size() && at < page.size() && page[at] == lead[at]) ++at;
    return "the head differs from the shell's at byte " + std::to_string(at) + ": " +
           page.substr(at, 80);
  }
  const std::string close = "</style>\n</head>\n<body>\n";
  if (page.find(close) == std::string::npos ||
      page.find("<style>", lead.size()) != std::string::npos)
    return "the head does not end as the shell's with one style element";
  const std::string end = korva::report::pageEnd();
  if (page.size() < end.size() || page.compare(page.size() - end.size(), end.size(), end) != 0)
    return "the page does not end as the shell's";
  return {};
}

// What keeps the parts of a page (its `data-part` elements, in the order of
// the text or of a browser's DOM) from the shell's order, empty when nothing
// does: the answer box first and before every drawing, then each part in
// the order of report::Part, none after a later one, "The case" last; and
// every part a page of its kind must have there: the answer and the case
// always, the pictures wherever the page draws (an `<svg`), and those a kind
// requires besides (`required`: a sweep's, a fit's and a calibration's
// tables, say). A part missing is named.
inline std::string partOrderProblem(const std::string& page,
                                    const std::vector<korva::report::Part>& required = {}) {
  using korva::report::Part;
  static const std::regex kPart(R"(data-part="([a-z]+)\")");
  int last = -1;
  std::string seen;
  std::vector<Part> found;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), kPart);
       it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    int rank = -1;
    for (int k = 0; k <= static_cast<int>(Part::Case); ++k)
      if (korva::report::partName(static_cast<Part>(k)) == name) rank = k;
    if (rank < 0) return "an unknown part " + name;
    if (last < 0 && rank != 0) return "the first part is " + name + ", not the answer";
    if (rank < last) return "the part " + name + " after" + seen;
    if (rank == 0 && page.find("<svg") < static_cast<std::size_t>(it->position()))
      return "a drawing before the answer box";
    last = rank;
    seen += " " + name;
    found.push_back(static_cast<Part>(rank));
  }
  std::vector<Part> must = {Part::Answer, Part::Case};
  if (page.find("<svg") != std::string::npos) must.push_back(Part::Pictures);
  must.insert(must.end(), required.begin(), required.end());
  for (const Part part : must)
    if (std::find(found.begin(), found.end(), part) == found.end())
      return "no part " + std::string(korva::report::partName(part)) + ":" + seen;
  if (last != static_cast<int>(Part::Case)) return "the last part is not the case:" + seen;
  return {};
}

}  // namespace korva::testing
