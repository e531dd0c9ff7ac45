/*
 * Opens input files through a checked descriptor, reads them within the bounds and uses the deck's
 * own descriptor as the job's lock. A caller opens an InputFile, which keeps a descriptor only
 * once the checks have passed, then reads by offset or as a whole. For a job, lockJob does the
 * opening, takes the flock on that same descriptor and moves the file into the JobLock, so the
 * deck read afterwards is the very file that was locked.
 */
#include "store/input_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/checked_file.h"
#include "textio/reader.h"

namespace korva {

namespace {

std::string sizeBound() { return "16 MiB (" + std::to_string(kMaxInputBytes) + " bytes)"; }

}  // namespace

InputFile::~InputFile() { close(); }

InputFile::InputFile(InputFile&& other) noexcept : fd_(other.fd_), name_(std::move(other.name_)) {
  other.fd_ = -1;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    other.fd_ = -1;
  }
  return *this;
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// A file held from an earlier call is closed first, and fd_ is set only at the end, so after
// Missing or Refused the object is not open. Missing leaves *message untouched.
InputFile::Opened InputFile::open(const std::filesystem::path& path, std::string name,
                                  std::string* message, bool sizeBounded) {
  close();
  name_ = std::move(name);
  // Not blocking: a named pipe opens at once and is then refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Opened::Missing;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *message = "Error: " + name_ + ": " + reasonOf(errno);
    ::close(fd);
    return Opened::Refused;
  }
  if (!S_ISREG(st.st_mode)) {
    *message = "Error: " + name_ + " is not a regular file; an input must be a regular file";
    ::close(fd);
    return Opened::Refused;
  }
  if (sizeBounded && static_cast<unsigned long long>(st.st_size) > kMaxInputBytes) {
    *message = "Error: " + name_ + " is larger than " + sizeBound();
    ::close(fd);
    return Opened::Refused;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  return Opened::Ok;
}

long InputFile::readAt(char* buffer, std::size_t size, long long at) const {
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(at));
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool InputFile::readAll(std::string* text, std::string* message) const {
  text->clear();
  char chunk[64 * 1024];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, chunk, sizeof chunk, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      *message = "Error: " + name_ + ": " + reasonOf(errno);
      return false;
    }
    if (n == 0) break;
    // Counted again here because the file may have grown since open looked at its size. The test
    // comes before the append, so *text never exceeds the bound.
    if (text->size() + static_cast<std::size_t>(n) > kMaxInputBytes) {
      *message = "Error: " + name_ + " is larger than " + sizeBound();
      return false;
    }
    text->append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
  // Every line within the line bound (its line end, and a carriage return
  // before it, not counted), as the reader takes them.
  std::size_t start = 0;
  int lineNo = 1;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::size_t length = end - start;
    // For "abc\r\n" the line end is at 4, so length is 4 and drops to 3.
    if (length > 0 && (*text)[end - 1] == '\r') --length;
    if (length > kMaxLineLength) {
      *message = "Error: " + name_ + " line " + std::to_string(lineNo) + " is longer than " +
                 std::to_string(kMaxLineLength) + " characters (64 KiB)";
      return false;
    }
    start = end + 1;
    ++lineNo;
  }
  return true;
}

bool lockJob(const std::filesystem::path& deckPath, std::string deckName, JobLock* lock,
             std::string* message, bool shared) {
  // Released first because flock treats two openings of one file as rivals, even in one process: a
  // lock still held here on the same deck would refuse this one.
  lock->release();
  message->clear();
  InputFile deck;
  const std::string name = deckName;
  switch (deck.open(deckPath, std::move(deckName), message)) {
    case InputFile::Opened::Missing:
      return false;
    case InputFile::Opened::Refused:
      return false;
    case InputFile::Opened::Ok:
      break;
  }
  while (::flock(deck.fd_, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) break;  // a filesystem without locks: the run goes on unlocked
    *message = "Error: " + name +
               " is in use: this job is being run by another korva run; try again when it has "
               "ended";
    return false;
  }
  // The flock belongs to the open descriptor, so it moves along with it. On the failing returns
  // above, deck's destructor closes the file instead.
  lock->deck_ = std::move(deck);
  return true;
}

}  // namespace korva
