#include "sweep/sweep_job.h"

#include <chrono>
#include <ostream>
#include <span>
#include <system_error>
#include <utility>

#include "result/run_date.h"
#include "store/input_files.h"
#include "store/result_set.h"
#include "store/whole_file.h"
#include "sweep/grid.h"
#include "sweep/set_resolution.h"
#include "sweep/sweep_files.h"
#include "sweep/sweep_page.h"
#include "sweep/sweep_progress.h"
#include "sweep/sweep_runner.h"
#include "sweep/variant_edit.h"
#include "textio/number_text.h"

namespace korva {

namespace {

namespace fs = std::filesystem;

// Refuses to write the set of output files when one of them is something
// other than a regular file (a folder, a pipe, a device), which could not be
// replaced: the set is written whole or not at all. Refuses to replace
// existing files unless forced.
bool mayWrite(const std::vector<fs::path>& paths, bool force, std::string* error) {
  std::error_code ec;
  for (const fs::path& p : paths) {
    if (std::string problem = replaceProblem(p, p.string()); !problem.empty()) {
      *error = std::move(problem);
      return false;
    }
  }
  if (force) return true;
  std::string existing;
  for (const fs::path& p : paths) {
    if (fs::exists(p, ec)) existing += (existing.empty() ? "" : ", ") + p.string();
  }
  if (existing.empty()) return true;
  *error = "these files exist already: " + existing + " (--force replaces them)";
  return false;
}

// The job lock on the deck, held to the end of the sweep or merge, with a
// half-renamed set finished and stale temporaries removed (their notes on
// `err`). The shards of one sweep share it, so that they may run at once,
// each writing its own set; a whole sweep or a merge holds it alone. A merge
// of a folder without the deck runs unlocked. False, with the message on
// `err`, when the lock is held elsewhere or a set cannot be finished.
bool lockSweepJob(const SweepRequest& job, const std::vector<fs::path>& outputs, bool shard,
                  JobLock* lock, std::ostream& err) {
  const fs::path deck = inFolder(job.folder, job.jobId + ".inp");
  std::vector<std::string> notes;
  std::string error;
  const bool locked = lockJobForResults(deck, deck.string(), outputs, shard, lock, &notes, &error);
  for (const std::string& note : notes) err << "korva sweep: " << note << "\n";
  if (!locked) err << "korva sweep: " << error << "\n";
  return locked;
}

// The sweep's files reserved in a result set journalled beside the deck:
// each temporary created now, so that a folder that cannot be written is
// found before any variant runs.
bool reserveSweepFiles(const std::vector<fs::path>& files, ResultSet* set, std::ostream& err) {
  std::string error;
  for (const fs::path& f : files) {
    if (!set->add(f, f.string(), &error)) {
      err << "korva sweep: " << error << "\n";
      return false;
    }
  }
  return true;
}

std::string seconds(double s) { return fixedText(s, s < 10 ? 1 : 0) + " s"; }

// The progress line on standard error: variants done, of how many, the time
// elapsed and the time expected to remain; shown once the sweep has run for
// a second.
struct Progress {
  std::ostream& err;
  bool on;
  std::int64_t total;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool shown = false;

  void tick(std::int64_t done) {
    if (!on) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed < 1.0 || done >= total) return;
    std::string line = "\rsweep: " + std::to_string(done) + " of " + std::to_string(total) +
                       " variants, " + seconds(elapsed) + " elapsed";
    if (done > 0) line += ", about " + seconds(elapsed / done * (total - done)) + " to go";
    err << line << "   " << std::flush;
    shown = true;
  }
  void finish() {
    if (shown) err << "\r\033[K" << std::flush;
  }
};

// The files a sweep of `header` writes: JOB-sweep.csv and .json, and the
// page JOB-sweep.html of a whole sweep (a shard's rows are drawn once
// merged).
std::vector<fs::path> sweepFiles(const SweepRequest& job, const SweepHeader& header) {
  const std::string stem = sweepFileStem(header);
  std::vector<fs::path> files = {inFolder(job.folder, stem + ".csv"),
                                 inFolder(job.folder, stem + ".json")};
  if (header.shard.whole()) files.push_back(inFolder(job.folder, stem + ".html"));
  return files;
}

// The set's files written a row at a time, in variant order: the CSV and
// JSON as each row comes (sweep_files.h), the page (of a whole sweep) drawn
// at the end from what SweepPageBuilder kept; then the set is put in place
// and the summary line goes to `out`.
class SweepSetWriter {
 public:
  SweepSetWriter(const SweepRequest& job, const SweepHeader& header, ResultSet& set)
      : job_(job),
        header_(header),
        set_(set),
        files_(sweepFiles(job, header)),
        json_(header),
        page_(header) {}

