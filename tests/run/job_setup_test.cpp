/*
 * Drives setUpJob through a scripted console and a temporary folder, then checks the exact console
 * text, the identifier kept in the store and the files left on disk. A test types all answers into
 * a Dialogue, then writes the decks and leftovers, and only then calls run(), since set-up looks
 * at the folder as it goes. The last test needs no folder: it calls writeHeaderLines on memory
 * buffers and compares what the streams received.
 */
#include "run/job_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/case_input_support.h"
#include "support/temp_folder.h"
#include "support/text_count.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::MemoryRun;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Tests compare this with the whole console for equality, so the lines holding only blanks count
// too, and any extra message fails them.
const char* const kPrompt =
    "   \n"
    "  KORVA Version 2.3d: Enter a Job-identifier:\n"
    "  (exactly 4-characters)\n"
    "  (in quote marks if on a unix system)\n"
    "   \n"
    "   \n";

const char* const kResults[] = {".av1", ".av2", ".cct", ".csf", ".cob", ".dst", ".rcb", ".out"};

// A console-driven set-up in a temporary folder; the message files are
// those setUpJob opens, not memory buffers.
struct Dialogue {
  // Declared before m and so destroyed after it: the folder outlives the run state that points
  // into it.
  TempFolder tmp;
  MemoryRun m;
  explicit Dialogue(const std::string& answers) : m({.answers = answers}) {
    m.rs.folder = tmp.path;
    // Cleared so that a stream found here after run() is one that setUpJob opened.
    m.rs.dst = m.rs.out = m.rs.cob = nullptr;
  }
  // Turns the fatal stop into false so that a test can go on to look at the console and the
  // folder; another type of exception escapes and fails the test.
  bool run() {
    try {
      setUpJob(*m.store, m.rs);
      return true;
    } catch (const FatalStop&) {
      return false;
    }
  }
  std::string console() const { return m.console(); }
};

using testing::countOf;

TEST(JobSetUp, NewJobGetsNoQuestionAndOpensEveryFile) {
  Dialogue d("'ab12'\n");
  writeFile(d.tmp.path / "ab12.inp", "deck line 1\n");
  ASSERT_TRUE(d.run());
  EXPECT_EQ(d.console(), kPrompt);
  EXPECT_EQ(d.m.store->jobId, FixedText<4>("ab12"));
  EXPECT_EQ(d.m.rs.deck.name, "ab12.inp");
  std::string line;
  ASSERT_TRUE(readRawLine(d.m.rs.deck, &line));
  EXPECT_EQ(line, "deck line 1");
  for (const char* ext : kResults)
    EXPECT_TRUE(fs::exists(d.tmp.path / ("ab12" + std::string(ext)))) << ext;
  EXPECT_FALSE(fs::exists(d.tmp.path / "ab12.tun"));
  for (std::ostream* s : {d.m.rs.av1, d.m.rs.av2, d.m.rs.cct, d.m.rs.csf, d.m.rs.cob, d.m.rs.dst,
                          d.m.rs.rcb, d.m.rs.out}) {
    EXPECT_NE(s, nullptr);
  }
}

TEST(JobSetUp, MissingDeckStopsBeforeAnyFileIsCreated) {
  // The dialogue's message is the same for an identifier it filled with
  // blanks.
  for (const char* id : {"ab12", "ab"}) {
    Dialogue d("'" + std::string(id) + "'\n");
    EXPECT_FALSE(d.run());
    // Padding with four blanks and cutting at four gives the name set-up looks for: "ab12" stays
    // as it is, "ab" becomes "ab  .inp".
    const std::string deck = (std::string(id) + "    ").substr(0, 4) + ".inp";
    EXPECT_EQ(d.console(), std::string(kPrompt) + " Error: Can not find input file " + deck +
                               "\nStop - Program terminated.\n");
    EXPECT_TRUE(fs::is_empty(d.tmp.path));
  }
}

