// An input read as a stream, for a reader that takes a file of any size a
// piece at a time and bounds what it keeps itself: a shard file of a sweep,
// which may hold millions of rows. The file must be a regular file (a named
// pipe, a folder or a link to a device is refused as input_files.h refuses
// it), but the whole file has no size bound; the bound is on each piece
// instead: no more than kMaxInputBytes may be read between two marks the
// reader sets (`mark`, at the end of each row), so that a file that is not
// what it says cannot make the reader keep more than that at once.
#pragma once

#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "store/input_files.h"

namespace korva {

class InputStream {
 public:
  InputStream();
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Opens path, named `name` in messages. False, with *message as
  // readWholeFile gives it ("slb1-sweep-1-of-2.json: No such file or
  // directory", "... is not a regular file; an input must be a regular
  // file"), when it cannot be opened or is no regular file.
  bool open(const std::filesystem::path& path, std::string_view name, std::string* message);

  // The stream of the file's bytes; it ends early at a failed read or a
  // piece over the bound, and `problem` then says why.
  std::istream& stream();
  // Starts a new piece: the bound counts the bytes read from here on.
  void mark();
  // Why the stream ended before the end of the file, empty when it did not.
  const std::string& problem() const;

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::istream stream_;
};

}  // namespace korva
