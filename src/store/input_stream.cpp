/*
 * Feeds a std::istream from an InputFile in chunks of 64 KiB and stops it when a piece grows past
 * the bound. Reads on the stream reach underflow, which refills the chunk by file offset; mark
 * moves the point the bound is counted from, and a failure is kept in problem, since the stream
 * itself shows only an end.
 */
#include "store/input_stream.h"

#include <array>
#include <cerrno>
#include <streambuf>

#include "store/checked_file.h"
#include "store/whole_file.h"

namespace korva {

class InputStream::Buffer : public std::streambuf {
 public:
  InputFile file;
  std::string name;
  std::string problem;
  long long start = 0;  // the file offset of the buffer's first byte
  long long markAt = 0;

  long long position() const { return start + (gptr() - eback()); }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Adds the used chunk's length, then empties the buffer, so position stays right and a
    // repeated call at the end adds nothing.
    start += egptr() - eback();
    setg(chunk_.data(), chunk_.data(), chunk_.data());
    if (!file.isOpen() || !problem.empty()) return traits_type::eof();
    // With a mark at 20,000,000, a chunk starting at 20,054,016 counts as 54,016 bytes.
    if (start - markAt > static_cast<long long>(kMaxInputBytes)) {
      problem = name + " holds a part (its header or a row) larger than 16 MiB (" +
                std::to_string(kMaxInputBytes) + " bytes)";
      return traits_type::eof();
    }
    const long n = file.readAt(chunk_.data(), chunk_.size(), start);
    if (n < 0) {
      problem = name + ": " + reasonOf(errno);
      return traits_type::eof();
    }
    if (n == 0) return traits_type::eof();
    setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::array<char, 64 * 1024> chunk_{};
};

InputStream::InputStream() : buffer_(std::make_unique<Buffer>()), stream_(buffer_.get()) {}

InputStream::~InputStream() = default;

bool InputStream::open(const std::filesystem::path& path, std::string_view name,
                       std::string* message) {
  buffer_->name = std::string(name);
  return openInputFile(path, name, &buffer_->file, message, /*sizeBounded=*/false);
}

std::istream& InputStream::stream() { return stream_; }

void InputStream::mark() { buffer_->markAt = buffer_->position(); }

const std::string& InputStream::problem() const { return buffer_->problem; }

}  // namespace korva
