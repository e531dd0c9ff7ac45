// The real program on the example deck with one mistake each, as a new user
// makes them: every case is refused as the deck is read, with one message
// that names the file, the line, the quantity and the value, then
// "Stop - Program terminated." and status 1. Also the runs a good deck must
// still make: a ladle change across midnight, and the overwrite question
// answered as a user means it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/korva_process.h"

namespace korva::testing {
namespace {

// One change to examples/slb1.inp: line `line` (1-based) becomes `text`, or
// is deleted when `text` is null.
struct Edit {
  int line;
  const char* text;
};

struct Refusal {
  const char* name;
  std::vector<Edit> edits;
  const char* message;      // a fragment of the last message line
  const char* tun = nullptr;  // data rows of a stored result the deck reuses
  // The text of model.dat, which kModelFile names; no line of it may show in
  // a message, since it need not be a model section at all.
  const char* modelFile = nullptr;
};

// The stored result's header; `rows` are its data lines.
std::string storedResult(const std::string& rows) {
  int count = 0;
  for (char c : rows) count += c == '\n';
  return "# Dimensionless concentration out of tundish\n\n" + std::to_string(count) +
         "  ntendtds   Number of data points\n\n#  t (sec)        Concentration\n" + rows;
}

constexpr Edit kReuse{53, " 1"};  // the tundish stage switch: reuse the .tun
constexpr Edit kModelFile{35, " 'model.dat'   model-section file"};

const Refusal kRefusals[] = {
    // A decimal comma shifts the row, or takes the next line's value.
    {"comma_in_composition",
     {{7, ">  C      0,180  0.160  0.200   0.060  0.040  0.080    carbon falls"}},
     "Error: case.inp line 7: '0,180' reads as two values, since a comma separates values "
     "(reading the old-heat composition of element 1): write a decimal point (0.180) and "
     "separate values with blanks"},
    {"comma_in_speed",
     {{16, ">  1028.0   1,00   slowed down"}},
     "Error: case.inp line 16: '1,00' reads as two values, since a comma separates values "
     "(reading the casting speed of casting-speed line 3)"},
    {"comma_in_section",
     {{32, " 0,23      first section dimension (m)"}},
     "Error: case.inp line 32: '0,23' reads as two values, since a comma separates values "
     "(reading the first section dimension): write a decimal point (0.23)"},
    // Impossible values.
    {"grade_min_above_max",
     {{7, ">  C      0.180  0.200  0.160   0.060  0.040  0.080"}},
     "Input error: case.inp line 7: the old-grade minimum of element 1 (C) lies above its "
     "maximum; read 0.2 above 0.16"},
    {"new_grade_min_above_max",
     {{8, ">  Mn     0.750  0.650  0.900   1.450  1.550  1.350"}},
     "Input error: case.inp line 8: the new-grade minimum of element 2 (Mn) lies above its "
     "maximum; read 1.55 above 1.35"},
    {"negative_composition",
     {{9, ">  Si     0.250  0.150  0.350   -0.020  0.000  0.050"}},
     "Input error: case.inp line 9: the new-heat composition of element 3 (Si) must not be "
     "negative; read -0.02"},
    {"negative_speed",
     {{15, ">  1024.0  -1.10"}},
     "Input error: case.inp line 15: the casting speed of casting-speed line 2 must lie within "
     "0 to 20 m/min (a casting speed is written in m/min); read -1.1"},
    {"speed_1500",
     {{16, ">  1028.0   1500"}},
     "Input error: case.inp line 16: the casting speed of casting-speed line 3 must lie within "
     "0 to 20 m/min (a casting speed is written in m/min); read 1500"},
    {"last_speed_zero",
     {{19, "*  1130.0   0.0"}},
     "Input error: case.inp line 19: the last casting speed of casting-speed line 6 must be "
     "above 0 m/min (at a last speed of 0 the product never leaves the evaluated domain); "
     "read 0"},
    {"speed_time_goes_back",
     {{17, ">  1020.0   1.00"}},
     "Input error: case.inp line 17: the clock time of casting-speed line 4 goes back in time; "
     "read 1020 after 1028 on the line before"},
    {"negative_clock_time",
     {{14, ">  -1000.0   1.10"}},
     "Input error: case.inp line 14: the clock time of casting-speed line 1 must not be negative "
     "(a clock time is hour x 100 + minutes: 935 for 9:35); read -1000"},
    {"tundish_content_zero",
     {{25, ">  1038.0   0.0"}},
     "Input error: case.inp line 25: the tundish content of tundish-content line 3 must be "
     "above 0 t; read 0"},
    {"tundish_time_goes_back",
     {{26, ">  1036.0   45.0"}},
     "Input error: case.inp line 26: the clock time of tundish-content line 4 goes back in "
     "time; read 1036 after 1038 on the line before"},
    {"section_zero",
     {{32, " 0.0"}},
     "Input error: case.inp line 32: the first section dimension must be above 0 and at most "
     "5 m (the section is written in m: 0.23 for 230 mm); read 0"},
    {"section_in_mm",
     {{33, " 1320"}},
     "Input error: case.inp line 33: the second section dimension must be above 0 and at most "
     "5 m (the section is written in m: 0.23 for 230 mm); read 1320"},
    {"negative_fill_length",
     {{56, " -1.0"}},
     "Input error: case.inp line 56: the initial filled length must not be negative; read -1"},
    {"negative_end_time",
     {{71, " -3000.0"}},
     "Input error: case.inp line 71: the end time of the tundish and strand simulation must "
     "not be negative; read -3000"},
    {"fraction_above_one",
     {{85, " 0.0      1.40   -0.85    0.15    0.05    0.15    0.10"}},
     "Input error: case.inp line 85: the volume fraction vf_m1 of the ladle-open "
     "volume-fraction row must lie within 0 to 1; read 1.4"},
    {"fraction_below_zero",
     {{85, " 0.0      0.40    0.15    0.15    0.05    0.35   -0.10"}},
     "Input error: case.inp line 85: the volume fraction vf_d2 of the ladle-open "
     "volume-fraction row must lie within 0 to 1; read -0.1"},
    {"negative_old_composition",
     {{8, ">  Mn     -0.750  0.650  0.900   1.450  1.350  1.550"}},
     "Input error: case.inp line 8: the old-heat composition of element 2 (Mn) must not be "
     "negative; read -0.75"},
    {"negative_box_length",
     {{90, " -1.5"}},
     "Input error: case.inp line 90: the first box length must be above 0 m; read -1.5"},
    {"zero_second_box",
     {{91, " 0"}},
     "Input error: case.inp line 91: the second box length must be above 0 m; read 0"},
    {"negative_lead_length",
     {{96, " -5.0"}},
     "Input error: case.inp line 96: the evaluated length cast before ladle open must not be "
     "negative; read -5"},
    {"zero_domain_length",
     {{98, " 0.0"}},
     "Input error: case.inp line 98: the evaluated length of cast product must be above 0 m; "
     "read 0"},
    {"negative_dispersion",
     {{102, " -0.001"}},
     "Input error: case.inp line 102: the base dispersion coefficient must not be negative; "
     "read -0.001"},
    {"density_zero",
     {{103, " 0.0"}},
     "Input error: case.inp line 103: the steel density must lie within 1000 to 20000 kg/m3 "
     "(the density is written in kg/m3: 7000, not 7.0 t/m3); read 0"},
    {"density_in_t_per_m3",
     {{103, " 7.0"}},
     "Input error: case.inp line 103: the steel density must lie within 1000 to 20000 kg/m3"},
    {"lead_length_at_evaluated_length",
     {{96, " 25.0"}},
     "Input error: case.inp line 98: the evaluated length of cast product must be above the "
     "evaluated length cast before ladle open, 25 m, or every position lies before the "
     "transition; read 25"},
    {"negative_shell_coefficient",
     {{92, " -0.003"}},
     "Input error: case.inp line 92: the shell thickness coefficient akshll must not be "
     "negative; read -0.003"},
    {"one_mixed_volume_only",
     {{85, " 0.0      0.75    0.0     0.0     0.0     0.25    0.0"}},
     "Input error: case.inp line 85: the volume fractions vf_m1 and vf_m2 of the ladle-open "
     "volume-fraction row must both be above 0 for the tundish model, since the flow passes "
     "through both mixed volumes and the balance of each divides by its volume; read 0.75 and 0"},
    {"fraction_row_time_goes_back",
     {{80, " 2"},
      {85, " 5.0      0.40    0.15    0.15    0.05    0.15    0.10"},
      {86, " 2.0      0.40    0.15    0.15    0.05    0.15    0.10"}},
     "Input error: case.inp line 86: the time of volume-fraction row 2 goes back in time; read 2 "
     "after 5 on the row before"},
    // A line missing or added above shifts the values below it.
    {"label_of_another_field",
     {{90, nullptr}},
     "Input error: case.inp line 90 holds boxLen2 but is read as boxLen1: a line is missing or "
     "added above it (the deck is read line by line)"},
    {"element_row_as_heading",
     {{3, nullptr}},
     "Input error: case.inp line 6 is skipped as a heading line but holds an element row: a line "
     "is missing or added above it (the deck is read line by line)"},
    {"fraction_row_repeated_as_heading",
     {{86, " 0.0      0.40    0.15    0.15    0.05    0.15    0.10"}},
     "Input error: case.inp line 86 is skipped as a heading line but holds a volume-fraction "
     "row: a line is missing or added above it (the deck is read line by line)"},
    {"heading_added_above_elements",
     {{7, "  an added heading line"}},
     "Error: case.inp line 7: expected the old-heat composition of element 1 (a number), found "
     "'heading'; the first element line has no marker '>' or '*': a heading line may have been "
     "added above it; a line may be missing or added above it"},
    {"speed_line_repeated",
     {{16, ">  1024.0   1.10"}},
     "Input error: case.inp line 16 repeats line 15: a line may have been added"},
    {"labelled_value_after_the_last",
     {{106, " -1        heat boundary option\n -1        heat boundary option"}},
     "Input error: case.inp line 107 holds heatBoundaryOption after the last value of the deck, "
     "on line 106: a line is missing or added above it (the deck is read line by line)"},
    // Messages that pointed elsewhere.
    {"deleted_element_end_line",
     {{10, nullptr}},
     "Error: case.inp line 10: expected the old-heat composition of element 4 (a number), found "
     "'around'; the element list has no last-line marker: the line of its last entry must begin "
     "with '*'"},
    {"deleted_speed_end_line",
     {{19, nullptr}},
     "Error: case.inp line 19: expected the clock time of casting-speed line 6 (a number), found "
     "'content:'; the casting-speed list has no last-line marker"},
    {"deleted_tundish_end_line",
     {{28, nullptr}},
     "Error: case.inp line 28: expected the clock time of tundish-content line 6 (a number), "
     "found 'value:'; the tundish-content list has no last-line marker"},
    {"short_element_row",
     {{10, "*  Cr     0.050  0.000  0.300   0.250  0.150"}},
     "Error: case.inp line 11: expected the new-grade maximum of element 4 (a number), found "
     "'Casting'; this read began on line 10: does that line hold too few values?"},
    // A stored tundish result that cannot be.
    {"stored_concentration_minus_5",
     {kReuse},
     "Error: case.tun line 7: the concentration of row 2 of 3 must lie within -0.01 to 1.01; "
     "read -5",
     "0 0\n60 -5\n120 1\n"},
    {"stored_concentration_7",
     {kReuse},
     "Error: case.tun line 8: the concentration of row 3 of 3 must lie within -0.01 to 1.01; "
     "read 7",
     "0 0\n60 0.5\n120 7\n"},
    {"stored_concentration_1e30",
     {kReuse},
     "Error: case.tun line 6: the concentration of row 1 of 3 must lie within -0.01 to 1.01; "
     "read 1e+30",
     "0 1e30\n60 0.5\n120 1\n"},
    {"stored_time_goes_back",
     {kReuse},
     "Error: case.tun line 8: the time of row 3 of 3 goes back; read 30 after 60 on the row "
     "before",
     "0 0\n60 0.5\n30 1\n"},
    // A file of the machine named as the model section: refused by the
    // deck's line, its content never quoted.
    {"model_file_of_accounts",
     {kModelFile},
     "Input error: case.inp line 35: the model-section file 'model.dat' does not read as a model "
     "section: its line 17 holds no tundish stage switch (an integer) after the 16 heading "
     "lines; a line may be missing or added above it, or the file is not a model section",
     nullptr,
     "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
     "bin:x:2:2:bin:/bin:/usr/sbin/nologin\nsys:x:3:3:sys:/dev:/usr/sbin/nologin\n"
     "sync:x:4:65534:sync:/bin:/bin/sync\ngames:x:5:60:games:/usr/games:/usr/sbin/nologin\n"
     "man:x:6:12:man:/var/cache/man:/usr/sbin/nologin\nlp:x:7:7:lp:/var/spool/lpd:/bin/false\n"
     "mail:x:8:8:mail:/var/mail:/usr/sbin/nologin\nnews:x:9:9:news:/var/spool/news:/bin/false\n"
     "uucp:x:10:10:uucp:/var/spool/uucp:/bin/false\nproxy:x:13:13:proxy:/bin:/bin/false\n"
     "www:x:33:33:www:/var/www:/usr/sbin/nologin\nbackup:x:34:34:backup:/var/backups:/bin/no\n"
     "list:x:38:38:Mailing List:/var/list:/bin/no\nirc:x:39:39:ircd:/run/ircd:/bin/no\n"
     "_apt:x:42:65534::/nonexistent:/usr/sbin/nologin\nnobody:x:65534:65534:nobody:/:/bin/no\n"},
    {"model_file_short",
     {kModelFile},
     "Input error: case.inp line 35: the model-section file 'model.dat' does not read as a model "
     "section: it ends at line 2, before the tundish stage switch that follows its 16 heading "
     "lines",
     nullptr,
     "secret one\nsecret two\n"},
    {"model_file_empty",
     {kModelFile},
     "Input error: case.inp line 35: the model-section file 'model.dat' does not read as a model "
     "section: it is empty",
     nullptr,
     ""},
};

std::ostream& operator<<(std::ostream& os, const Refusal& c) { return os << c.name; }

std::string edited(const std::string& deck, const std::vector<Edit>& edits) {
  std::vector<std::string> lines;
  std::istringstream in(deck);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // From the last line up, so that a deletion does not move the others.
  std::vector<Edit> sorted = edits;
  std::sort(sorted.begin(), sorted.end(), [](const Edit& a, const Edit& b) { return a.line > b.line; });
  for (const Edit& e : sorted) {
    EXPECT_LE(e.line, static_cast<int>(lines.size()));
    if (e.text == nullptr) {
      lines.erase(lines.begin() + (e.line - 1));
    } else {
      lines[e.line - 1] = e.text;
    }
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The last two lines of the console: the message, then the stop.
std::vector<std::string> lastLines(const std::string& console, int n) {
  std::vector<std::string> lines;
  std::istringstream in(console);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  if (static_cast<int>(lines.size()) > n) lines.erase(lines.begin(), lines.end() - n);
  return lines;
}

class DeckRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(DeckRefusal, StopsWithTheQuantityTheLineAndTheValue) {
  const Refusal& c = GetParam();
  TempFolder dir;
  writeFile(dir.path / "case.inp", edited(readFile(sourcePath("examples/slb1.inp")), c.edits));
  if (c.tun != nullptr) writeFile(dir.path / "case.tun", storedResult(c.tun));
  if (c.modelFile != nullptr) writeFile(dir.path / "model.dat", c.modelFile);

  const ProgramResult r = runKorva(dir.path, "'case'\n");
  if (c.modelFile != nullptr) {
    std::istringstream foreign(c.modelFile);
    for (std::string l; std::getline(foreign, l);) {
      EXPECT_EQ(r.console.find(l), std::string::npos) << "quotes [" << l << "]\n" << r.console;
    }
  }

  EXPECT_EQ(r.status, 1) << r.console;
  const std::vector<std::string> last = lastLines(r.console, 2);
  ASSERT_EQ(last.size(), 2u) << r.console;
  EXPECT_NE(last[0].find(c.message), std::string::npos)
      << "last message lacks [" << c.message << "]\n" << r.console;
  EXPECT_EQ(last[1], "Stop - Program terminated.");
  EXPECT_EQ(r.console.find("Final simulation results"), std::string::npos);
  EXPECT_EQ(r.console.find("runtime error"), std::string::npos) << r.console;
  // Refused before any stage computed: the tundish model wrote nothing.
  EXPECT_EQ(r.console.find("Mass balance check"), std::string::npos);
  for (const char* report : {"case.dst", "case.out"}) {
    EXPECT_NE(readFile(dir.path / report).find(c.message), std::string::npos) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(OneMistakeEach, DeckRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           return std::string(info.param.name);
                         });

// A tundish content that falls from 55 t to 20 t and back within seven
// minutes changes faster than the tundish model follows: its outlet leaves 0
// to 1 (to -2.7 and 7942 as it stood), so the run stops there, says why, and
// stores no tundish result a later run would refuse.
TEST(TundishOutlet, LeavingZeroToOneStopsTheRun) {
  TempFolder dir;
  writeFile(dir.path / "case.inp",
            edited(readFile(sourcePath("examples/slb1.inp")),
                   {{23, ">  1030.0 55.0"}, {24, ">  1033.33 20.0"}, {25, ">  1036.67 55.0"},
                    {26, ">  1040.0 55.0"}, {27, ">  1043.33 55.0"}, {28, "*  1046.67 55.0"}}));
  const ProgramResult r = runKorva(dir.path, "'case'\n");
  EXPECT_EQ(r.status, 1) << r.console;
  EXPECT_NE(r.console.find("Error: the tundish outlet concentration leaves 0 to 1 at row"),
            std::string::npos)
      << r.console;
  const std::vector<std::string> last = lastLines(r.console, 2);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0], " check the tundish-content lines and the volume fractions");
  EXPECT_EQ(last[1], "Stop - Program terminated.");
  EXPECT_FALSE(fs::exists(dir.path / "case.tun"));
  EXPECT_NE(readFile(dir.path / "case.dst").find("leaves 0 to 1"), std::string::npos);
}

// A model section shared by the decks of several folders stays a file a
// deck may name: the run from the other folder gives the example's results.
TEST(ModelSectionFile, ASharedOneInAnotherFolderGivesTheSameResults) {
  TempFolder dir;
  fs::create_directories(dir.path / "shared");
  fs::create_directories(dir.path / "job");
  fs::copy_file(sourcePath("examples/slb2model.dat"), dir.path / "shared" / "slb2.dat");
  std::string deck = readFile(sourcePath("examples/slb2.inp"));
  const std::string named = "'slb2model.dat'";
  ASSERT_NE(deck.find(named), std::string::npos);
  deck.replace(deck.find(named), named.size(), "'../shared/slb2.dat'");
  writeFile(dir.path / "job" / "slb2.inp", deck);
  fs::copy_file(sourcePath("examples/slb2.inp"), dir.path / "slb2.inp");
  fs::copy_file(sourcePath("examples/slb2model.dat"), dir.path / "slb2model.dat");
  const CommandResult shared = runKorvaCommand(dir.path / "job", {"run", "-q", "slb2"});
  ASSERT_EQ(shared.status, 0) << shared.err;
  const CommandResult beside = runKorvaCommand(dir.path, {"run", "-q", "slb2"});
  ASSERT_EQ(beside.status, 0) << beside.err;
  EXPECT_EQ(readFile(dir.path / "job" / "slb2.csv"), readFile(dir.path / "slb2.csv"));
}

// A model-section file with a heading line lost still reads as one: the
// refusal names its own line that moved, as it does in a deck.
TEST(ModelSectionFile, AHeadingLineLostIsRefusedAtTheLineThatMoved) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb2.inp"), dir.path / "slb2.inp");
  const std::string section = readFile(sourcePath("examples/slb2model.dat"));
  writeFile(dir.path / "slb2model.dat", section.substr(section.find('\n') + 1));
  const CommandResult r = runKorvaCommand(dir.path, {"run", "-q", "slb2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Input error: slb2model.dat line 16 is skipped as a heading line but holds "
                       "tundishMode: a line is missing or added above it"),
            std::string::npos)
      << r.err;
}

// The example deck's times moved on by 13 h 30 min put the ladle change
// across midnight (23:58 to 00:10): the run reads the times after midnight
// as the next day and gives the same results as the deck as it stands.
TEST(DeckAcrossMidnight, SameResultsAsTheSameChangeInTheMorning) {
  const std::string deck = readFile(sourcePath("examples/slb1.inp"));
  const std::vector<Edit> moved = {
      {14, ">  2330.0   1.10"}, {15, ">  2354.0   1.10"}, {16, ">  2358.0   1.00"},
      {17, ">  0010.0   1.00"}, {18, ">  0016.0   1.10"}, {19, "*  0100.0   1.10"},
      {23, ">  0000.0   55.0"}, {24, ">  0004.0   45.0"}, {25, ">  0008.0   35.0"},
      {26, ">  0014.0   45.0"}, {27, ">  0020.0   55.0"}, {28, "*  0030.0   55.0"},
  };
  TempFolder morning, night;
  writeFile(morning.path / "case.inp", deck);
  writeFile(night.path / "case.inp", edited(deck, moved));
  const ProgramResult a = runKorva(morning.path, "'case'\n");
  const ProgramResult b = runKorva(night.path, "'case'\n");
  ASSERT_EQ(a.status, 0) << a.console;
  ASSERT_EQ(b.status, 0) << b.console;
  const std::size_t boxA = a.console.find("Final simulation results");
  const std::size_t boxB = b.console.find("Final simulation results");
  ASSERT_NE(boxB, std::string::npos) << b.console;
  EXPECT_EQ(a.console.substr(boxA), b.console.substr(boxB));
  EXPECT_NE(b.console.find(" hour,min,sec      24.000000      10.000000   87000.000000"),
            std::string::npos)
      << b.console;
  for (const char* f : {"case.dst", "case.av1", "case.rcb", "case.tun"}) {
    EXPECT_EQ(readFile(morning.path / f), readFile(night.path / f)) << f;
  }
}

// A second run of a job whose results exist: only a clear yes replaces them.
TEST(OverwriteQuestion, AnswersMeanWhatTheySay) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", readFile(sourcePath("examples/slb1.inp")));
  ASSERT_EQ(runKorva(dir.path, "'slb1'\n").status, 0);
  const std::string dst = readFile(dir.path / "slb1.dst");
  writeFile(dir.path / "slb1.dst", "earlier results\n");

