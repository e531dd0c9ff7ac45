// The order every page of korva keeps, checked on the DOM a browser built
// from it: the answer box first, then what does not hold and the warnings,
// the drawings, the tables and the footer last.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korva::testing {

// What breaks the order in `dom`, empty when nothing does: the answer box
// (id="answer") stands before every other part, and the parts found stand in
// the order warnings box, first figure, first table, footer. A part a page
// lacks is skipped; the answer box and the footer must be there.
inline std::string sectionOrderProblem(const std::string& dom) {
  struct Part {
    std::string_view name, mark;
  };
  const std::vector<Part> parts = {{"the answer box", "id=\"answer\""},
                                   {"the warnings box", "class=\"warnings\""},
                                   {"the first figure", "<figure"},
                                   {"the first table", "<table"},
                                   {"the footer", "<footer"}};
  std::size_t last = 0;
  std::string_view lastName = "the page's start";
  for (const Part& p : parts) {
    const std::size_t at = dom.find(p.mark);
    if (at == std::string::npos) {
      if (p.name == "the answer box" || p.name == "the footer")
        return std::string(p.name) + " is missing";
      continue;
    }
    if (at < last) return std::string(p.name) + " stands before " + std::string(lastName);
    last = at;
    lastName = p.name;
  }
  // Nothing of the page's own draws before the answer box.
  const std::size_t answer = dom.find("id=\"answer\"");
  for (std::string_view before : {"<svg", "<figure", "<table", "class=\"warnings\""})
    if (dom.find(before) < answer) return std::string(before) + " stands before the answer box";
  return {};
}

}  // namespace korva::testing
