/*
 * Puts a descriptor-backed stream buffer under an output stream, and builds whole-file replacement
 * on top of that stream. Text collects in the buffer and reaches the descriptor through drain and
 * writeAll, where the first failing error number is stored and blocks later writes. The stream
 * turns such a failure into badbit. A replacement runs in a fixed order: create the temporary,
 * write to its stream, seal it, rename it, then sync the folder; abandoning it earlier closes and
 * unlinks the temporary.
 */
#include "store/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "store/signal_cleanup.h"

namespace korva {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

}  // namespace

void syncFolder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which open would refuse, so it stands for the
  // current directory.
  const std::string name = folder.empty() ? std::string(".") : folder.string();
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string reasonOf(int errorNumber) {
  char text[256];
  // The GNU strerror_r returns the text, which may or may not be in `text`.
  return std::string(::strerror_r(errorNumber, text, sizeof text));
}

CheckedFileBuf::CheckedFileBuf(int fd, bool ownsFd, bool lineBuffered)
    : fd_(fd), owns_(ownsFd), line_(lineBuffered), buffer_(new char[kBufferBytes]) {
  setp(buffer_.get(), buffer_.get() + kBufferBytes);
}

CheckedFileBuf::~CheckedFileBuf() { close(false); }

bool CheckedFileBuf::writeAll(const char* p, std::size_t n) {
  // The first error sticks: once it is set nothing more reaches the descriptor, so a file never
  // continues after a gap, and the number reported is that of the original failure.
  if (error_ != 0) return false;
  if (fd_ < 0) {
    error_ = EBADF;
    return false;
  }
  // The system may take fewer bytes than offered. If 60 of 100 are taken, p moves on by 60 and the
  // loop offers the other 40; a call interrupted by a signal before writing is simply repeated.
  while (n > 0) {
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    // Without this a descriptor that accepts nothing would keep the loop running forever; errno is
    // not set in this case, so EIO stands in.
    if (w == 0) {
      error_ = EIO;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool CheckedFileBuf::drain() {
  const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
  // Resetting the pointers leaves the bytes in place, so they can still be written below. It also
  // means that text whose write fails is dropped rather than offered again.
  setp(buffer_.get(), buffer_.get() + kBufferBytes);
  if (n == 0) return error_ == 0;
  return writeAll(buffer_.get(), n);
}

bool CheckedFileBuf::close(bool syncToDisk) {
  // A repeated close, such as the destructor's after an explicit one, touches no descriptor and
  // only repeats whether an error was recorded.
  if (fd_ < 0) return error_ == 0;
  bool ok = drain();
  // EINVAL and EROFS mean that the descriptor does not support syncing, as with a pipe, and are
  // not counted as a failed write.
  if (ok && syncToDisk && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    error_ = errno;
    ok = false;
  }
  // The descriptor is closed even when draining or syncing failed, but the earlier error number is
  // kept. EINTR is not retried, since Linux has already released the descriptor by then.
  if (owns_ && ::close(fd_) != 0 && ok && errno != EINTR) {
    error_ = errno;
    ok = false;
  }
  fd_ = -1;
  return ok;
}

// Called when the buffer has no room for c: draining first guarantees a free place to store it. An
// eof argument only asks for the drain, and not_eof reports that as success.
CheckedFileBuf::int_type CheckedFileBuf::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  if (line_ && traits_type::to_char_type(c) == '\n' && !drain()) return traits_type::eof();
  return c;
}

std::streamsize CheckedFileBuf::xsputn(const char* s, std::streamsize n) {
  if (error_ != 0) return 0;
  const std::size_t count = static_cast<std::size_t>(n);
  const std::size_t room = static_cast<std::size_t>(epptr() - pptr());
  if (count <= room) {
    std::memcpy(pptr(), s, count);
    pbump(static_cast<int>(count));
  } else {
    // Larger than what is left: what is buffered, then the text itself.
    if (!drain() || !writeAll(s, count)) return 0;
  }
  if (line_ && std::memchr(s, '\n', count) != nullptr && !drain()) return 0;
  return n;
}

int CheckedFileBuf::sync() { return drain() ? 0 : -1; }

// The base class is initialised before the members, so it takes the raw pointer while buf still
// owns the buffer; only afterwards does buf_ take ownership.
CheckedStream::CheckedStream(std::unique_ptr<CheckedFileBuf> buf, std::string name)
    : std::ostream(buf.get()), buf_(std::move(buf)), name_(std::move(name)) {}

bool CheckedStream::isTerminal() const {
  return !closed_ && buf_->fd() >= 0 && ::isatty(buf_->fd()) == 1;
}

CheckedStream::CheckedStream(int fd, std::string name, bool lineBuffered)
    : CheckedStream(std::make_unique<CheckedFileBuf>(fd, false, lineBuffered), std::move(name)) {}

std::unique_ptr<CheckedStream> CheckedStream::create(const std::filesystem::path& path,
                                                     std::string name, int* errorNumber) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errorNumber) *errorNumber = errno;
    return nullptr;
  }
  return std::unique_ptr<CheckedStream>(
      new CheckedStream(std::make_unique<CheckedFileBuf>(fd, true, false), std::move(name)));
}

