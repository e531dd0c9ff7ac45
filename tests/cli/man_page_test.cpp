// The man page docs/korva.1 against the command table: each command's
// synopsis names exactly the options the table gives it, and the EXIT
// STATUS section is the one rendered from the table's statuses.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/command_table.h"
#include "temp_folder.h"

namespace korva::testing {
namespace {

std::string manPage() { return readFile(sourcePath("docs/korva.1")); }

// The synopsis lines of `korva NAME` (every form of it), roff minus signs
// read as hyphens.
std::string synopsisOf(const std::string& page, const std::string& name) {
  const std::size_t from = page.find(".SH SYNOPSIS\n");
  const std::size_t to = page.find(".SH ", from + 1);
  std::istringstream in(page.substr(from, to - from));
  std::string lines, line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == ".br") {
      inside = false;
    } else if (line.rfind(".B korva", 0) == 0) {
      inside = line == ".B korva " + name;
    } else if (inside) {
      lines += line + "\n";
    }
  }
  return std::regex_replace(lines, std::regex(R"(\\-)"), "-");
}

struct OptionNames {
  std::set<std::string> options;      // every name of every option, "-q" and "--quiet"
  std::set<std::string> positionals;  // "JOB", "SAMPLES", "CURVE"
  std::vector<std::set<std::string>> eachOption;
};

OptionNames optionsOf(const Command& c) {
  CLI::App app;
  CommandValues values;
  const CLI::App* sub = addCommand(app, c, values);
  OptionNames n;
  for (const CLI::Option* o : sub->get_options()) {
    if (o == sub->get_help_ptr()) continue;
    if (o->get_positional()) {
      n.positionals.insert(o->get_name());
      continue;
    }
    std::set<std::string> names;
    for (const std::string& s : o->get_snames()) names.insert("-" + s);
    for (const std::string& l : o->get_lnames()) names.insert("--" + l);
    n.options.insert(names.begin(), names.end());
    n.eachOption.push_back(names);
  }
  return n;
}

TEST(ManPage, SynopsisOfEachCommandNamesTheOptionsOfItsRow) {
  const std::string page = manPage();
  ASSERT_FALSE(page.empty());
  for (const Command& c : commandTable()) {
    const std::string synopsis = synopsisOf(page, c.name);
    ASSERT_FALSE(synopsis.empty()) << "no synopsis of korva " << c.name;
    const OptionNames table = optionsOf(c);
    std::set<std::string> named;
    const std::regex option(R"((^|[\s\[|(])(--?[A-Za-z][A-Za-z-]*))");
    for (std::sregex_iterator i(synopsis.begin(), synopsis.end(), option), end; i != end; ++i) {
      named.insert((*i)[2]);
    }
    for (const std::string& n : named) {
      EXPECT_TRUE(table.options.contains(n)) << "korva " << c.name << ": the man page names " << n;
    }
    for (const std::set<std::string>& names : table.eachOption) {
      bool shown = false;
      for (const std::string& n : names) shown = shown || named.contains(n);
      EXPECT_TRUE(shown) << "korva " << c.name << ": the man page lacks " << *names.rbegin();
    }
    for (const std::string& p : table.positionals) {
      EXPECT_TRUE(std::regex_search(synopsis, std::regex("\\.I[R]? (.* )?" + p + "( |\n)")))
          << "korva " << c.name << ": the man page lacks " << p;
    }
  }
}

TEST(ManPage, ExitStatusSectionIsTheTables) {
  const std::string page = manPage();
  const std::size_t at = page.find(".SH EXIT STATUS\n");
  ASSERT_NE(at, std::string::npos);
  const std::size_t next = page.find("\n.SH ", at);
  const std::string section = page.substr(at, next + 1 - at);
  EXPECT_EQ(section, exitStatusManSection())
      << "docs/korva.1 needs its EXIT STATUS section as the command table renders it";
}

// The variables korva reads, as the table gives them, in the man page and
// at the end of `korva --help`.
TEST(ManPage, EnvironmentSectionIsTheTable) {
  const std::string page = manPage();
  const std::size_t at = page.find(".SH ENVIRONMENT\n");
  ASSERT_NE(at, std::string::npos) << "docs/korva.1 lacks its ENVIRONMENT section";
  const std::size_t next = page.find("\n.SH ", at);
  EXPECT_EQ(page.substr(at, next + 1 - at), environmentManSection())
      << "docs/korva.1 needs its ENVIRONMENT section as the command table renders it";
  EXPECT_NE(environmentManSection().find(".B SOURCE_DATE_EPOCH\n"), std::string::npos);
}

}  // namespace
}  // namespace korva::testing