TEST(JobSetUp, LeftoverFileTriggersTheQuestionAndStaysUntouched) {
  Dialogue d("'ab12'\nY\n");
  writeFile(d.tmp.path / "ab12.inp", "deck\n");
  writeFile(d.tmp.path / "ab12.ech", "old echo\n");
  writeFile(d.tmp.path / "ab12.dst", "old report\n");
  ASSERT_TRUE(d.run());
  EXPECT_EQ(d.console(), std::string(kPrompt) +
                             " The following output file(s) EXIST(S)\n"
                             "                    ab12.ech\n"
                             "                    ab12.dst\n"
                             " Do you want to overwrite this(these) file(s) (y/n)\n");
  EXPECT_EQ(readFile(d.tmp.path / "ab12.ech"), "old echo\n");
  // Flushed first, so that an empty file shows nothing was written, not text still waiting in the
  // buffer.
  d.m.rs.dst->flush();
  EXPECT_EQ(readFile(d.tmp.path / "ab12.dst"), "");  // replaced
}

// With every file of a job in the folder, the question lists those the
// dialogue has always asked about, in their order: not the files a complete
// run writes late, the stored tundish result (asked about apart) or a name
// the model never used.
TEST(JobSetUp, QuestionListsTheDialoguesFilesInTheirOrder) {
  Dialogue d("'ab12'\nY\n");
  for (const char* ext :
       {".inp", ".av1", ".av2", ".cct", ".csf", ".ech", ".cob", ".ckb", ".dst", ".rcb", ".thc",
        ".out", ".min", ".max", ".json", ".csv", ".html", ".tun", ".chk"}) {
    writeFile(d.tmp.path / ("ab12" + std::string(ext)), "old\n");
  }
  ASSERT_TRUE(d.run());
  // Nineteen files lie in the folder and eleven are listed; the equality below fails on an extra
  // name as well as on a missing or misplaced one.
  std::string listed;
  for (const char* ext :
       {".av1", ".av2", ".cct", ".csf", ".ech", ".cob", ".ckb", ".dst", ".rcb", ".thc", ".out"}) {
    listed += "                    ab12" + std::string(ext) + "\n";
  }
  EXPECT_EQ(d.console(), std::string(kPrompt) + " The following output file(s) EXIST(S)\n" +
                             listed + " Do you want to overwrite this(these) file(s) (y/n)\n");
}

