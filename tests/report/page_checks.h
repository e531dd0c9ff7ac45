// Checks of a page that hold for every page korva draws: each drawing is
// well-formed XML, nothing in the page makes a browser fetch, and the page
// stands in the shell every page shares.
#pragma once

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

// What in the page would make a browser fetch something: a src or href
// attribute, a url(...) or an @import in its styles, and any address other
// than the SVG namespace name (which names, and is never fetched).
inline std::vector<std::string> fetchesIn(const std::string& page) {
  std::vector<std::string> found;
  static const std::regex kFetch(R"((<[^>]*\b(src|href|srcset|action|data|poster|background)\s*=)|url\s*\(|@import)",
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

}  // namespace korva::testing
