// The shell of every page: what its head must carry for a page that opens
// offline and fetches nothing, and the shared parts with their text escaped.
#include "report/page_shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/page_checks.h"

namespace korva::report {
namespace {

TEST(PageShell, HeadCarriesCharsetPolicyViewportAndTheTitleAsText) {
  const std::string head = pageHead("korva report <a&b>", ".extra { color: red; }\n");
  EXPECT_EQ(head.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n", 0), 0u);
  // The character set before anything else in the head, and so within the
  // first bytes a browser reads to settle on one.
  const std::size_t charset = head.find("<meta charset=\"utf-8\">");
  ASSERT_NE(charset, std::string::npos);
  EXPECT_LT(charset, head.find("<meta http-equiv"));
  EXPECT_LT(charset, head.find("<title>"));
  // Nothing may be fetched: only the page's own inline styles are allowed.
  EXPECT_NE(head.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                      "style-src 'unsafe-inline'\">"),
            std::string::npos);
  EXPECT_NE(head.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
            std::string::npos);
  EXPECT_NE(head.find("<title>korva report &lt;a&amp;b&gt;</title>"), std::string::npos);
  // The page's own style follows the base one, so that it may override it.
  const std::size_t base = head.find(baseStyle());
  ASSERT_NE(base, std::string::npos);
  EXPECT_EQ(head.find(".extra { color: red; }"), base + baseStyle().size());
  EXPECT_EQ(head.substr(head.size() - 24), "</style>\n</head>\n<body>\n");
  EXPECT_TRUE(testing::fetchesIn(head).empty());
  EXPECT_EQ(testing::shellProblem(head + pageEnd(), "korva report <a&b>"), "");
}

TEST(PageShell, BaseStylePrintsOnA4AndKeepsFiguresWhole) {
  const std::string style(baseStyle());
  for (const char* rule :
       {"@media print {\n  @page { size: A4;", "break-inside: avoid; page-break-inside: avoid;",
        "td.name, th.name { text-align: left; }"})
    EXPECT_NE(style.find(rule), std::string::npos) << rule;
}

TEST(PageShell, SharedPartsEscapeTheirTextAndLeaveOutWhatIsEmpty) {
  struct Case {
    std::string drawn, expected;
  };
  const Case cases[] = {
      {answerItem("old cut", "-1.23 m", "from <here>"),
       "<div class=\"item\"><div class=\"k\">old cut</div><div class=\"v\">-1.23 m</div>"
       "<div class=\"n\">from &lt;here&gt;</div></div>\n"},
      {answerItem("variants", "7"),
       "<div class=\"item\"><div class=\"k\">variants</div><div class=\"v\">7</div></div>\n"},
      {figure("<svg></svg>", "F & E"),
       "<figure>\n<svg></svg><figcaption>F &amp; E</figcaption>\n</figure>\n"},
      {figure("<svg></svg>"), "<figure>\n<svg></svg></figure>\n"},
      {headerRow({{"element", true}, {"dold (m)"}, {"a<b", true}}),
       "<tr><th class=\"name\">element</th><th>dold (m)</th><th class=\"name\">a&lt;b</th></tr>\n"},
      {pageEnd("korva 1.0 <x>"), "<footer>korva 1.0 &lt;x&gt;</footer>\n</body>\n</html>\n"},
      {pageEnd(), "</body>\n</html>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.drawn, c.expected);
}

// A page that writes a head of its own, or a second style element, is not
// in the shell.
TEST(PageShell, ThePageCheckFindsAPageOutsideTheShell) {
  const std::string good = pageHead("t", ".x{}") + "<p>body</p>\n" + pageEnd("f");
  EXPECT_EQ(testing::shellProblem(good, "t"), "");
  std::string noViewport = good;
  const std::size_t viewport = noViewport.find("<meta name=\"viewport\"");
  noViewport.erase(viewport, noViewport.find('\n', viewport) + 1 - viewport);
  const std::string cases[] = {
      noViewport,
      pageHead("other") + pageEnd(),
      good.substr(0, good.size() - 8),
      pageHead("t") + "<style>p{}</style>" + pageEnd(),
  };
  for (const std::string& page : cases)
    EXPECT_NE(testing::shellProblem(page, "t"), "") << page.substr(0, 300);
}

// The order check: the parts in the shell's order, and the parts every page
// of its kind must have there, a missing one named (a plain heading in place
// of the pictures part, a page without its case, a kind's own tables).
TEST(PageShell, ThePartCheckWantsTheUsualPartsInTheirOrder) {
  auto part = [](Part p, const std::string& body = "<p>x</p>") {
    return partStart(p, "h") + body + partEnd();
  };
  const std::string svg = "<figure><svg></svg></figure>";
  const std::string answer = part(Part::Answer), kase = part(Part::Case);
  const std::string pictures = part(Part::Pictures, svg), tables = part(Part::Tables);
  const struct {
    const char* name;
    std::string page;
    std::vector<Part> required;
    const char* problem;  // the start of the message; "" for none
  } cases[] = {
      {"answer and case", answer + kase, {}, ""},
      {"every usual part", answer + pictures + tables + kase, {Part::Tables}, ""},
      {"a drawing under a plain heading",
       answer + "<h2>Pictures</h2>" + svg + tables + kase,
       {},
       "no part pictures: answer tables case"},
      {"no case", answer + pictures, {}, "no part case: answer pictures"},
      {"no answer", kase, {}, "the first part is case, not the answer"},
      {"a kind's tables missing",
       answer + pictures + kase,
       {Part::Tables},
       "no part tables: answer pictures case"},
      {"out of order",
       answer + tables + pictures + kase,
       {},
       "the part pictures after answer tables"},
      {"a drawing before the answer", svg + answer + kase, {}, "a drawing before the answer box"},
      {"the case not last", answer + kase + tables, {}, "the part tables after answer case"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testing::partOrderProblem(c.page, c.required), c.problem);
  }
}

}  // namespace
}  // namespace korva::report