// A failure here can no longer be reported, so a caller that needs the outcome must call close
// itself beforehand.
CheckedStream::~CheckedStream() { buf_->close(false); }

bool CheckedStream::drain() {
  // Calling the buffer directly bypasses the ostream functions that would set the state, so badbit
  // is set by hand.
  if (!buf_->drain()) {
    setstate(std::ios::badbit);
    return false;
  }
  return !bad();
}

bool CheckedStream::close(bool syncToDisk) {
  closed_ = true;
  if (!buf_->close(syncToDisk)) {
    setstate(std::ios::badbit);
    return false;
  }
  return !bad();
}

std::unique_ptr<Replacement> Replacement::begin(const std::filesystem::path& path, std::string name,
                                                int* errorNumber) {
  std::unique_ptr<Replacement> r(new Replacement());
  r->final_ = path;
  const std::filesystem::path folder = path.parent_path();
  const std::string base = path.filename().string();
  // A new name the folder does not hold yet; the mode is the one a created
  // file gets, or the earlier file's when there is one.
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  // The counter separates two replacements begun in one process at the same clock reading, the
  // process id those of different processes.
  std::minstd_rand pick(static_cast<unsigned>(now) ^ (static_cast<unsigned>(::getpid()) << 12) ^
                        counter++);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // A stopping signal waits while the temporary is created and armed for
  // removal, so that none is left between the two.
  const StopSignalsHeld held;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(6, 'x');
    for (char& c : suffix) c = kLetters[pick() % (sizeof kLetters - 1)];
    r->temp_ = folder / ("." + base + "." + suffix);
    // O_EXCL makes the creation fail if the name exists, so no other file is ever opened or
    // truncated. Only that clash leads to another name; other errors end the attempt.
    const int fd = ::open(r->temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      if (errorNumber) *errorNumber = errno;
      return nullptr;
    }
    r->cleanupSlot_ = armRemovalOnSignal(r->temp_.c_str());
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      ::fchmod(fd, old.st_mode & 07777);
    }
    r->stream_.reset(
        new CheckedStream(std::make_unique<CheckedFileBuf>(fd, true, false), std::move(name)));
    return r;
  }
  if (errorNumber) *errorNumber = EEXIST;
  return nullptr;
}

bool Replacement::seal(int* errorNumber) {
  // A second call, as when commit follows an explicit seal, repeats the first outcome without
  // closing again.
  if (stream_->closed()) {
    if (stream_->error() == 0 && !stream_->bad()) return true;
    if (errorNumber) *errorNumber = stream_->error();
    return false;
  }
  if (!stream_->close(true)) {
    if (errorNumber) *errorNumber = stream_->error();
    return false;
  }
  return true;
}

void Replacement::keepTemporary() {
  // With done_ set, a later commit returns true without renaming, and the destructor leaves the
  // file alone.
  done_ = true;
  disarmRemoval(cleanupSlot_);
  cleanupSlot_ = -1;
}

bool Replacement::commit(int* errorNumber) {
  if (done_) return true;
  if (!seal(errorNumber)) return false;
  if (::rename(temp_.c_str(), final_.c_str()) != 0) {
    if (errorNumber) *errorNumber = errno;
    return false;
  }
  // Set only after the rename succeeded; until then the destructor still removes the temporary.
  done_ = true;
  disarmRemoval(cleanupSlot_);
  cleanupSlot_ = -1;
  syncFolder(final_.parent_path());
  return true;
}

Replacement::~Replacement() {
  // A begin that created no temporary leaves nothing to close or remove.
  if (!done_ && stream_) {
    stream_->close(false);
    ::unlink(temp_.c_str());
  }
  disarmRemoval(cleanupSlot_);
}

}  // namespace korva
