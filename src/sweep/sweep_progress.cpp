/*
 * Writes the finished rows of a sweep as fingerprinted lines and reads them back so that a stopped
 * sweep can go on. ProgressWriter::create puts the header's line first, add appends one line per
 * row, and close flushes them. To go on, readProgress checks the lines in order and counts the
 * bytes worth keeping, and resume cuts the file to that count before the next add. Both directions
 * share the line form of lineOf and jsonOfLine.
 */
#include "sweep/sweep_progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <string_view>

#include "store/checked_file.h"
#include "store/input_stream.h"
#include "textio/fingerprint.h"

namespace korva {

namespace {

// The JSON must hold no line break, since the readers split the file at them. A JSON of 2 bytes
// makes a line of 16 + 1 + 2 + 1 = 20 bytes.
std::string lineOf(std::string_view json) {
  return Fingerprint().add(json).text() + " " + std::string(json) + "\n";
}

// The JSON of a line "FINGERPRINT JSON" whose fingerprint is its JSON's;
// false for any other line.
bool jsonOfLine(std::string_view line, std::string_view* json) {
  constexpr std::size_t kDigits = 16;
  // At least 18 characters are needed, so that the digits and the space are followed by some JSON;
  // the length is tested first to keep line[16] in range.
  if (line.size() <= kDigits + 1 || line[kDigits] != ' ') return false;
  *json = line.substr(kDigits + 1);
  // The view points into the caller's line and is set even when this comparison fails, so it may
  // be used only on true and while the line lives.
  return Fingerprint().add(*json).text() == line.substr(0, kDigits);
}

}  // namespace

std::filesystem::path progressPath(const std::filesystem::path& folder, const SweepHeader& h) {
  std::string name = ".";
  name.append(sweepFileStem(h)).append(".partial");
  return folder.empty() ? std::filesystem::path(name) : folder / name;
}

namespace {

// The mismatch of a header line with the sweep's header, as progressMismatch
// gives it.
std::string headerMismatch(std::string_view line, const SweepHeader& h) {
  std::string_view json;
  SweepHeader file;
  std::string why;
  if (!jsonOfLine(line, &json) || !readSweepHeaderLine(json, &file, &why))
    return "it is not a progress file of korva";
  // The whole text decides, so a difference in any written field refuses the file; the parsed
  // header serves only to word the reason.
  if (json == sweepHeaderLine(h)) return "";
  if (file.deckFingerprint != h.deckFingerprint)
    return "it is of another deck (deck fingerprint " + file.deckFingerprint + ", this deck's " +
           h.deckFingerprint + ")";
  return "it is of another sweep (another grid, shard, --extend-domain, korva, resolution or level "
         "of the grids)";
}

}  // namespace

std::string progressMismatch(const std::filesystem::path& path, const SweepHeader& h) {
  InputStream in;
  std::string error;
  if (!in.open(path, path.string(), &error)) return error;
  std::string line;
  // A first line that ends at the end of the file has no line break and so was not written to its
  // end.
  if (!std::getline(in.stream(), line) || in.stream().eof()) {
    return in.problem().empty() ? "it is not a progress file of korva" : in.problem();
  }
  return headerMismatch(line, h);
}

Result<ProgressRows> readProgress(const std::filesystem::path& path, const SweepHeader& h,
                                  const std::vector<std::int64_t>& variants,
                                  const std::function<Status(const SweepRow&)>& onRow) {
  const std::string name = path.string();
  InputStream in;
  std::string error;
  if (!in.open(path, name, &error)) return Error::plain(error);
  std::istream& s = in.stream();
  ProgressRows got;
  std::string line;
  std::int64_t number = 0;
  // Each line ends at its line break; the stream then ends where the file
  // does, or at a failed read or a line over the input bound.
  while (std::getline(s, line)) {
    ++number;
    // A line closed by its break leaves eof unset, even as the last of the file; eof here means
    // that the text ran out first.
    const bool complete = !s.eof();
    in.mark();
    if (!complete) {
      // A failed read can also end up here; the check of in.problem() after the loop turns that
      // into an error.
      got.torn = true;
      break;
    }
    auto refused = [&](const std::string& why) {
      return Error::plain(name + " line " + std::to_string(number) + ": " + why);
    };
    if (number == 1) {
      if (std::string why = headerMismatch(line, h); !why.empty()) return refused(why);
    } else {
      std::string_view json;
      if (!jsonOfLine(line, &json))
        return refused("not a row korva wrote (its fingerprint does not match): it was edited");
      // Tested before variants is indexed with got.rows below.
      if (got.rows >= static_cast<std::int64_t>(variants.size()))
        return refused("a row after the last variant of the sweep");
      SweepRow row;
      if (!readSweepRowLine(json, h, variants[static_cast<std::size_t>(got.rows)], &row, &error))
        return refused(error);
      if (onRow) {
        if (Status st = onRow(row); !st.ok()) return st.error();
      }
      ++got.rows;
    }
    // Adds the line break that getline dropped, for the header's line too: a header of 300
    // characters and a row of 120 give 301 + 121 = 422, and a torn line after them adds nothing.
    got.keptBytes += line.size() + 1;
  }
  if (!in.problem().empty()) return Error::plain(in.problem());
  // An empty file or a torn header is refused, while a complete header without rows is a valid
  // start with rows at 0.
  if (number == 0 || (number == 1 && got.torn))
    return Error::plain(name + ": it is not a progress file of korva (no header line)");
  return got;
}

ProgressWriter::ProgressWriter() = default;

ProgressWriter::~ProgressWriter() {
  if (fd_ >= 0) ::close(fd_);
}

Status ProgressWriter::create(const std::filesystem::path& path, const SweepHeader& header) {
  // Only the pointer is kept and add reads through it, so the header must outlive the writer's
  // use.
  header_ = &header;
  name_ = path.string();
  // O_EXCL makes an existing file an error instead of overwriting its rows, and O_NOFOLLOW refuses
  // a symbolic link at that name.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) return Error::plain(name_ + ": " + reasonOf(errno));
  return put(sweepHeaderLine(header));
}

Status ProgressWriter::resume(const std::filesystem::path& path, const SweepHeader& header,
                              std::uintmax_t keptBytes) {
  header_ = &header;
  name_ = path.string();
  fd_ = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  // The seek must follow the cut: a newly opened file stands at offset 0, where the next row would
  // overwrite the header. keptBytes has to come from readProgress on this same file.
  if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(keptBytes)) != 0 ||
      ::lseek(fd_, 0, SEEK_END) < 0)
    return Error::plain(name_ + ": " + reasonOf(errno));
  return Status();
}

Status ProgressWriter::add(const SweepRow& row) { return put(sweepRowLine(*header_, row)); }

Status ProgressWriter::put(const std::string& json) {
  const std::string line = lineOf(json);
  std::size_t at = 0;
  // A write may take part of the line: after 50 of 120 bytes the next one starts at byte 50. An
  // interrupted write is repeated, and one that takes nothing counts as an I/O error, which keeps
  // the loop from spinning.
  while (at < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + at, line.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Error::plain(name_ + ": " + reasonOf(n < 0 ? errno : EIO));
    at += static_cast<std::size_t>(n);
  }
  return Status();
}

Status ProgressWriter::close() {
  const int fd = fd_;
  // Cleared first, so that a second close or the destructor does not close the descriptor again.
  fd_ = -1;
  if (fd < 0) return Status();
  // Each errno is saved at once, before the next call can change it; the file is closed even if
  // the flush failed, and the flush's error is the one reported.
  const int synced = ::fsync(fd) == 0 ? 0 : errno;
  const int closed = ::close(fd) == 0 ? 0 : errno;
  if (synced != 0 || closed != 0)
    return Error::plain(name_ + ": " + reasonOf(synced ? synced : closed));
  return Status();
}

}  // namespace korva
