// The progress file of a sweep: the rows of the variants that finished, kept
// on disk as they finish, so that a sweep holds no more than a few rows in
// memory whatever its number of variants, and a killed sweep can be resumed
// (`korva sweep --resume`).
//
// ".slb1-sweep.partial" beside the deck (a shard's ".slb1-sweep-2-of-4.partial"):
// a first line with the sweep's header (sweep_files.h: sweepHeaderLine, the
// deck's fingerprint, every range, the shard, korva's version and the
// resolution), then one line per variant, in the shard's variant order, each
// "FINGERPRINT JSON": the 16 hex digits of the fingerprint of the JSON that
// follows (sweepRowLine), so that an edited line is told from one korva
// wrote. Each line is written whole with one write as its row is handed on,
// so a kill leaves every line before the last complete and at most a torn
// last line, without its line break. The file is no temporary (its name ends
// in ".partial", not in six letters or digits) and is removed only once the
// sweep's files are in place, or by --force.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sweep/sweep_files.h"
#include "textio/error.h"

namespace korva {

// ".JOB-sweep.partial" (".JOB-sweep-K-of-N.partial") in `folder`.
std::filesystem::path progressPath(const std::filesystem::path& folder, const SweepHeader& header);

// What a progress file holds, as far as it is the sweep's own.
struct ProgressRows {
  std::int64_t rows = 0;         // the complete rows, the variants[0..rows) of the sweep
  std::uintmax_t keptBytes = 0;  // the bytes up to the end of the last complete row
  bool torn = false;             // a last line without its line break follows them
};

// Why the progress file at `path` is not of the sweep of `header`, empty
// when its first line is this sweep's header ("it is of another deck
// (fingerprint ...)", "it is of another sweep: ...", "it is not a progress
// file of korva").
std::string progressMismatch(const std::filesystem::path& path, const SweepHeader& header);

// Reads the progress file at `path` of the sweep of `header` over
// `variants`: its header must be the sweep's, each complete line's
// fingerprint its JSON's and each row the next variant of the list with the
// grid's values. Each row read is handed to `onRow` (when set) and dropped.
// A torn last line is left out (ProgressRows::torn). An error names the file
// and the line.
Result<ProgressRows> readProgress(const std::filesystem::path& path, const SweepHeader& header,
                                  const std::vector<std::int64_t>& variants,
                                  const std::function<Status(const SweepRow&)>& onRow = {});

// Writes the rows of a sweep to its progress file, a line at a time.
class ProgressWriter {
 public:
  ProgressWriter();
  ~ProgressWriter();
  ProgressWriter(const ProgressWriter&) = delete;
  ProgressWriter& operator=(const ProgressWriter&) = delete;

  // Creates the file, which must not exist yet, with the header's line.
  Status create(const std::filesystem::path& path, const SweepHeader& header);
  // Opens the file to go on after its first `keptBytes` bytes (a torn last
  // line beyond them is cut off).
  Status resume(const std::filesystem::path& path, const SweepHeader& header,
                std::uintmax_t keptBytes);
  // The row's line, written at once.
  Status add(const SweepRow& row);
  // Closes the file; every line is then on disk.
  Status close();

 private:
  Status put(const std::string& json);
  const SweepHeader* header_ = nullptr;
  std::string name_;
  int fd_ = -1;
};

}  // namespace korva
