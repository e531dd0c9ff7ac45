// Checks of a report page that hold for every run: each drawing is
// well-formed XML, and nothing in the page makes a browser fetch.
#pragma once

#include <regex>
#include <string>
#include <vector>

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

}  // namespace korva::testing
