// A sweep's progress file through the real binary: a sweep killed amid its
// variants and resumed writes the bytes of an unbroken one; a progress file
// of another grid or deck, an edited one and a torn last line are each
// handled as they must be; the memory of a sweep does not grow with its
// variants.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/korva_process.h"
#include "support/heavy_tests.h"

namespace korva::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::vector<std::string> sweepArgs(const std::string& grid, const std::vector<std::string>& more) {
  std::vector<std::string> args = {"sweep", "slb1", "--vary", grid, "-j", "2"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::size_t linesOf(const fs::path& file) {
  const std::string text = fs::exists(file) ? readFile(file) : std::string();
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A sweep in `dir` killed with SIGKILL once its progress file holds `lines`
// lines (the header and lines - 1 rows).
void killAfterLines(const fs::path& dir, const std::vector<std::string>& args,
                    const fs::path& progress, std::size_t lines) {
  ChildOptions options;
  options.args = args;
  KorvaChild child(dir, options);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (linesOf(progress) < lines && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  child.signal(SIGKILL);
  ASSERT_EQ(child.wait(), 128 + SIGKILL) << child.errors();
}

// The files a sweep wrote, by name ("<none>" for one that is not there).
std::vector<std::string> filesOf(const fs::path& dir, const std::vector<std::string>& names) {
  std::vector<std::string> texts;
  for (const std::string& n : names)
    texts.push_back(fs::exists(dir / n) ? readFile(dir / n) : "<none>");
  return texts;
}

struct ResumeCase {
  const char* name;
  std::vector<std::string> more;     // beyond the grid: a shard
  const char* progress;              // the progress file
  std::vector<std::string> outputs;  // the set's files
};

std::ostream& operator<<(std::ostream& os, const ResumeCase& c) { return os << c.name; }

class KilledSweep : public ::testing::TestWithParam<ResumeCase> {};

// Killed after some rows, with a torn line after them: refused without
// --resume or --force, then resumed to the bytes of the unbroken sweep.
TEST_P(KilledSweep, ResumesToTheBytesOfAnUnbrokenSweep) {
  const ResumeCase& c = GetParam();
  const std::vector<std::string> args = sweepArgs("rho=7000:7100:300", c.more);
  TempFolder unbroken, killed;
  for (const TempFolder* d : {&unbroken, &killed})
    fs::copy_file(sourcePath("examples/slb1.inp"), d->path / "slb1.inp");
  ASSERT_EQ(runKorvaCommand(unbroken.path, args).status, 0);
  const fs::path progress = killed.path / c.progress;
  killAfterLines(killed.path, args, progress, 30);
  const std::size_t kept = linesOf(progress) - 1;
  ASSERT_LT(kept, 299u);
  // A kill amid a write leaves a line without its end.
  writeFile(progress, readFile(progress) + "0123456789abcdef {\"variant\":");

  const CommandResult refused = runKorvaCommand(killed.path, args);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(std::string(c.progress) + " holds the progress of a sweep that did "
                                                       "not finish; --resume runs the variants it "
                                                       "lacks, --force discards it"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(filesOf(killed.path, c.outputs), std::vector<std::string>(c.outputs.size(), "<none>"));

  std::vector<std::string> resume = args;
  resume.push_back("--resume");
  const CommandResult resumed = runKorvaCommand(killed.path, resume);
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_NE(resumed.err.find("note: resuming " + std::string(c.progress) + ": " +
                             std::to_string(kept) + " of "),
            std::string::npos)
      << resumed.err;
  EXPECT_NE(resumed.err.find("a torn last line dropped"), std::string::npos) << resumed.err;
  EXPECT_EQ(filesOf(killed.path, c.outputs), filesOf(unbroken.path, c.outputs));
  EXPECT_FALSE(fs::exists(progress));
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, KilledSweep,
    ::testing::Values(ResumeCase{"Whole",
                                 {},
                                 ".slb1-sweep.partial",
                                 {"slb1-sweep.csv", "slb1-sweep.json", "slb1-sweep.html"}},
                      ResumeCase{"Shard",
                                 {"--shard", "2/3"},
                                 ".slb1-sweep-2-of-3.partial",
                                 {"slb1-sweep-2-of-3.csv", "slb1-sweep-2-of-3.json"}}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

const std::vector<std::string> kSweepSet = {"slb1-sweep.csv", "slb1-sweep.json", "slb1-sweep.html"};

struct OtherCase {
  const char* name;
  const char* grid;     // of the sweep that follows the killed one
  bool otherDeck;       // the deck is edited between them
  const char* message;  // why the progress file is not the sweep's
};

std::ostream& operator<<(std::ostream& os, const OtherCase& c) { return os << c.name; }

class ProgressOfAnotherSweep : public ::testing::TestWithParam<OtherCase> {};

// A progress file of another grid or deck is refused, with --resume too,
// and discarded with a note by --force, which then runs the sweep whole.
TEST_P(ProgressOfAnotherSweep, IsRefusedAndDiscardedByForce) {
  const OtherCase& c = GetParam();
  TempFolder dir, fresh;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  killAfterLines(dir.path, sweepArgs("rho=7000:7100:300", {}), dir.path / ".slb1-sweep.partial", 3);
  if (c.otherDeck) {
    std::string deck = readFile(dir.path / "slb1.inp");
    const std::string line = " 7000.0    steel density (kg/m3)\n";
    ASSERT_NE(deck.find(line), std::string::npos);
    deck.replace(deck.find(line), line.size(), " 7050.0    steel density (kg/m3)\n");
    writeFile(dir.path / "slb1.inp", deck);
  }
  fs::copy_file(dir.path / "slb1.inp", fresh.path / "slb1.inp");
  const std::vector<std::string> args = sweepArgs(c.grid, {});
  ASSERT_EQ(runKorvaCommand(fresh.path, args).status, 0);

  for (const std::vector<std::string>& flag :
       {std::vector<std::string>{}, std::vector<std::string>{"--resume"}}) {
    std::vector<std::string> a = args;
    a.insert(a.end(), flag.begin(), flag.end());
    const CommandResult r = runKorvaCommand(dir.path, a);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--force discards it and runs every variant"), std::string::npos) << r.err;
    EXPECT_EQ(filesOf(dir.path, kSweepSet), std::vector<std::string>(3, "<none>"));
    EXPECT_TRUE(fs::exists(dir.path / ".slb1-sweep.partial"));
  }
  std::vector<std::string> forced = args;
  forced.push_back("--force");
  const CommandResult r = runKorvaCommand(dir.path, forced);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("note: discarded .slb1-sweep.partial, the progress of an earlier sweep "
                       "that did not finish (--force)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(filesOf(dir.path, kSweepSet), filesOf(fresh.path, kSweepSet));
  EXPECT_FALSE(fs::exists(dir.path / ".slb1-sweep.partial"));
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, ProgressOfAnotherSweep,
    ::testing::Values(OtherCase{"Grid", "rho=7000:7100:5", false, "it is of another sweep"},
                      OtherCase{"Deck", "rho=7000:7100:300", true, "it is of another deck"}),
    [](const ::testing::TestParamInfo<OtherCase>& info) { return std::string(info.param.name); });

// A write of the progress file that fails (each file limited to 24 KiB, as
// a full disk would stop it) ends the sweep with the reason, keeps the rows
// written, and --resume goes on from them to the bytes of an unbroken sweep.
TEST(SweepProgress, AFailedWriteKeepsTheRowsForResume) {
  TempFolder dir, unbroken;
  for (const TempFolder* d : {&dir, &unbroken})
    fs::copy_file(sourcePath("examples/slb1.inp"), d->path / "slb1.inp");
  const std::vector<std::string> args = sweepArgs("rho=7000:7100:60", {});
  ASSERT_EQ(runKorvaCommand(unbroken.path, args).status, 0);
  ChildOptions limited;
  limited.args = args;
  limited.fileSizeLimit = 24 * 1024;
  KorvaChild child(dir.path, limited);
  EXPECT_EQ(child.wait(), 1);
  EXPECT_EQ(child.errors(), "korva sweep: .slb1-sweep.partial: File too large\n");
  const std::size_t kept = linesOf(dir.path / ".slb1-sweep.partial");
  EXPECT_GT(kept, 2u);
  EXPECT_LT(kept, 60u);
  EXPECT_EQ(filesOf(dir.path, kSweepSet), std::vector<std::string>(3, "<none>"));
  std::vector<std::string> resume = args;
  resume.push_back("--resume");
  const CommandResult resumed = runKorvaCommand(dir.path, resume);
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(filesOf(dir.path, kSweepSet), filesOf(unbroken.path, kSweepSet));
}

// A row of the progress file edited (a digit changed in a complete line) is
// refused by its line, and the file is left as it is.
TEST(SweepProgress, AnEditedRowIsRefusedByItsLine) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  const fs::path progress = dir.path / ".slb1-sweep.partial";
  killAfterLines(dir.path, sweepArgs("rho=7000:7100:300", {}), progress, 6);
  std::string text = readFile(progress);
  const std::size_t third = text.find('\n', text.find('\n') + 1) + 1;  // line 3
  const std::size_t at = text.find("\"dist\":", third) + 7;
  text[at] = text[at] == '9' ? '8' : '9';
  writeFile(progress, text);
  const CommandResult r = runKorvaCommand(dir.path, sweepArgs("rho=7000:7100:300", {"--resume"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot resume: .slb1-sweep.partial line 3: not a row korva wrote (its "
                       "fingerprint does not match): it was edited"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(readFile(progress), text);
  EXPECT_EQ(filesOf(dir.path, kSweepSet), std::vector<std::string>(3, "<none>"));
}

// --resume without a progress file runs every variant (a scheduler may always
// give it); with --force, or on a merge, it is a usage error.
TEST(SweepProgress, ResumeWithoutProgressRunsTheWholeSweepAndClashesWithForce) {
  TempFolder dir, plain;
  for (const TempFolder* d : {&dir, &plain})
    fs::copy_file(sourcePath("examples/slb1.inp"), d->path / "slb1.inp");
  ASSERT_EQ(runKorvaCommand(plain.path, sweepArgs("rho=7000:7100:4", {})).status, 0);
  const CommandResult r = runKorvaCommand(dir.path, sweepArgs("rho=7000:7100:4", {"--resume"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "korva sweep: note: no progress file .slb1-sweep.partial; every variant runs\n");
  EXPECT_EQ(filesOf(dir.path, kSweepSet), filesOf(plain.path, kSweepSet));
  const CommandResult both =
      runKorvaCommand(dir.path, sweepArgs("rho=7000:7100:4", {"--resume", "--force"}));
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("--resume keeps the progress file and --force discards it"),
            std::string::npos)
      << both.err;
  const CommandResult merge = runKorvaCommand(dir.path, {"sweep", "slb1", "--merge", "--resume"});
  EXPECT_EQ(merge.status, 2);
  EXPECT_NE(merge.err.find("resume each shard with --shard K/N --resume"), std::string::npos)
      << merge.err;
}

// The most resident memory of a korva run in `dir` (wait4's ru_maxrss, KiB),
// with its exit status.
long maxResidentKiB(const fs::path& dir, const std::vector<std::string>& args, int* status) {
  std::vector<char*> argv = {const_cast<char*>(KORVA_BINARY)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string folder = dir.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    ::execv(KORVA_BINARY, argv.data());
    ::_exit(127);
  }
  int raw = 0;
  struct rusage usage {};
  ::wait4(pid, &raw, 0, &usage);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return usage.ru_maxrss;
}

// A shard holds no row in memory beyond the few waiting for their turn: ten
// times the variants take no more memory (the rows, at about 4 KiB a variant,
// would take some 4 MiB more).
TEST(SweepProgress, MemoryDoesNotGrowWithTheVariantCount) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' memory is not the program's";
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  int status = 0;
  const long few = maxResidentKiB(
      dir.path, {"sweep", "slb1", "--vary", "rho=7000:7100:240", "--shard", "1/2", "-j", "4"},
      &status);
  ASSERT_EQ(status, 0);
  const long many = maxResidentKiB(
      dir.path,
      {"sweep", "slb1", "--vary", "rho=7000:7100:2400", "--shard", "1/2", "-j", "4", "--force"},
      &status);
  ASSERT_EQ(status, 0);
  EXPECT_LT(many, few + 2 * 1024) << "KiB: " << few << " for 120 variants, " << many << " for 1200";
}

// The stated bound: each shard of a sweep of 100 000 variants in 4 stays
// within 64 MiB at four workers, and the shards merge.
TEST(SweepProgress, ShardsOfAHundredThousandVariantsStayWithinTheBoundAndMerge) {
  if (!kHeavyTests) GTEST_SKIP() << "a heavy case: -DKORVA_HEAVY_TESTS=ON";
  if (kSanitized) GTEST_SKIP() << "the sanitizers' memory is not the program's";
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  for (const char* shard : {"1/4", "2/4", "3/4", "4/4"}) {
    int status = 0;
    const long kib = maxResidentKiB(
        dir.path, {"sweep", "slb1", "--vary", "rho=7000:7100:100000", "--shard", shard, "-j", "4"},
        &status);
    ASSERT_EQ(status, 0) << shard;
    EXPECT_LT(kib, 64 * 1024) << shard;
  }
  const CommandResult merged = runKorvaCommand(dir.path, {"sweep", "slb1", "--merge"});
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(linesOf(dir.path / "slb1-sweep.csv"), 100001u);
}

}  // namespace
}  // namespace korva::testing
