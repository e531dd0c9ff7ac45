/*
 * Runs runTundishStage on the example store with typed answers and checks what the console says
 * and what is left in the folder. The store's tundishMode picks the path: computing writes a new
 * history and asks first if one is stored, reuse reads the stored one back, and zero skips the
 * stage. Old files and changed store fields must be in place before the call. Where a test puts
 * "old" in a file, a first character "#" afterwards shows that it was replaced.
 */
#include "run/tundish_choice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/memory_streams.h"
#include "support/temp_folder.h"
#include "tundish/tundish_fixture.h"

namespace korva {
namespace {

using namespace korva::testing;

// A run whose console and files are memory buffers, answers typed in advance.
struct MemoryRun : MemoryStreams {
  explicit MemoryRun(const std::string& typed = "") : MemoryStreams({.answers = typed}) {}
};

// The tundish stage in a temporary folder, console answers scripted.
struct FolderRun : MemoryRun {
  TempFolder folder;
  explicit FolderRun(const std::string& typed) : MemoryRun(typed) {
    rs.tun = nullptr;
    rs.folder = folder.path;
  }
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before the stage looks for it.
  void put(const std::string& name, const std::string& text) {
    std::ofstream(folder.path / name) << text;
  }
  // A file that does not exist reads as an empty string, just like an empty one; has() tells the
  // two apart.
  std::string get(const std::string& name) {
    std::ifstream f(folder.path / name);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  bool has(const std::string& name) { return std::filesystem::exists(folder.path / name); }
};

// Expected at position 0 of the console, so nothing may be printed before it. The two blanks fill
// the short identifier ab to four characters.
const char* kQuestion =
    "\n\n The file ab  .tun  EXISTS.\n Do you want to overwrite this file (y/n)\n";

TEST(TundishStage, ComputeModeCreatesOrAsksBeforeReplacing) {
  {  // no stored result yet: no question
    FolderRun run("");
    auto s = exampleStore();
    runTundishStage(*s, run.rs);
    EXPECT_EQ(s->tundishFlag, 1);
    EXPECT_EQ(s->ntds, 100);
    EXPECT_EQ(run.console().find("EXISTS"), std::string::npos);
    EXPECT_EQ(run.get("ab  .tun").substr(0, 45), "# Dimensionless concentration out of tundish\n");
  }
  {  // a clear yes replaces it; anything unclear asks again first
    for (const char* typed : {"y\n", "Yes\n", "\nmaybe\nY\n"}) {
      SCOPED_TRACE(typed);
      FolderRun run(typed);
      run.put("ab  .tun", "old\n");
      auto s = exampleStore();
      runTundishStage(*s, run.rs);
      const std::string con = run.console();
      EXPECT_EQ(con.find(kQuestion), 0u);
      const std::string again =
          " Please answer y (yes) or n (no).\n Do you want to overwrite this file (y/n)\n";
      // Only the third script begins with a newline: its empty line and "maybe" each bring the
      // reminder, which makes two, and Y ends it.
      const int reasks = *typed == '\n' ? 2 : 0;
      int seen = 0;
      for (std::size_t p = con.find(again); p != std::string::npos; p = con.find(again, p + 1))
        ++seen;
      EXPECT_EQ(seen, reasks) << con.substr(0, 400);
      EXPECT_EQ(con.find("Please reinput"), std::string::npos);
      EXPECT_EQ(run.get("ab  .tun").substr(0, 1), "#");
    }
  }
  {  // an upper-case N keeps it and asks for another name
    FolderRun run("N\n other.tn\n");
    run.put("ab  .tun", "old\n");
    auto s = exampleStore();
    runTundishStage(*s, run.rs);
    EXPECT_EQ(run.console().find(kQuestion), 0u);
    EXPECT_EQ(run.get("ab  .tun"), "old\n");
    EXPECT_EQ(run.get("other.tn").substr(0, 1), "#");
  }
}

// The new name is the line as typed, without the blanks around it; one
// longer than the eight characters of the name is refused and asked again.
TEST(TundishStage, RetypedNameIsTakenAsTyped) {
  const std::string prompt = " Please reinput name of the file to store tundish data:\n";
  const std::string tooLong =
      " File name 'longername.tun' refused: the name holds at most 8 characters\n";
  // The limit of eight counts the extension but not the surrounding blanks: other.tn and abcdefgh
  // just fit, abcdefghi has nine characters and longername.tun fourteen. A name without an
  // extension is used as it stands. In the last row two names are refused, so the prompt comes
  // three times, with a refusal after the first and the second.
  const struct {
    const char* typed;
    const char* file;
    std::string afterQuestion;  // the console after the overwrite question
  } cases[] = {
      {" other.tn\n", "other.tn", prompt},
      {"other.tn\n", "other.tn", prompt},
      {"  other.tn \t\n", "other.tn", prompt},
      {"keep.tun\n", "keep.tun", prompt},
      {"a b.tun\n", "a b.tun", prompt},
      {"abcdefgh\n", "abcdefgh", prompt},
      {" longername.tun\nkeep.tun\n", "keep.tun", prompt + tooLong + prompt},
      {"abcdefghi\nlongername.tun\nkeep\n", "keep",
       prompt + " File name 'abcdefghi' refused: the name holds at most 8 characters\n" + prompt +
           tooLong + prompt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    FolderRun run(std::string("no\n") + c.typed);
    run.put("ab  .tun", "old\n");
    auto s = exampleStore();
    runTundishStage(*s, run.rs);
    const std::string con = run.console();
    // The start of the next output closes the expected text, so an extra prompt or refusal before
    // it fails the match.
    EXPECT_EQ(con.find(std::string(kQuestion) + c.afterQuestion + "\n ====="), 0u)
        << con.substr(0, 400);
    EXPECT_EQ(run.get("ab  .tun"), "old\n");
    EXPECT_EQ(run.get(c.file).substr(0, 1), "#");
  }
}

TEST(TundishStage, ConsoleEndingAfterATooLongNameStops) {
  FolderRun run("n\nlongername.tun\n");
  run.put("ab  .tun", "old\n");
  auto s = exampleStore();
  EXPECT_THROW(runTundishStage(*s, run.rs), FatalStop);
  EXPECT_NE(run.console().find("refused: the name holds at most 8 characters\n"
                               " Please reinput name of the file to store tundish data:\n"
                               " Error: console input ended before an answer\n"),
            std::string::npos)
      << run.console();
  EXPECT_EQ(run.get("ab  .tun"), "old\n");
}

// The overwrite was agreed to, yet the old file survives: the stage may replace it only once the
// model has given usable values.
TEST(TundishStage, StopInsideTheModelLeavesTheStoredResultIntact) {
  FolderRun run("y\n");
  run.put("ab  .tun", "old\n");
  auto s = exampleStore();
  s->tendbm = 1e30f;  // a history of values that are not numbers
  EXPECT_THROW(runTundishStage(*s, run.rs), FatalStop);
  EXPECT_NE(run.console().find("are not numbers"), std::string::npos);
  EXPECT_EQ(run.get("ab  .tun"), "old\n");
  EXPECT_EQ(run.rs.tun, nullptr);
}

TEST(TundishStage, RetypedNameThatIsRefusedOrCannotBeCreatedStops) {
  // Unlike a name that is too long, these stop the run at once. A byte outside printable ASCII is
  // shown as a hexadecimal escape, one for each byte, so the accented letter typed as c3 a9 comes
  // out as two escapes. A blank inside a name is no reason to refuse it, but a name that belongs
  // to the job is refused, so the history cannot overwrite the deck or the report.
  const struct {
    const char* typed;
    const char* message;  // on the console, in .dst and in .out
  } cases[] = {
      {"\n", "Error: Can not create file"},
      {" \n", "Error: Can not create file '' for the tundish data: no name was typed"},
      {"no/such\n", "Error: file name 'no/such' refused"},
      {" no/such\n", "Error: file name 'no/such' refused: a file name is printable ASCII"},
      {" ../zz.tun\n", "Error: file name '../zz.tun' refused"},
      {" .hidden\n", "Error: file name '.hidden' refused"},
      {" -x\n", "Error: file name '-x' refused"},
      {" a\\b\n", "Error: file name 'a\\b' refused"},
      {" tab\there\n", "Error: file name 'tab\\x09here' refused"},
      {" del\x7f.tun\n", "Error: file name 'del\\x7f.tun' refused"},
      {" a\x01z.tun\n", "Error: file name 'a\\x01z.tun' refused"},
      {" caf\xc3\xa9\n", "Error: file name 'caf\\xc3\\xa9' refused"},
      {" ab  .dst\n", "Error: file name 'ab  .dst' refused: it is a file of this job"},
      {" ab  .inp\n", "Error: file name 'ab  .inp' refused: it is a file of this job"},
      {" mdl.dat\n", "Error: file name 'mdl.dat' refused: it is a file of this job"},
  };
  for (const auto& c : cases) {
    FolderRun run(std::string("n\n") + c.typed);
    run.put("ab  .tun", "old\n");
    auto s = exampleStore();
    s->dataFileName.set("mdl.dat");  // the model section's own file
    EXPECT_THROW(runTundishStage(*s, run.rs), FatalStop) << c.typed;
    EXPECT_NE(run.console().find(c.message), std::string::npos) << c.typed << run.console();
    EXPECT_NE(run.dst().find(c.message), std::string::npos) << c.typed;
    EXPECT_NE(run.out().find(c.message), std::string::npos) << c.typed;
    EXPECT_EQ(run.get("ab  .tun"), "old\n");
  }
}

// A name that cannot take the new history (a folder of that name) stops the
// run with the reason; the temporary is gone and nothing else changed.
TEST(TundishStage, ReplacementThatCannotBePutInPlaceLeavesNoTemporary) {
  FolderRun run("n\n sub\n");
  run.put("ab  .tun", "old\n");
  std::filesystem::create_directory(run.folder.path / "sub");
  auto s = exampleStore();
  EXPECT_THROW(runTundishStage(*s, run.rs), FatalStop);
  EXPECT_NE(run.console().find(" Error: sub: Is a directory\n"), std::string::npos)
      << run.console();
  EXPECT_EQ(run.get("ab  .tun"), "old\n");
  int entries = 0;
  // The iterator also lists names that begin with a dot, so a hidden temporary would be counted
  // and fail the test.
  for (const auto& e : std::filesystem::directory_iterator(run.folder.path)) {
    ++entries;
    EXPECT_TRUE(e.path().filename() == "ab  .tun" || e.path().filename() == "sub") << e.path();
  }
  EXPECT_EQ(entries, 2);
}

TEST(TundishStage, ReuseModeReadsTheStoredHistoryAndKeepsTheDeckEndTime) {
  FolderRun run("");
  auto computed = exampleStore();
  computed->tendbm = 100;  // raised by the model
  // Both calls share one folder: this one writes the history and the later one reads it. The model
  // raises tendbm above 100 while computing, but reusing the history must leave it at the deck's
  // 100.
  runTundishStage(*computed, run.rs);
  ASSERT_GT(computed->tendbm, 100);

  auto reused = exampleStore();
  reused->tendbm = 100;
  reused->tundishMode = 1;
  runTundishStage(*reused, run.rs);
  EXPECT_EQ(reused->tundishFlag, 1);
  EXPECT_EQ(reused->ntds, 100);
  EXPECT_EQ(reused->tendbm, 100);
  for (int row = 1; row <= 100; ++row) {
    EXPECT_NEAR(reused->ctund0(row, 2), computed->ctund0(row, 2), 1e-6) << row;
  }
}

// Where a stored history must be the deck's own, it is computed again and
// compared row by row within the digits the file prints.
TEST(TundishStage, StoredHistoryThatIsNotTheDecksIsRefusedWhereAsked) {
  FolderRun computeRun("");
  runTundishStage(*exampleStore(), computeRun.rs);
  const std::string stored = computeRun.get("ab  .tun");
  // The data line of row `row` (lines 1-5 are the header).
  auto lineOf = [&](const std::string& text, int row) {
    std::size_t at = 0;
    for (int n = 1; n < row + 5; ++n) at = text.find('\n', at) + 1;
    return std::pair{at, text.find('\n', at) - at};
  };
  auto withRow = [&](int row, const std::string& line) {
    std::string t = stored;
    const auto [at, len] = lineOf(t, row);
    t.replace(at, len, line);
    return t;
  };
  const auto [at60, len60] = lineOf(stored, 60);
  std::istringstream row60(stored.substr(at60, len60));
  float t60 = 0, c60 = 0;
  row60 >> t60 >> c60;
  auto shown = [](double v) {
    std::ostringstream o;
    // Nine significant digits give back a float exactly; the default six could drop a shift as
    // small as 0.9e-7.
    o.precision(9);
    o << v;
    return o.str();
  };
  std::string fewerRows = stored;
  // The header's count becomes 99 and the last data row goes, so the count and the rows still
  // agree. The new start has to keep the header at five lines, since lineOf relies on that to find
  // row 100.
  fewerRows.replace(0, fewerRows.find("  ntendtds"),
                    "# Dimensionless concentration out of tundish\n\n 99");
  fewerRows.erase(lineOf(fewerRows, 100).first);

  // A shift of 0.9e-7 in the concentration lies within what printing can lose and is accepted; one
  // of 1e-3 is not, nor is 0.5 in the time. The last case has the same 1e-3 change but mustFit is
  // false, and the history is then reused without this comparison.
  const struct {
    const char* name;
    std::string text;
    bool mustFit;
    const char* message;  // null: reused
  } cases[] = {
      {"as stored", stored, true, nullptr},
      {"the last printed digit", withRow(60, shown(t60) + " " + shown(c60 + 1e-7 * 0.9) + " 0"),
       true, nullptr},
      {"a concentration", withRow(60, shown(t60) + " " + shown(c60 + 1e-3) + " 0"), true,
       "is not the history this deck gives: its outlet concentration at "},
      {"a time", withRow(60, shown(t60 + 0.5) + " " + shown(c60) + " 0"), true,
       "is not the history this deck gives: the time of its row 60 is "},
      {"a row fewer", fewerRows, true, "it holds 99 rows, the deck's history 100"},
      {"the dialogue", withRow(60, shown(t60) + " " + shown(c60 + 1e-3) + " 0"), false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FolderRun run("");
    run.put("ab  .tun", c.text);
    run.rs.storedTundishMustFit = c.mustFit;
    auto s = exampleStore();
    s->tundishMode = 1;
    if (c.message == nullptr) {
      runTundishStage(*s, run.rs);
      EXPECT_EQ(s->ntds, 100);
      continue;
    }
    EXPECT_THROW(runTundishStage(*s, run.rs), FatalStop);
    EXPECT_NE(run.console().find("Error: the stored tundish result ab  .tun "), std::string::npos)
        << run.console();
    EXPECT_NE(run.console().find(c.message), std::string::npos) << run.console();
    EXPECT_NE(run.dst().find(c.message), std::string::npos);
    EXPECT_EQ(run.get("ab  .tun"), c.text);
  }
  {  // of two rows that differ, the one that differs most is named, with its time
    // Row 40 is off by 0.01 and row 60 by 0.001 the other way, so row 40 must be the one named.
    // The time is matched up to its decimal point and the difference by its leading digits, as
    // rounding can put it just under 0.01.
    const auto [at40, len40] = lineOf(stored, 40);
    std::istringstream row40(stored.substr(at40, len40));
    float t40 = 0, c40 = 0;
    row40 >> t40 >> c40;
    std::string text = withRow(60, shown(t60) + " " + shown(c60 - 1e-3) + " 0");
    const auto [at, len] = lineOf(text, 40);
    text.replace(at, len, shown(t40) + " " + shown(c40 + 1e-2) + " 0");
    FolderRun run("");
    run.put("ab  .tun", text);
    run.rs.storedTundishMustFit = true;
    auto s = exampleStore();
    s->tundishMode = 1;
    EXPECT_THROW(runTundishStage(*s, run.rs), FatalStop);
    EXPECT_NE(run.console().find("its outlet concentration at " +
                                 std::to_string(static_cast<int>(t40)) + "."),
              std::string::npos)
        << run.console();
    EXPECT_NE(run.console().find("(the largest difference, 0.0099"), std::string::npos)
        << run.console();
  }
  {  // without a volume-fraction row the deck gives no history to hold it to
    // Row 60 carries the same 1e-3 change that is refused above, yet it passes here; computing
    // with the same zero count stops the run instead.
    FolderRun run("");
    run.put("ab  .tun", withRow(60, shown(t60) + " " + shown(c60 + 1e-3) + " 0"));
    run.rs.storedTundishMustFit = true;
    auto s = exampleStore();
    s->tundishMode = 1;
    s->vfRowCount = 0;
    runTundishStage(*s, run.rs);
    EXPECT_EQ(s->ntds, 100);
  }
}

// Mode 3 needs a stored result as mode 1 does. A refused name is also reported in .dst and .out,
// but this stop leaves both empty.
TEST(TundishStage, ReuseModeWithoutStoredResultStopsOnTheConsoleOnly) {
  FolderRun run("");
  auto s = exampleStore();
  s->tundishMode = 3;
  EXPECT_THROW(runTundishStage(*s, run.rs), FatalStop);
  EXPECT_EQ(run.console(),
            " Error: Can not find data file ab  .tun\nStop - Program terminated.\n");
  EXPECT_EQ(run.dst(), "");
  EXPECT_EQ(run.out(), "");
}

// The count is checked before the stage creates its file, so the stop leaves no .tun behind for a
// later run to find.
TEST(TundishStage, ComputeModeWithoutFractionRowsStopsBeforeAnyFile) {
  FolderRun run("");
  auto s = exampleStore();
  s->vfRowCount = 0;
  EXPECT_THROW(runTundishStage(*s, run.rs), FatalStop);
  EXPECT_NE(run.console().find("at least one volume-fraction row; vfRowCount= 0"),
            std::string::npos);
  EXPECT_FALSE(run.has("ab  .tun"));
}

// The typed yes stays unused: the empty console shows that no question was asked, and the zero in
// ctund0 that no history was filled in.
TEST(TundishStage, NoTundishStageTouchesNothing) {
  FolderRun run("y\n");
  auto s = exampleStore();
  s->tundishMode = 0;
  runTundishStage(*s, run.rs);
  EXPECT_EQ(s->tundishFlag, 0);
  EXPECT_EQ(run.console(), "");
  EXPECT_FALSE(run.has("ab  .tun"));
  EXPECT_EQ(s->ctund0(2, 1), 0);
}

}  // namespace
}  // namespace korva
