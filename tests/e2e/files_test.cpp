// The job's files as a plant relies on them, checked on the real program: a
// write that fails stops the run with its reason, the stored tundish result
// is replaced only by a complete one, a stopped run leaves no earlier result
// beside its own, a job identifier names a file of the folder and nothing
// else, one run per job at a time, and inputs within their bounds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/korva_process.h"
#include "support/unreadable_inputs.h"

namespace korva::testing {
namespace {

// What a folder holds: each entry's name and, for a regular file, its
// content ("<link>", "<folder>", "<other>" for the rest; nothing is read
// through a link).
std::map<std::string, std::string> folderState(const fs::path& dir) {
  std::map<std::string, std::string> state;
  for (const auto& e : fs::directory_iterator(dir)) {
    const fs::file_status st = fs::symlink_status(e.path());
    const std::string name = e.path().filename().string();
    if (fs::is_symlink(st)) {
      state[name] = "<link>";
    } else if (fs::is_regular_file(st)) {
      state[name] = readFile(e.path());
    } else if (fs::is_directory(st)) {
      state[name] = "<folder>";
    } else {
      state[name] = "<other>";
    }
  }
  return state;
}

// Hidden entries: a temporary left behind would be one.
std::vector<std::string> hiddenEntries(const fs::path& dir) {
  std::vector<std::string> hidden;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (!name.empty() && name[0] == '.') hidden.push_back(name);
  }
  return hidden;
}

// The stored result of an earlier run, told apart from any new one by its
// first line.
const char* const kEarlierTunHead = "# Dimensionless concentration out of tundish (earlier run)\n";

// A folder holding the files of an earlier complete run of slb1 (its .tun
// marked as the earlier one) and an earlier slb1.json.
void earlierRun(const fs::path& dir) {
  fs::copy_file(sourcePath("examples/slb1.inp"), dir / "slb1.inp");
  const ChildResult r = runKorvaChild(dir, "'slb1'\n");
  ASSERT_EQ(r.status, 0) << r.console;
  std::string tun = readFile(dir / "slb1.tun");
  tun.replace(0, tun.find('\n') + 1, kEarlierTunHead);
  writeFile(dir / "slb1.tun", tun);
  writeFile(dir / "slb1.json", "{\"of\": \"an earlier run\"}\n");
}

bool endsWithStop(const std::string& console) {
  const std::string stop = "Stop - Program terminated.\n";
  return console.size() >= stop.size() &&
         console.compare(console.size() - stop.size(), stop.size(), stop) == 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// ---------------------------------------------------------------------------
// A full filesystem.

// A folder on a filesystem with little room: a small tmpfs where the test
// may mount one; otherwise the run gets a file-size limit in its place
// (RLIMIT_FSIZE, with SIGXFSZ ignored, so that a write fails with EFBIG).
class TightFolder {
 public:
  TightFolder() { mounted_ = ::mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=4m") == 0; }
  ~TightFolder() {
    if (mounted_) ::umount2(dir.path.c_str(), MNT_DETACH);
  }
  TightFolder(const TightFolder&) = delete;
  TightFolder& operator=(const TightFolder&) = delete;

  // Leaves `room` bytes beyond what the folder holds now on the tmpfs, or
  // else limits each file the run writes to `fileSize` bytes. (A tmpfs gives
  // room by whole pages, to all files together.)
  ChildOptions leaveRoom(std::size_t room, std::size_t fileSize) {
    ChildOptions options;
    if (!mounted_) {
      options.fileSizeLimit = fileSize;
      return options;
    }
    struct statvfs st {};
    EXPECT_EQ(::statvfs(dir.path.c_str(), &st), 0);
    const std::size_t used = (st.f_blocks - st.f_bfree) * st.f_frsize;
    const std::string size = "size=" + std::to_string(used + room);
    EXPECT_EQ(::mount("tmpfs", dir.path.c_str(), "tmpfs", MS_REMOUNT, size.c_str()), 0);
    return options;
  }
  // Makes the folder read-only; false where no tmpfs could be mounted.
  bool makeReadOnly() {
    return mounted_ &&
           ::mount("tmpfs", dir.path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // The reason a write that found no room gives.
  std::string reason() const { return mounted_ ? "No space left on device" : "File too large"; }

  TempFolder dir;

 private:
  bool mounted_ = false;
};

struct FullCase {
  const char* name;
  std::size_t room;         // bytes left for the run on a tmpfs
  std::size_t fileSize;     // or the limit of each file's size
  const char* failingFile;  // the file whose write fails first
  bool stopsBeforeTheLimitFiles;
};

std::ostream& operator<<(std::ostream& os, const FullCase& c) { return os << c.name; }

class FullFilesystem : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullFilesystem, StopsWithTheReasonAndKeepsTheStoredResultWhole) {
  const FullCase& c = GetParam();
  TempFolder earlier;
  earlierRun(earlier.path);
  TightFolder tight;
  // The deck, the earlier stored result and the earlier files the run
  // replaces only at its end (the earlier profile files would free their
  // room when they are replaced at the start).
  for (const char* name : {"slb1.inp", "slb1.tun", "slb1.min", "slb1.max", "slb1.json"}) {
    fs::copy_file(earlier.path / name, tight.dir.path / name);
  }
  const std::string earlierTun = readFile(tight.dir.path / "slb1.tun");
  const ChildOptions options = tight.leaveRoom(c.room, c.fileSize);

  const ChildResult r = runKorvaChild(tight.dir.path, "'slb1'\ny\ny\n", options);

  EXPECT_EQ(r.status, 1) << r.console << r.errors;
  const std::string message = "Error: " + std::string(c.failingFile) + ": " + tight.reason() + "\n";
  EXPECT_NE(r.console.find(" " + message), std::string::npos) << r.console;
  EXPECT_EQ(r.errors.find(message), 0u) << r.errors;
  EXPECT_EQ(r.console.find("Final simulation results"), std::string::npos);
  EXPECT_TRUE(endsWithStop(r.console)) << r.console;
  EXPECT_EQ(hiddenEntries(tight.dir.path), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(tight.dir.path / "slb1.json"));

  const std::string tun = readFile(tight.dir.path / "slb1.tun");
  if (c.stopsBeforeTheLimitFiles) {
    EXPECT_EQ(tun, earlierTun);
    EXPECT_FALSE(fs::exists(tight.dir.path / "slb1.min"));
    EXPECT_FALSE(fs::exists(tight.dir.path / "slb1.max"));
  } else {
    // The new stored result was complete before the result files filled
    // the disk.
    EXPECT_EQ(tun.find("# Dimensionless concentration out of tundish\n"), 0u);
    EXPECT_EQ(std::count(tun.begin(), tun.end(), '\n'), 105);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FullFilesystem,
    // While the run waits at the .tun question, .dst, .out and .cob hold a page
    // each on the tmpfs; the new .tun needs two.
    ::testing::Values(FullCase{"NewStoredResult", 16384, 4096, "slb1.tun", true},
                      FullCase{"ResultFiles", 24576, 16384, "slb1.cob", false}),
    [](const ::testing::TestParamInfo<FullCase>& info) { return std::string(info.param.name); });

// Started as a shell starts it under a file-size limit (ulimit -f), with the
// limit's signal at its default action: a write beyond the limit is a failed
// write with its reason, not an end without a word.
TEST(FileSizeLimit, IsAFailedWriteWithItsReason) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  ChildOptions options;
  options.fileSizeLimit = 16 * 1024;
  options.fileSizeSignalAsStarted = true;
  options.args = {"run", "slb1"};
  KorvaChild child(dir.path, options);
  EXPECT_EQ(child.wait(30), 1);
  EXPECT_NE(child.errors().find(": File too large"), std::string::npos) << child.errors();
}

TEST(UnwritableConsole, StopsWithStatusOneAndTheReasonOnStandardError) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  ChildOptions options;
  options.stdoutPath = "/dev/full";
  const ChildResult r = runKorvaChild(dir.path, "'slb1'\n", options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "Error: standard output: No space left on device\n");
  // The first flush is the prompt's, before anything is read or created.
  EXPECT_EQ(folderState(dir.path).size(), 1u);
}

// ---------------------------------------------------------------------------
// A run ended by a signal while it waits at the .tun question.

class StoppedBySignal : public ::testing::TestWithParam<int> {};

TEST_P(StoppedBySignal, LeavesTheStoredResultAndNoEarlierResultBesideItsOwn) {
  TempFolder dir;
  earlierRun(dir.path);
  const std::string earlierTun = readFile(dir.path / "slb1.tun");

  KorvaChild child(dir.path);
  child.type("'slb1'\ny\n");
  ASSERT_TRUE(child.waitForConsole("Do you want to overwrite this file (y/n)")) << child.console();
  child.signal(GetParam());
  EXPECT_EQ(child.wait(), 128 + GetParam());

  EXPECT_EQ(readFile(dir.path / "slb1.tun"), earlierTun);
  EXPECT_EQ(hiddenEntries(dir.path), std::vector<std::string>{});
  // The files this run had not reached are gone; those it had begun to
  // write hold what they received.
  for (const char* name : {"slb1.min", "slb1.max", "slb1.json"}) {
    EXPECT_FALSE(fs::exists(dir.path / name)) << name;
  }
  EXPECT_NE(readFile(dir.path / "slb1.dst").find("Element 'Cr    ' in old heat is always in spec"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, StoppedBySignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == SIGTERM ? std::string("Sigterm")
                                                        : std::string("Sigint");
                         });

// ---------------------------------------------------------------------------
// Job identifiers.

struct IdCase {
  const char* name;
  std::string typed;  // the identifier line typed at the console
  std::string shown;  // the identifier as the message shows it
};

std::ostream& operator<<(std::ostream& os, const IdCase& c) { return os << c.name; }

class RefusedJobId : public ::testing::TestWithParam<IdCase> {};

TEST_P(RefusedJobId, StopsAtOnceAndTouchesNothing) {
  const IdCase& c = GetParam();
  TempFolder dir;
  fs::create_directory(dir.path / "sub");
  writeFile(dir.path / "sub" / "x.inp", "a deck one folder down\n");
  writeFile(dir.path / "a.inp", "a deck\n");
  const auto before = folderState(dir.path);

  const ChildResult r = runKorvaChild(dir.path, c.typed + "\n'a'\n");

  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" Error: job identifier '" + c.shown +
                           "' refused: a job identifier is up to four printable ASCII "
                           "characters (blanks allowed), without '/' or '\\', and not "
                           "beginning with '.' or '-'\n"),
            std::string::npos)
      << r.console;
  // The dialogue does not ask again.
  EXPECT_EQ(r.console.find("Enter a Job-identifier", r.console.find("refused")), std::string::npos);
  EXPECT_TRUE(endsWithStop(r.console));
  EXPECT_EQ(folderState(dir.path), before);
  EXPECT_EQ(folderState(dir.path / "sub").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedJobId,
    ::testing::Values(IdCase{"Parent", "'../x'", "../x"}, IdCase{"Slash", "'sub/x'", "sub/x"},
                      IdCase{"Root", "'/etc'", "/etc"}, IdCase{"Backslash", "'a\\b'", "a\\b"},
                      IdCase{"Dot", "'.a'", ".a"}, IdCase{"Dash", "'-a'", "-a"},
                      IdCase{"Tab", "'a\tb'", "a\\x09b"},
                      IdCase{"Nul", std::string("'a\0b'", 5), "a\\x00b"},
                      IdCase{"Escape", "'a\x1b'", "a\\x1b"}, IdCase{"Start", "'a\x01'", "a\\x01"},
                      IdCase{"Unit", "'a\x1f'", "a\\x1f"}, IdCase{"Del", "'ab\x7f'", "ab\\x7f"},
                      IdCase{"NonAscii", "'caf\xc3\xa9'", "caf\\xc3\\xa9"},
                      IdCase{"SlashAfterTheFourth", "'abcd/'", "abcd/"}),
    [](const ::testing::TestParamInfo<IdCase>& info) { return std::string(info.param.name); });

TEST(JobId, LongerOneIsCutAndTheConsoleSaysSo) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  const ChildResult r = runKorvaChild(dir.path, "'slb1x'\n");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find(" job identifier 'slb1x' is taken as 'slb1'\n"), std::string::npos);
  EXPECT_NE(readFile(dir.path / "slb1.dst").find("Element 'Cr    ' in old heat is always in spec"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// One run per job.

TEST(OneRunPerJob, SecondRunStopsAtOnceAndChangesNothing) {
  TempFolder dir;
  earlierRun(dir.path);
  KorvaChild first(dir.path);
  first.type("'slb1'\n");
  ASSERT_TRUE(first.waitForConsole("Do you want to overwrite this(these) file(s) (y/n)"))
      << first.console();
  const auto before = folderState(dir.path);

  const ChildResult second = runKorvaChild(dir.path, "'slb1'\ny\ny\n");
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.console.find(" Error: slb1.inp is in use: this job is being run by another "
                                "korva run; try again when it has ended\n"),
            std::string::npos)
      << second.console;
  EXPECT_EQ(second.console.find("EXIST"), std::string::npos);
  EXPECT_EQ(folderState(dir.path), before);

  // The first run goes on; once it has ended the job may run again.
  first.type("y\ny\n");
  EXPECT_EQ(first.wait(), 0) << first.console();
  EXPECT_EQ(runKorvaChild(dir.path, "'slb1'\ny\ny\n").status, 0);
}

// ---------------------------------------------------------------------------
// Bounded input.

struct InputCase {
  const char* name;
  void (*setUp)(const fs::path& dir);
  std::string answers;
  std::string message;  // on the console
  bool beforeAnyResultFile;
  std::string stdinPath = {};
};

std::ostream& operator<<(std::ostream& os, const InputCase& c) { return os << c.name; }

void deckWithALongLine(const fs::path& dir) {
  std::string deck = readFile(sourcePath("examples/slb1.inp"));
  std::size_t at = 0;
  for (int line = 1; line < 7; ++line) at = deck.find('\n', at) + 1;
  deck.insert(at, std::string(64 * 1024 + 1, 'x') + "\n");
  writeFile(dir / "slb1.inp", deck);
}
void modelSectionLinkedToDevZero(const fs::path& dir) {
  fs::copy_file(sourcePath("examples/slb2.inp"), dir / "slb2.inp");
  fs::create_symlink("/dev/zero", dir / "slb2model.dat");
}
void storedResultIsAFolder(const fs::path& dir) {
  std::string deck = readFile(sourcePath("examples/slb1.inp"));
  // tundishMode -1 (compute) becomes 1 (reuse the stored result).
  const std::string compute = "\n -1        tundish stage switch\n";
  const std::size_t at = deck.find(compute);
  ASSERT_NE(at, std::string::npos);
  deck.replace(at, compute.size(), "\n  1\n");
  writeFile(dir / "slb1.inp", deck);
  fs::create_directory(dir / "slb1.tun");
}
void consoleOnly(const fs::path& dir) {
  fs::copy_file(sourcePath("examples/slb1.inp"), dir / "slb1.inp");
}

// Runs the job of `answers` in `dir` and sees it stop at once with `message`
// on the console (and in the .dst when result files were open).
void refusedAtOnce(const fs::path& dir, const InputCase& c) {
  const auto before = folderState(dir);
  ChildOptions options;
  options.stdinPath = c.stdinPath;
  // Memory stays bounded: a run that read on would fail against the limit
  // (the sanitizers reserve more address space than any limit allows).
  if (!kSanitized) options.addressSpaceLimit = 1024u * 1024 * 1024;

  KorvaChild child(dir, options);
  child.type(c.answers);
  const int status = child.wait(30);
  const std::string console = child.console();

  EXPECT_EQ(status, 1) << console.substr(0, 2000);
  EXPECT_NE(console.find(" " + c.message + "\n"), std::string::npos) << console.substr(0, 2000);
  EXPECT_TRUE(endsWithStop(console));
  if (c.beforeAnyResultFile) {
    EXPECT_EQ(folderState(dir), before);
  } else {
    EXPECT_NE(readFile(dir / (c.answers.substr(1, 4) + ".dst")).find(c.message), std::string::npos);
  }
}

TEST(Files, ADeckThatIsNoRegularFileOrOverTheBoundIsRefusedAtOnce) {
  TempFolder dir;
  forEachUnreadableInput(dir.path / "slb1.inp", "slb1.inp", [&](const std::string& refusal) {
    refusedAtOnce(dir.path, {"deck", nullptr, "'slb1'\n", "Error: " + refusal, true});
  });
}

class RefusedInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(RefusedInput, IsRefusedAtOnceWithItsNameAndTheBound) {
  const InputCase& c = GetParam();
  TempFolder dir;
  c.setUp(dir.path);
  refusedAtOnce(dir.path, c);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedInput,
    ::testing::Values(
        InputCase{"DeckLineLongerThan64KiB", deckWithALongLine, "'slb1'\n",
                  "Error: slb1.inp line 7 is longer than 65536 characters (64 KiB)", true},
        InputCase{"ConsoleLineLongerThan64KiB", consoleOnly, "",
                  "Error: console line 1: line longer than 65536 characters (64 KiB)", true,
                  "/dev/zero"},
        InputCase{"ModelSectionLinkedToDevZero", modelSectionLinkedToDevZero, "'slb2'\n",
                  "Error: slb2model.dat is not a regular file; an input must be a regular file",
                  false},
        InputCase{"StoredResultIsAFolder", storedResultIsAFolder, "'slb1'\n",
                  "Error: slb1.tun is not a regular file; an input must be a regular file", false}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A command's result set (a sweep's, a merge's, a fit's, a calibration's)
// after a full disk, a read-only folder or a signal amid its work: the old
// set or the whole new one, never a mix.

struct SetCase {
  const char* name;
  std::vector<std::string> args;                      // the command that replaces the set
  std::vector<std::string> outputs;                   // the set's files
  std::vector<std::vector<std::string>> before = {};  // commands that make its inputs
  std::vector<int> killAfterMs = {};                  // points amid its work
  const char* keeps = nullptr;  // the file a stopped command keeps to go on from
};

// The hidden entries a stopped command leaves beside its set but the one it
// keeps to go on from (a sweep's progress file).
std::vector<std::string> leftBehind(const fs::path& dir, const SetCase& c) {
  std::vector<std::string> left = hiddenEntries(dir);
  if (c.keeps) std::erase(left, std::string(c.keeps));
  return left;
}

std::ostream& operator<<(std::ostream& os, const SetCase& c) { return os << c.name; }

int runIn(const fs::path& dir, const std::vector<std::string>& args, std::string* errors = nullptr,
          const ChildOptions& given = {}) {
  ChildOptions options = given;
  options.args = args;
  KorvaChild child(dir, options);
  // A calibration under the sanitizers takes tens of seconds.
  const int status = child.wait(600);
  if (errors) *errors = child.errors();
  return status;
}

// The inputs in `dir`, the commands before, and each output holding a line
// of its own: the old set.
void prepareSet(const fs::path& dir, const SetCase& c) {
  for (const char* name : {"slb1.inp", "slb1-tracer.csv", "slb1-samples.csv"}) {
    fs::copy_file(sourcePath(std::string("examples/") + name), dir / name);
  }
  for (const auto& args : c.before) ASSERT_EQ(runIn(dir, args), 0);
  for (const std::string& name : c.outputs) writeFile(dir / name, "old " + name + "\n");
}

std::map<std::string, std::string> setOf(const fs::path& dir, const SetCase& c) {
  std::map<std::string, std::string> set;
  for (const std::string& name : c.outputs) {
    set[name] = fs::exists(dir / name) ? readFile(dir / name) : "<none>";
  }
  return set;
}

class ResultSetOf : public ::testing::TestWithParam<SetCase> {
 protected:
  // The set as the command writes it whole.
  static std::map<std::string, std::string> newSet(const SetCase& c) {
    TempFolder dir;
    prepareSet(dir.path, c);
    EXPECT_EQ(runIn(dir.path, c.args), 0);
    return setOf(dir.path, c);
  }
  static std::map<std::string, std::string> oldSet(const SetCase& c) {
    std::map<std::string, std::string> set;
    for (const std::string& name : c.outputs) set[name] = "old " + name + "\n";
    return set;
  }
};

TEST_P(ResultSetOf, AFullDiskLeavesTheOldSet) {
  const SetCase& c = GetParam();
  TightFolder tight;
  prepareSet(tight.dir.path, c);
  // Room for the first temporaries, not for the last.
  const ChildOptions options = tight.leaveRoom(8192, 8192);
  std::string errors;
  EXPECT_EQ(runIn(tight.dir.path, c.args, &errors, options), 1);
  EXPECT_NE(errors.find(": " + tight.reason() + "\n"), std::string::npos) << errors;
  EXPECT_EQ(setOf(tight.dir.path, c), oldSet(c));
  EXPECT_EQ(leftBehind(tight.dir.path, c), std::vector<std::string>{});
}

TEST_P(ResultSetOf, AReadOnlyFolderIsFoundBeforeTheWorkAndChangesNothing) {
  const SetCase& c = GetParam();
  TightFolder tight;
  prepareSet(tight.dir.path, c);
  if (!tight.makeReadOnly()) GTEST_SKIP() << "no tmpfs to make read-only here";
  const auto before = folderState(tight.dir.path);
  std::string errors;
  EXPECT_EQ(runIn(tight.dir.path, c.args, &errors), 1);
  EXPECT_NE(errors.find(": Read-only file system\n"), std::string::npos) << errors;
  EXPECT_EQ(folderState(tight.dir.path), before);
}

// A TERM amid the work leaves the old set and no temporary (one after the
// renames began waits for them: the whole new set). A KILL may leave
// temporaries, or a set half renamed with its journal; the next command of
// the job removes the first with a note and finishes the second.
TEST_P(ResultSetOf, ASignalLeavesTheOldSetOrTheWholeNewOne) {
  const SetCase& c = GetParam();
  const auto whole = newSet(c);
  const auto old = oldSet(c);
  // Under the sanitizers every point lands earlier in the slower work: the
  // first alone is enough there.
  const std::vector<int> points(c.killAfterMs.begin(),
                                kSanitized ? c.killAfterMs.begin() + 1 : c.killAfterMs.end());
  for (const int sig : {SIGTERM, SIGKILL}) {
    for (const int ms : points) {
      SCOPED_TRACE(std::string(sig == SIGTERM ? "TERM" : "KILL") + " after " + std::to_string(ms) +
                   " ms");
      TempFolder dir;
      prepareSet(dir.path, c);
      ChildOptions options;
      options.args = c.args;
      KorvaChild child(dir.path, options);
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      child.signal(sig);
      const int status = child.wait(600);
      const auto set = setOf(dir.path, c);
      if (sig == SIGTERM) {
        EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << status << child.errors();
        EXPECT_TRUE(set == old || set == whole);
        EXPECT_EQ(leftBehind(dir.path, c), std::vector<std::string>{});
        continue;
      }
      const std::string journal = "." + c.outputs.front() + ".set";
      const bool halfRenamed = fs::exists(dir.path / journal);
      EXPECT_TRUE(halfRenamed || set == old || set == whole);
      // A journal whose every rename was done goes without a word.
      std::vector<std::string> leftovers = hiddenEntries(dir.path);
      std::erase(leftovers, journal);
      std::string errors;
      EXPECT_EQ(runIn(dir.path, c.args, &errors), 0) << errors;
      EXPECT_EQ(errors.find(": note: ") != std::string::npos, !leftovers.empty()) << errors;
      EXPECT_EQ(setOf(dir.path, c), whole);
      EXPECT_EQ(hiddenEntries(dir.path), std::vector<std::string>{});
    }
  }
}

const std::vector<std::string> kSweepFiles = {"slb1-sweep.csv", "slb1-sweep.json",
                                              "slb1-sweep.html"};

INSTANTIATE_TEST_SUITE_P(
    Files, ResultSetOf,
    ::testing::Values(SetCase{"Sweep",
                              {"sweep", "slb1", "--vary", "rho=7000:7100:12", "-j", "2", "--force"},
                              kSweepFiles,
                              {},
                              {10, 40, 90},
                              ".slb1-sweep.partial"},
                      SetCase{"Merge",
                              {"sweep", "slb1", "--merge", "--force"},
                              kSweepFiles,
                              {{"sweep", "slb1", "--vary", "rho=7000:7100:12", "--shard", "1/2"},
                               {"sweep", "slb1", "--vary", "rho=7000:7100:12", "--shard", "2/2"}},
                              {2, 8}},
                      SetCase{"Fit",
                              {"fit", "slb1-tracer.csv", "--deck", "slb1", "-o", "slbf.inp"},
                              {"slbf.inp", "slb1-tracer-fit.html"},
                              {},
                              {20, 100}},
                      SetCase{"Calibrate",
                              {"calibrate", "slb1", "slb1-samples.csv", "--fit", "boxLen2", "-o",
                               "slbc.inp"},
                              {"slbc.inp", "slb1-calibration.html"},
                              {},
                              {100, 500}}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// korva run checks the case before it touches a file: a deck, a
// model-section file or a stored tundish result that stops the run leaves
// every earlier result as it was, with --force too.

struct BrokenCase {
  const char* name;
  const char* job;
  void (*reuseStored)(const fs::path& dir);  // before the earlier run, or null
  void (*breakIt)(const fs::path& dir);      // after it
  const char* message;                       // on standard error
};

std::ostream& operator<<(std::ostream& os, const BrokenCase& c) { return os << c.name; }

void replaceIn(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = readFile(file);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  writeFile(file, text);
}

class BrokenInputOfARun : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenInputOfARun, LeavesTheEarlierResultsByteForByte) {
  const BrokenCase& c = GetParam();
  TempFolder dir;
  for (const char* name : {"slb1.inp", "slb2.inp", "slb2model.dat"}) {
    fs::copy_file(sourcePath(std::string("examples/") + name), dir.path / name);
  }
  ChildOptions run;
  run.args = {"run", "--force", c.job};
  ASSERT_EQ(KorvaChild(dir.path, run).wait(), 0);
  if (c.reuseStored) {
    c.reuseStored(dir.path);
    ASSERT_EQ(KorvaChild(dir.path, run).wait(), 0);
  }
  c.breakIt(dir.path);
  const auto before = folderState(dir.path);

  KorvaChild broken(dir.path, run);
  EXPECT_EQ(broken.wait(), 1);
  EXPECT_NE(broken.errors().find(c.message), std::string::npos) << broken.errors();
  EXPECT_EQ(folderState(dir.path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenInputOfARun,
    ::testing::Values(
        BrokenCase{"Deck", "slb1", nullptr,
                   [](const fs::path& dir) { replaceIn(dir / "slb1.inp", " 0.23 ", " 0,23 "); },
                   "Error: slb1.inp line 32: '0,23' reads as two values"},
        BrokenCase{"ModelSectionFile", "slb2", nullptr,
                   [](const fs::path& dir) {
                     const std::string model = readFile(dir / "slb2model.dat");
                     writeFile(dir / "slb2model.dat", model.substr(0, model.size() / 2));
                   },
                   "slb2model.dat"},
        BrokenCase{"StoredTundishResult", "slb1",
                   [](const fs::path& dir) {
                     replaceIn(dir / "slb1.inp", "\n -1        tundish stage switch\n", "\n  1\n");
                   },
                   [](const fs::path& dir) { writeFile(dir / "slb1.tun", "not a history\n"); },
                   "slb1.tun"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korva::testing