  bool start(std::string* error) {
    return set_.append(0, sweepCsvHead(header_), error) && set_.append(1, json_.head(), error);
  }

  Status add(const SweepRow& row) {
    std::string error;
    if (!set_.append(0, sweepCsvLine(header_, row), &error) ||
        !set_.append(1, json_.row(row), &error))
      return Error::plain(error);
    if (files_.size() == 3) page_.add(row);
    ++rows_;
    ok_ += row.ok ? 1 : 0;
    doesNotHold_ += row.ok && !row.holds ? 1 : 0;
    if (rows_ == 1) first_ = {row.variant, row.error};
    return Status();
  }

  // Whether finish put the set in place.
  bool committed() const { return committed_; }

  int finish(std::ostream& out, std::ostream& err) {
    const fs::path& csv = files_[0];
    const fs::path& json = files_[1];
    const bool page = files_.size() == 3;
    const fs::path html = page ? files_[2] : fs::path();
    std::string error;
    // In the order of the renames: the tables first, the page drawn from
    // them last.
    if (!set_.write(0, "", &error) || !set_.write(1, json_.tail(), &error) ||
        (page && !set_.write(2, page_.page(), &error)) || !set_.commit(&error)) {
      err << "korva sweep: " << error << "\n";
      return 1;
    }
    committed_ = true;
    // The variants whose answer does not hold are counted among those that
    // ran to their end, and named apart when there are any.
    out << job_.jobId << ": " << rows_ << " variant(s), " << ok_ << " ran to the end"
        << (doesNotHold_ > 0 ? " (" + std::to_string(doesNotHold_) + " do not hold)"
                             : std::string())
        << ", " << rows_ - ok_ << " stopped; wrote " << csv.string() << ", " << json.string()
        << (page ? ", " + html.string() : std::string()) << "\n";
    if (ok_ == 0 && rows_ > 0) {
      // Status 1 says why on standard error too, not only in the rows.
      err << "korva sweep: no variant ran to its end; variant " << first_.first
          << " stopped with: " << first_.second << "\n";
    }
    // A shard may hold no variant at all (shard 4 of 5 of a 3-variant
    // grid): nothing stopped, so that is not a failure.
    return ok_ > 0 || rows_ == 0 ? 0 : 1;
  }

 private:
  const SweepRequest& job_;
  const SweepHeader& header_;
  ResultSet& set_;
  std::vector<fs::path> files_;
  SweepJsonWriter json_;
  SweepPageBuilder page_;
  std::int64_t rows_ = 0, ok_ = 0, doesNotHold_ = 0;
  std::pair<std::int64_t, std::string> first_;
  bool committed_ = false;
};

int runMerge(const SweepRequest& job, std::ostream& out, std::ostream& err) {
  SweepHeader header;
  std::vector<SweepRow> rows;
  std::string error;
  // Refused before the shards are read: the merged sweep is a whole one.
  const std::vector<fs::path> files = sweepFiles(job, SweepHeader{job.jobId, {}, 0, Shard{}});
  if (!mayWrite(files, job.force, &error)) {
    err << "korva sweep: " << error << "\n";
    return 1;
  }
  JobLock lock;
  if (!lockSweepJob(job, files, false, &lock, err)) return 1;
  ResultSet set;
  if (!reserveSweepFiles(files, &set, err)) return 1;
  if (!mergeShards(job.folder, job.jobId, &header, &rows, &error)) {
    err << "korva sweep: " << error << "\n";
    return 1;
  }
  SweepSetWriter writer(job, header, set);
  bool written = writer.start(&error);
  for (const SweepRow& row : rows) {
    if (!written) break;
    if (const Status s = writer.add(row); !s.ok()) {
      error = s.error().message;
      written = false;
    }
  }
  if (!written) {
    err << "korva sweep: " << error << "\n";
    return 1;
  }
  return writer.finish(out, err);
}

}  // namespace