  // No, in any of its forms, keeps the results and asks for another job;
  // here the input then ends.
  for (const char* no : {"n", "N", "no", "No"}) {
    const ProgramResult r = runKorva(dir.path, std::string("'slb1'\n") + no + "\n");
    EXPECT_EQ(r.status, 1) << no;
    EXPECT_EQ(readFile(dir.path / "slb1.dst"), "earlier results\n") << no;
    std::size_t prompts = 0;
    for (std::size_t p = r.console.find("Enter a Job-identifier:"); p != std::string::npos;
         p = r.console.find("Enter a Job-identifier:", p + 1))
      ++prompts;
    EXPECT_EQ(prompts, 2u) << no << "\n" << r.console;
  }
  // An empty line or a typo asks again, and the input ending there replaces
  // nothing.
  const ProgramResult unsure = runKorva(dir.path, "'slb1'\n\nyse\n");
  EXPECT_EQ(unsure.status, 1);
  EXPECT_NE(unsure.console.find(" Please answer y (yes) or n (no).\n"
                                " Do you want to overwrite this(these) file(s) (y/n)\n"),
            std::string::npos)
      << unsure.console;
  EXPECT_EQ(readFile(dir.path / "slb1.dst"), "earlier results\n");

  // Yes replaces them; the stored tundish result has its own question.
  const ProgramResult yes = runKorva(dir.path, "'slb1'\nY\nyes\n");
  EXPECT_EQ(yes.status, 0) << yes.console;
  EXPECT_EQ(readFile(dir.path / "slb1.dst"), dst);
}

}  // namespace
}  // namespace korva::testing
