// Output files whose every write is checked, and files replaced only once
// their new content is complete.
//
// A CheckedStream writes through a buffer of its own to a file descriptor and
// keeps the system's error number of the first write, flush or close that
// failed; the stream then fails (badbit), so a writer sees the failure at the
// next check of the stream, and the message names the file and the reason
// ("slb1.av1: No space left on device"). A failure that the buffer still
// hides shows at the flush or close, which are checked the same way.
//
// A Replacement writes a file under a temporary name in the final file's
// folder (".NAME.XXXXXX") and renames it over the final name only once it was
// completely written, flushed to disk and closed without error; until then
// the file of that name keeps its earlier content. The temporary is removed
// when the replacement is abandoned, and also when the program is ended by a
// stopping signal meanwhile (signal_cleanup.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace korva {

// The system's reason for an error number, as messages give it:
// "No space left on device".
std::string reasonOf(int errorNumber);

// Flushes the folder's entry list to disk after a rename, so that the
// replacement survives a crash of the machine. A folder that cannot be
// opened or synced (some filesystems refuse) leaves the rename as it is.
void syncFolder(const std::filesystem::path& folder);

// The buffer under a CheckedStream.
class CheckedFileBuf : public std::streambuf {
 public:
  // Writes to fd; closes it on close() or destruction when ownsFd. A
  // line-buffered buffer writes each completed line at once (a terminal).
  CheckedFileBuf(int fd, bool ownsFd, bool lineBuffered);
  ~CheckedFileBuf() override;
  CheckedFileBuf(const CheckedFileBuf&) = delete;
  CheckedFileBuf& operator=(const CheckedFileBuf&) = delete;

  // The error number of the first failure, 0 while every write succeeded.
  int error() const { return error_; }
  // Writes what the buffer holds; false on failure.
  bool drain();
  // Drains, asks the system to put the file on disk and closes it (when
  // owned). False on any failure; the descriptor is gone either way.
  bool close(bool syncToDisk);
  // The descriptor written to, -1 once closed.
  int fd() const { return fd_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool writeAll(const char* p, std::size_t n);

  int fd_;
  bool owns_;
  bool line_;
  int error_ = 0;
  std::unique_ptr<char[]> buffer_;  // kBufferBytes, not cleared: only what is put is written
};

// An output stream over a file descriptor, with the name messages give it.
class CheckedStream : public std::ostream {
 public:
  // Over a descriptor already open (standard output, standard error); the
  // descriptor is not closed.
  CheckedStream(int fd, std::string name, bool lineBuffered);
  // Creates, or truncates, the file at path for writing. Null on failure,
  // with *errorNumber set.
  static std::unique_ptr<CheckedStream> create(const std::filesystem::path& path, std::string name,
                                               int* errorNumber);
  ~CheckedStream() override;

  const std::string& name() const { return name_; }
  // The error number of the first failure, 0 while every write succeeded.
  int error() const { return buf_->error(); }
  // "NAME: reason" of the first failure.
  std::string failure() const { return name_ + ": " + reasonOf(error()); }
  // Writes what is buffered; false (and the stream failed) on failure.
  bool drain();
  // Drains and closes the file; false on failure. Further writes fail.
  bool close(bool syncToDisk = false);
  bool closed() const { return closed_; }
  // Whether it writes to a terminal (a progress line is shown only there).
  bool isTerminal() const;

  // Set once the failure has been reported, so that it is reported once.
  bool reported = false;

 private:
  friend class Replacement;
  CheckedStream(std::unique_ptr<CheckedFileBuf> buf, std::string name);
  std::unique_ptr<CheckedFileBuf> buf_;
  std::string name_;
  bool closed_ = false;
};

// A file replaced only once its new content is complete.
class Replacement {
 public:
  // Creates the temporary beside `path`. Null on failure, with *errorNumber
  // set. `name` is the final file's name in messages.
  static std::unique_ptr<Replacement> begin(const std::filesystem::path& path, std::string name,
                                            int* errorNumber);
  // Removes the temporary unless the replacement was committed.
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // The stream to write the new content to (named as the final file).
  CheckedStream& stream() { return *stream_; }
  // Flushes, puts on disk and closes the temporary, then renames it over the
  // final name. False, with *errorNumber set and the temporary removed, when
  // any of it fails; the final file is then untouched.
  bool commit(int* errorNumber);
  // The first half of commit: flushes, puts on disk and closes the
  // temporary, without renaming it. False, with *errorNumber set, when any of
  // it fails; the temporary is then removed when the replacement ends.
  bool seal(int* errorNumber);
  // Leaves the sealed temporary to the caller, who renames it: it is no
  // longer removed, neither on a stopping signal nor when the replacement
  // ends (a result set whose journal names it, result_set.h).
  void keepTemporary();
  const std::filesystem::path& temporaryPath() const { return temp_; }

 private:
  Replacement() = default;
  std::filesystem::path final_;
  std::filesystem::path temp_;
  std::unique_ptr<CheckedStream> stream_;
  int cleanupSlot_ = -1;
  bool done_ = false;
};

}  // namespace korva
