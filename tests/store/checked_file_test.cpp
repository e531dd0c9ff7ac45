#include "store/checked_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "memory_streams.h"
#include "store/file_names.h"
#include "store/input_files.h"
#include "store/run_streams.h"
#include "support/temp_folder.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

int entriesOf(const fs::path& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

// A write the device refuses shows at the flush at the latest, with the
// system's reason, and the close says so again.
TEST(CheckedStream, FailedWriteKeepsTheReason) {
  int err = 0;
  auto s = CheckedStream::create("/dev/full", "ab.av1", &err);
  ASSERT_NE(s, nullptr) << reasonOf(err);
  *s << "a line\n";
  EXPECT_TRUE(*s);  // still in the buffer
  s->flush();
  EXPECT_FALSE(*s);
  EXPECT_EQ(s->failure(), "ab.av1: No space left on device");
  EXPECT_FALSE(s->close());
}

// A sync the system refuses fails the close with its reason (here a
// descriptor that cannot be synced at all; on a device, No space left or a
// quota), so that a file never counts as on disk when it is not.
TEST(CheckedStream, FailedSyncFailsTheClose) {
  TempFolder dir;
  writeFile(dir.path / "ab.av1", "a line\n");
  for (const bool sync : {true, false}) {
    SCOPED_TRACE(sync);
    const int fd = ::open((dir.path / "ab.av1").c_str(), O_PATH | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    CheckedFileBuf buf(fd, true, false);
    EXPECT_EQ(buf.close(sync), !sync);
    EXPECT_EQ(buf.error(), sync ? EBADF : 0);
    EXPECT_EQ(buf.fd(), -1);
  }
}

TEST(Replacement, TakesThePlaceOnlyWhenCommitted) {
  TempFolder dir;
  const fs::path path = dir.path / "ab.tun";
  writeFile(path, "old\n");
  ::chmod(path.c_str(), 0640);
  {
    int err = 0;
    auto r = Replacement::begin(path, "ab.tun", &err);
    ASSERT_NE(r, nullptr) << reasonOf(err);
    r->stream() << "new, never committed\n";
    EXPECT_TRUE(fs::exists(r->temporaryPath()));
    EXPECT_EQ(r->temporaryPath().parent_path(), dir.path);
  }
  EXPECT_EQ(readFile(path), "old\n");
  EXPECT_EQ(entriesOf(dir.path), 1);

  int err = 0;
  auto r = Replacement::begin(path, "ab.tun", &err);
  ASSERT_NE(r, nullptr);
  r->stream() << "new\n";
  EXPECT_EQ(readFile(path), "old\n");
  ASSERT_TRUE(r->commit(&err)) << reasonOf(err);
  EXPECT_EQ(readFile(path), "new\n");
  EXPECT_EQ(entriesOf(dir.path), 1);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Through the run streams: a failed write stops the run with the file's
// name and the reason, on the console and on standard error.
TEST(RunStreamsWrites, FailedWriteStopsWithTheReason) {
  testing::MemoryStreams m;
  std::ostringstream errors;
  m.rs.standardError = &errors;
  int err = 0;
  auto full = CheckedStream::create("/dev/full", "ab.av1", &err);
  ASSERT_NE(full, nullptr);
  m.rs.av1 = full.get();
  writeText(m.rs, {Dest::Av1}, "fits in the buffer\n");
  EXPECT_THROW(writeText(m.rs, {Dest::Av1}, std::string(100000, 'x')), FatalStop);
  EXPECT_EQ(m.console(), " Error: ab.av1: No space left on device\nStop - Program terminated.\n");
  EXPECT_EQ(errors.str(), "Error: ab.av1: No space left on device\n");
}

// The job lock belongs to one open deck: a second lock of the same deck is
// refused while the first is held, granted once it is released.
TEST(JobLock, SecondLockOfOneDeckIsRefusedUntilTheFirstEnds) {
  TempFolder dir;
  writeFile(dir.path / "ab.inp", "deck\n");
  JobLock first, second;
  std::string message;
  ASSERT_TRUE(lockJob(dir.path / "ab.inp", "ab.inp", &first, &message)) << message;
  EXPECT_FALSE(lockJob(dir.path / "ab.inp", "ab.inp", &second, &message));
  EXPECT_EQ(message,
            "Error: ab.inp is in use: this job is being run by another korva run; try again when "
            "it has ended");
  EXPECT_FALSE(second.held());
  first.release();
  EXPECT_TRUE(lockJob(dir.path / "ab.inp", "ab.inp", &second, &message)) << message;
  std::string text;
  ASSERT_TRUE(second.deck().readAll(&text, &message));
  EXPECT_EQ(text, "deck\n");
  EXPECT_FALSE(lockJob(dir.path / "none.inp", "none.inp", &first, &message));
  EXPECT_EQ(message, "");  // a missing deck: the caller's own message
}

TEST(FileNames, PlainNamesOfTheFolderOnly) {
  for (const char* ok : {"slb1", "ab  ", "    ", "a b", "a.b", "~x", "x-", "A_1"}) {
    EXPECT_TRUE(isSafeName(ok)) << ok;
  }
  for (const char* bad : {"a/b", "a\\b", ".", "..", ".x", "-x", "a\tb", "a\x7f", "\xc3\xa9"}) {
    EXPECT_FALSE(isSafeName(bad)) << bad;
  }
  EXPECT_EQ(shownText(std::string(50, 'a')), std::string(40, 'a') + "...");
}

}  // namespace
}  // namespace korva