int runSweep(const SweepRequest& o, std::ostream& out, std::ostream& err) {
  const SweepRequest& job = o;
  std::string error;
  if (o.merge) {
    if (!o.vary.empty() || !o.shard.empty()) {
      err << "korva sweep: --merge joins existing shard files; it takes no --vary or --shard\n";
      return 2;
    }
    if (o.resume) {
      err << "korva sweep: --merge joins finished shard files; resume each shard with "
             "--shard K/N --resume\n";
      return 2;
    }
    return runMerge(job, out, err);
  }
  if (o.resume && o.force) {
    err << "korva sweep: --resume keeps the progress file and --force discards it; give one\n";
    return 2;
  }
  if (o.vary.empty()) {
    err << "korva sweep: give at least one --vary NAME=FROM:TO:N (or --merge)\n";
    return 2;
  }
  Grid grid;
  for (const std::string& v : o.vary) {
    auto r = parseVary(v, &error);
    if (!r) {
      err << "korva sweep: " << error << "\n";
      return 2;
    }
    grid.ranges.push_back(*r);
  }
  Shard shard;
  if (!o.shard.empty()) {
    auto s = parseShard(o.shard, &error);
    if (!s) {
      err << "korva sweep: " << error << "\n";
      return 2;
    }
    shard = *s;
  }
  if (error = checkRanges(grid); !error.empty()) {
    err << "korva sweep: " << error << "\n";
    return 2;
  }

  SweepHeader header{job.jobId, grid.ranges, grid.size(), shard, o.extendDomain};
  const std::vector<fs::path> files = sweepFiles(job, header);
  JobLock lock;
  if (!lockSweepJob(job, files, !shard.whole(), &lock, err)) return 1;

  // The deck is read once, here, within the input bounds: one that cannot
  // be read is refused before any variant runs, not given to each as an
  // empty text.
  const fs::path deck = inFolder(job.folder, job.jobId + ".inp");
  std::string deckText;
  if (!(lock.held() ? readLockedText(lock, &deckText, &error)
                    : readWholeFile(deck, deck.string(), &deckText, &error))) {
    err << "korva sweep: cannot read the deck: " << error << "\n";
    return 1;
  }
  std::unique_ptr<CaseStore> asWritten;
  SweepCase sweepCase = gatherCase(job.jobId, job.folder, std::move(deckText), grid, &asWritten);
  sweepCase.extendDomain = o.extendDomain;
  // A deck refused as written may still run with the variants' values; the
  // variants' rows then tell.
  if (asWritten) {
    if (error = checkBearing(grid, *asWritten); !error.empty()) {
      err << "korva sweep: " << error << "\n";
      return 1;
    }
  }

  header.deckFingerprint = caseFingerprint(sweepCase, asWritten.get());
  const std::vector<std::int64_t> variants = shardVariants(grid, shard);
  // Refused before the sweep runs, not after: files that exist already, a
  // target that is no regular file, a folder that cannot be written.
  if (!mayWrite(files, o.force, &error)) {
    err << "korva sweep: " << error << "\n";
    return 1;
  }
  // The level of the grids: as given, or one converged level for the whole
  // grid (found on the same variants by every shard), before the progress
  // file, whose header holds it.
  header.gridResolution = o.resolution;
  if (o.resolution == 0) {
    const SetResolution level = findSetResolution(sweepCase, gridProbes(grid), o.workers);
    header.gridResolution = level.found.resolution;
    err << "korva sweep: " << setResolutionText(level, "variant") << "\n";
  }
  sweepCase.input.resolution = header.gridResolution;
  const fs::path progressFile = progressPath(job.folder, header);
  ProgressRows kept;
  if (std::error_code ec; fs::exists(fs::symlink_status(progressFile, ec))) {
    if (o.force) {
      if (!fs::remove(progressFile, ec) || ec) {
        err << "korva sweep: cannot discard " << progressFile.string() << ": " << ec.message()
            << "\n";
        return 1;
      }
      err << "korva sweep: note: discarded " << progressFile.string()
          << ", the progress of an earlier sweep that did not finish (--force)\n";
    } else if (o.resume) {
      const Result<ProgressRows> read = readProgress(progressFile, header, variants);
      if (!read.ok()) {
        err << "korva sweep: cannot resume: " << read.error().message
            << " (--force discards it and runs every variant)\n";
        return 1;
      }
      kept = *read;
      err << "korva sweep: note: resuming " << progressFile.string() << ": " << kept.rows << " of "
          << variants.size() << " variant(s) done"
          << (kept.torn ? ", a torn last line dropped" : "") << "\n";
    } else {
      const std::string other = progressMismatch(progressFile, header);
      err << "korva sweep: " << progressFile.string() << " holds the progress of a sweep that did "
          << "not finish" << (other.empty() ? std::string() : " (" + other + ")") << "; "
          << (other.empty() ? "--resume runs the variants it lacks, " : std::string())
          << "--force discards it and runs every variant\n";
      return 1;
    }
  } else if (o.resume) {
    err << "korva sweep: note: no progress file " << progressFile.string()
        << "; every variant runs\n";
  }
  ResultSet set;
  if (!reserveSweepFiles(files, &set, err)) return 1;

  // The rows go to the progress file as they are handed on, in variant
  // order; the set's files are then written from it.
  ProgressWriter progressOut;
  if (const Status opened = kept.keptBytes > 0
                                ? progressOut.resume(progressFile, header, kept.keptBytes)
                                : progressOut.create(progressFile, header);
      !opened.ok()) {
    err << "korva sweep: " << opened.error().message << "\n";
    return 1;
  }
  const std::span<const std::int64_t> remaining =
      std::span(variants).subspan(static_cast<std::size_t>(kept.rows));
  Progress progress{err, o.progress, static_cast<std::int64_t>(variants.size())};
  Status ran = runVariantsInOrder(
      sweepCase, remaining, o.workers, [&](SweepRow row) { return progressOut.add(row); },
      [&](std::int64_t done) { progress.tick(kept.rows + done); });
  progress.finish();
  if (const Status closed = progressOut.close(); ran.ok() && !closed.ok()) ran = closed;
  if (!ran.ok()) {
    err << "korva sweep: " << ran.error().message << "\n";
    return 1;
  }
  // The set's files carry the day and the deck's model parameters; the
  // progress file, which a later day may resume, does not.
  SweepHeader dated = header;
  dated.runDate = currentRunDate();
  if (asWritten) dated.deckModel = runModelOf(*asWritten);
  SweepSetWriter writer(job, dated, set);
  if (!writer.start(&error)) {
    err << "korva sweep: " << error << "\n";
    return 1;
  }
  const Result<ProgressRows> all = readProgress(
      progressFile, header, variants, [&](const SweepRow& row) { return writer.add(row); });
  if (!all.ok() || all->rows != static_cast<std::int64_t>(variants.size()) || all->torn) {
    err << "korva sweep: "
        << (all.ok() ? progressFile.string() + ": holds " + std::to_string(all->rows) + " of " +
                           std::to_string(variants.size()) + " variants"
                     : all.error().message)
        << "\n";
    return 1;
  }
  const int status = writer.finish(out, err);
  // The progress is in the set's files once they are in place.
  if (std::error_code ec; writer.committed()) fs::remove(progressFile, ec);
  return status;
}

}  // namespace korva
