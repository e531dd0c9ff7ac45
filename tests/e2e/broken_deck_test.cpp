// The broken-deck corpus: the real program on each deck of tests/corpus/ in a
// folder of its own. Every broken deck must end the run with its message,
// "Stop - Program terminated." and status 1; never with a crash, a sanitizer
// report or a summary box; files that were there before the run keep their
// content, except the earlier run's results that this run would have
// replaced but did not reach: those are gone, so that no earlier result
// stands beside this run's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/korva_process.h"

namespace korva::testing {
namespace {

// Where a case's message goes besides the console.
enum class Reach {
  Reports,      // also to .dst and .out
  ConsoleOnly,  // to the console alone
};

struct BrokenDeck {
  const char* name;  // tests/corpus/<name>.inp, and <name>.tun if the case has one
  Reach reach;
  std::vector<std::string> messages;  // console lines, in this order; the first
                                      // is the one checked in .dst and .out
};

std::ostream& operator<<(std::ostream& os, const BrokenDeck& c) { return os << c.name; }

const BrokenDeck kCorpus[] = {
    {"truncated", Reach::Reports,
     {" Error: case.inp line 9: end of file inside a read statement; expected the marker of "
      "element 3"}},
    {"non_numeric", Reach::Reports,
     {" Error: case.inp line 32: expected the first section dimension (a number), found 'abc'"}},
    {"text_for_integer", Reach::Reports,
     {" Error: case.inp line 30: expected the number of strands (an integer), found 'two'"}},
    {"no_end_marker", Reach::Reports,
     {" Input error: case.inp line 26: no '*' line within 20 element lines"}},
    {"too_many_fraction_rows", Reach::Reports,
     {" Input error: case.inp line 80: at most 100 volume-fraction rows; vfRowCount=         "
      "101"}},
    {"bad_positions", Reach::Reports,
     {" Input error: case.inp line 77: the positions of vf_m1 .. vf_d2 must be 1 to 6, each "
      "once; read "
      "          2          5          1          4          3          5"}},
    {"missing_data_file", Reach::Reports,
     {" Error: Can not find input file model.dat           \n"}},
    {"minutes_60", Reach::Reports,
     {" Input error: Minutes must be <60.      60.000000",
      " Input error: case.inp line 24: the minutes of the clock time of tundish-content line 2 "
      "must be below 60; read 1060"}},
    {"hour_step_two", Reach::Reports,
     {" Input error: more than 1 hour time change",
      " speed:  thour, thour0=       13.000000      11.000000",
      " Input error: case.inp line 15: the hour of the clock time of casting-speed line 2 moves "
      "on by more than one from the line before, after its pass of noon or midnight; read 105"}},
    {"wrong_marker", Reach::Reports,
     {" Input error: Expecting data line to begin with >",
      " Input error: case.inp line 16: the marker of casting-speed line 3 must be '>' (more lines "
      "follow) or '*' (the last line); read '+'"}},
    {"zero_strands", Reach::Reports,
     {" Input error: no more than 1 strandcan be stopped!, rnstrand=    0.000000E+00",
      " Input error: case.inp line 30: the number of strands must be 1 or more; read 0"}},
    {"fractions_not_one", Reach::ConsoleOnly,
     {" time (sec)   vf_m1     vf_m2     vf_p1     vf_p2     vf_d1     vf_d2",
      "   .000E+00      .400      .150      .150      .050      .150      .080",
      " ERROR: the sum of all volume fractions =     .98",
      " It must be 1! Please check the input file.",
      " Input error: case.inp line 85: the volume fractions of the ladle-open volume-fraction row "
      "sum to 0.98; they must sum to 1 within 0.01"}},
    {"zero_law_constant", Reach::ConsoleOnly,
     {" ERROR: akshll,expn1,expn2,fracsh cannot = 0!!    0.000000E+00   5.000000E-01",
      " Input error: case.inp line 95: none of the shell values akshll, expn1, expn2 and fracsh "
      "(the four lines up to this one) may be 0; read 0 0.5 0.5 0.7"}},
    {"ladle_open_after_speed", Reach::ConsoleOnly,
     {" Input Error: casting speed time data does not bracket ladle open time",
      " first time for speed data:    36000.000000 s",
      " last time for speed data:    41400.000000 s",
      " ladle open time=    41700.000000 s"}},
    {"box_region_too_long", Reach::Reports,
     {" |ERROR:   Box model region exceeds metallurgical length! |",
      " |         The metallurgical length is     26.940 m       |",
      " |         The box model region is up to   52.000 m       |"}},
    {"reuse_150_rows", Reach::Reports,
     {" Error: case.tun line 3: row count 150 outside 1 to 100"}},
    {"reuse_missing_tun", Reach::ConsoleOnly, {" Error: Can not find data file case.tun"}},
    {"reuse_nan_row", Reach::Reports,
     {" Error: case.tun line 10: expected the concentration of row 5 of 37 (a number), found "
      "'NaN'"}},
    {"nan_value", Reach::Reports,
     {" Error: case.inp line 98: expected the evaluated length of cast product (a number), found "
      "'NaN'"}},
    {"beyond_single_precision", Reach::Reports,
     {" Error: case.inp line 71: expected the end time of the tundish and strand simulation (a "
      "number), found '1e99', beyond the range of a real"}},
};

// The text of a sanitizer report, or empty.
std::string sanitizerReport(const std::string& console) {
  for (const char* mark : {"runtime error", "AddressSanitizer", "LeakSanitizer"}) {
    const std::size_t at = console.find(mark);
    if (at != std::string::npos) return console.substr(at > 200 ? at - 200 : 0, 2000);
  }
  return "";
}

class BrokenDeckRun : public ::testing::TestWithParam<BrokenDeck> {};

TEST_P(BrokenDeckRun, StopsWithItsMessageAndLeavesEarlierFilesAlone) {
  const BrokenDeck& c = GetParam();
  TempFolder dir;
  const fs::path corpus = sourcePath("tests/corpus");

  // Files of the folder before the run: the deck, a stored history where the
  // case has one (or an earlier run's where it does not), a leftover that
  // the run never touches, and an unrelated file; then results of an earlier
  // run that the run replaces only at its end.
  std::map<std::string, std::string> before;
  before["case.inp"] = readFile(corpus / (std::string(c.name) + ".inp"));
  ASSERT_FALSE(before["case.inp"].empty()) << "missing corpus deck " << c.name;
  const fs::path tun = corpus / (std::string(c.name) + ".tun");
  const bool tunMissing = std::string(c.name) == "reuse_missing_tun";
  if (fs::exists(tun)) {
    before["case.tun"] = readFile(tun);
  } else if (!tunMissing) {
    before["case.tun"] = "# history of an earlier run\n";
  }
  before["case.ech"] = "left over\n";  // asks the overwrite question
  before["sentinel.txt"] = "not korva's\n";
  for (const auto& [name, text] : before) writeFile(dir.path / name, text);
  const char* const unreached[] = {"case.min", "case.max", "case.json"};
  for (const char* name : unreached) writeFile(dir.path / name, "of an earlier run\n");

  const ProgramResult r = runKorva(dir.path, "'case'\ny\n");

  EXPECT_EQ(sanitizerReport(r.console), "");
  EXPECT_EQ(r.status, 1) << r.console;
  const std::string stop = "Stop - Program terminated.\n";
  ASSERT_GE(r.console.size(), stop.size()) << r.console;
  EXPECT_EQ(r.console.substr(r.console.size() - stop.size()), stop) << r.console;
  EXPECT_EQ(r.console.find("Final simulation results"), std::string::npos);

  std::size_t from = 0;
  for (const std::string& m : c.messages) {
    const std::size_t at = r.console.find(m, from);
    ASSERT_NE(at, std::string::npos) << "console lacks, in order: [" << m << "]\n" << r.console;
    from = at + m.size();
  }
  const std::string& first = c.messages.front();
  for (const char* report : {"case.dst", "case.out"}) {
    const std::string text = readFile(dir.path / report);
    if (c.reach == Reach::Reports) {
      EXPECT_NE(text.find(first), std::string::npos) << report << " lacks [" << first << "]";
    } else {
      EXPECT_EQ(text.find(first), std::string::npos) << report << " holds [" << first << "]";
    }
  }

  for (const auto& [name, text] : before) {
    EXPECT_EQ(readFile(dir.path / name), text) << name << " changed";
  }
  for (const char* name : unreached) EXPECT_FALSE(fs::exists(dir.path / name)) << name;
  if (tunMissing) {
    EXPECT_FALSE(fs::exists(dir.path / "case.tun"));
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, BrokenDeckRun, ::testing::ValuesIn(kCorpus),
                         [](const ::testing::TestParamInfo<BrokenDeck>& info) {
                           return std::string(info.param.name);
                         });

// Every deck in the corpus folder has its case in the table.
TEST(BrokenDeckCorpus, EveryDeckHasItsCase) {
  std::vector<std::string> decks;
  for (const auto& entry : fs::directory_iterator(sourcePath("tests/corpus"))) {
    if (entry.path().extension() == ".inp") decks.push_back(entry.path().stem().string());
  }
  for (const std::string& deck : decks) {
    bool found = false;
    for (const BrokenDeck& c : kCorpus) found = found || deck == c.name;
    EXPECT_TRUE(found) << deck << ".inp has no case";
  }
  EXPECT_EQ(decks.size(), std::size(kCorpus));
}

}  // namespace
}  // namespace korva::testing
