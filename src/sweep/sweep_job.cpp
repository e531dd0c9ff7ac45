#include "sweep/sweep_job.h"

#include <chrono>
#include <ostream>
#include <system_error>
#include <utility>

#include "store/input_files.h"
#include "store/result_set.h"
#include "store/whole_file.h"
#include "sweep/grid.h"
#include "sweep/sweep_files.h"
#include "sweep/sweep_page.h"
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

int writeSweepFiles(const SweepRequest& job, const SweepHeader& header,
                    const std::vector<SweepRow>& rows, ResultSet& set, std::ostream& out,
                    std::ostream& err) {
  const std::vector<fs::path> written = sweepFiles(job, header);
  const fs::path& csv = written[0];
  const fs::path& json = written[1];
  const bool page = written.size() == 3;
  const fs::path html = page ? written[2] : fs::path();
  std::string error;
  // In the order of the renames: the tables first, the page drawn from them
  // last.
  if (!set.write(0, sweepCsv(header, rows), &error) ||
      !set.write(1, sweepJson(header, rows), &error) ||
      (page && !set.write(2, sweepPage(header, rows), &error)) || !set.commit(&error)) {
    err << "korva sweep: " << error << "\n";
    return 1;
  }
  std::int64_t ok = 0, doesNotHold = 0;
  for (const SweepRow& r : rows) {
    ok += r.ok ? 1 : 0;
    doesNotHold += r.ok && !r.holds ? 1 : 0;
  }
  // The variants whose answer does not hold are counted among those that ran
  // to their end, and named apart when there are any.
  out << job.jobId << ": " << rows.size() << " variant(s), " << ok << " ran to the end"
      << (doesNotHold > 0 ? " (" + std::to_string(doesNotHold) + " do not hold)" : std::string())
      << ", " << rows.size() - static_cast<std::size_t>(ok) << " stopped; wrote " << csv.string()
      << ", " << json.string() << (page ? ", " + html.string() : std::string()) << "\n";
  if (ok == 0 && !rows.empty()) {
    // Status 1 says why on standard error too, not only in the rows.
    err << "korva sweep: no variant ran to its end; variant " << rows.front().variant
        << " stopped with: " << rows.front().error << "\n";
  }
  // A shard may hold no variant at all (shard 4 of 5 of a 3-variant grid):
  // nothing stopped, so that is not a failure.
  return ok > 0 || rows.empty() ? 0 : 1;
}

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
  return writeSweepFiles(job, header, rows, set, out, err);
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
    return runMerge(job, out, err);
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
  ResultSet set;
  if (!reserveSweepFiles(files, &set, err)) return 1;
  Progress progress{err, o.progress, static_cast<std::int64_t>(variants.size())};
  const Result<std::vector<SweepRow>> rows =
      runVariants(sweepCase, variants, o.workers, [&](std::int64_t done) { progress.tick(done); });
  progress.finish();
  if (!rows.ok()) {
    err << "korva sweep: " << rows.error().message << "\n";
    return 1;
  }
  return writeSweepFiles(job, header, *rows, set, out, err);
}

}  // namespace korva