// Only a clear yes replaces the results and only a clear no asks for another
// job; anything else asks the question again.
TEST(JobSetUp, OverwriteAnswersMeanWhatTheySay) {
  struct Case {
    const char* answers;
    int prompts;    // questions for the identifier
    int questions;  // overwrite questions
    int reasks;     // of them, asked again after no answer
    const char* job;
  };
  // The first line names the job, and each later line answers whichever question is open. With
  // yess, nope and a line of blanks, none is an answer, so the question comes four times with
  // three reminders before Y settles it. After No and the same identifier again, the leftover is
  // still there, so both questions come twice.
  const Case cases[] = {
      {"'ab12'\ny\n", 1, 1, 0, "ab12"},
      {"'ab12'\nY\n", 1, 1, 0, "ab12"},
      {"'ab12'\nyes\n", 1, 1, 0, "ab12"},
      {"'ab12'\n  Yes  \n", 1, 1, 0, "ab12"},
      {"'ab12'\nn\n'cd34'\n", 2, 1, 0, "cd34"},  // a new job without results
      {"'ab12'\nN\n'cd34'\n", 2, 1, 0, "cd34"},
      {"'ab12'\nno\n'cd34'\n", 2, 1, 0, "cd34"},
      {"'ab12'\nNo\n'ab12'\ny\n", 2, 2, 0, "ab12"},
      {"'ab12'\n\ny\n", 1, 2, 1, "ab12"},  // an empty line is no answer
      {"'ab12'\nyess\nnope\n  \nY\n", 1, 4, 3, "ab12"},
      {"'ab12'\nx\nn\n'cd34'\n", 2, 2, 1, "cd34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialogue d(c.answers);
    writeFile(d.tmp.path / "ab12.inp", "deck\n");
    writeFile(d.tmp.path / "cd34.inp", "deck\n");
    // An empty leftover is enough: it is the file's existence that counts. Only ab12 has one, so
    // cd34 goes through without an overwrite question.
    writeFile(d.tmp.path / "ab12.thc", "");
    ASSERT_TRUE(d.run());
    EXPECT_EQ(countOf(d.console(), "Enter a Job-identifier:"), c.prompts);
    EXPECT_EQ(countOf(d.console(), " Do you want to overwrite this(these) file(s) (y/n)\n"),
              c.questions);
    EXPECT_EQ(countOf(d.console(), " Please answer y (yes) or n (no).\n"), c.reasks);
    EXPECT_EQ(d.m.store->jobId, FixedText<4>(c.job));
  }
}

// A no leads back to the identifier, and the deck of the new job is looked for afresh; the
// declined job gets no report file.
TEST(JobSetUp, RepeatedDialogueTestsTheNewDeck) {
  Dialogue d("'ab12'\nn\n'zz99'\n");
  writeFile(d.tmp.path / "ab12.inp", "deck\n");
  writeFile(d.tmp.path / "ab12.ckb", "");
  EXPECT_FALSE(d.run());
  EXPECT_NE(d.console().find(" Error: Can not find input file zz99.inp\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(d.tmp.path / "ab12.dst"));
}

// The identifier is typed without quotes here, and the two blanks that fill it to four characters
// become part of the file names.
TEST(JobSetUp, ShortIdentifierLeavesBlanksInTheNames) {
  Dialogue d("ab\n");
  writeFile(d.tmp.path / "ab  .inp", "deck\n");
  ASSERT_TRUE(d.run());
  EXPECT_EQ(d.m.rs.deck.name, "ab  .inp");
  EXPECT_TRUE(fs::exists(d.tmp.path / "ab  .out"));
}

TEST(JobSetUp, LongIdentifierIsCutAndTheConsoleSaysSo) {
  Dialogue d("'slb1x'\n");
  writeFile(d.tmp.path / "slb1.inp", "deck\n");
  ASSERT_TRUE(d.run());
  EXPECT_EQ(d.m.rs.deck.name, "slb1.inp");
  EXPECT_EQ(d.console(), std::string(kPrompt) + " job identifier 'slb1x' is taken as 'slb1'\n");
  // Blanks after the fourth character are padding: nothing is cut.
  Dialogue padded("'slb1    '\n");
  writeFile(padded.tmp.path / "slb1.inp", "deck\n");
  ASSERT_TRUE(padded.run());
  EXPECT_EQ(padded.console(), kPrompt);
}

// Input can end at either question. At the second one the old .out must survive, which shows that
// old results are not opened before the answer.
TEST(JobSetUp, EndOfConsoleInputStops) {
  {
    Dialogue d("");
    EXPECT_FALSE(d.run());
    EXPECT_NE(d.console().find("no job identifier given"), std::string::npos) << d.console();
  }
  {
    Dialogue d("'ab12'\n");
    writeFile(d.tmp.path / "ab12.inp", "deck\n");
    writeFile(d.tmp.path / "ab12.out", "old\n");
    EXPECT_FALSE(d.run());
    EXPECT_NE(d.console().find("end of input before the answer"), std::string::npos);
    EXPECT_EQ(readFile(d.tmp.path / "ab12.out"), "old\n");
  }
}

TEST(JobSetUp, HeaderLines) {
  MemoryRun m;
  m.store->runTag.set("KORVA");
  *m.rs.dst << "message before\n";
  // Headers go in at the stream's current position, so a message already in .dst stays above them.
  writeHeaderLines(*m.store, m.rs);
  EXPECT_EQ(m.dst(), "message before\nKORVA Intermixing Range and Locations\n\n");
  EXPECT_EQ(m.av1(), "#KORVA Average of 16 Points across Slab Thickness\n\n");
  EXPECT_EQ(m.av2(), "#KORVA Average of Slab Centerline and Surface\n\n");
  EXPECT_EQ(m.cct(), "#KORVA Slab Centerline Compositions\n\n");
  EXPECT_EQ(m.csf(), "#KORVASlab Surface Compositions\n\n");
  EXPECT_EQ(m.cob(),
            "#KORVA Intermediate Results of Tundish Composition\n\n"
            "#KORVA Intermediate Reults from Backmixing Model\n\n");
}

}  // namespace
}  // namespace korva
