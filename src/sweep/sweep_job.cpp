#include "sweep/sweep_job.h"

#include <chrono>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>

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
    const fs::file_status st = fs::status(p, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
      *error = p.string() + " is not a regular file; only a regular file is replaced";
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

int writeSweepFiles(const SweepRequest& job, const SweepHeader& header, const std::vector<SweepRow>& rows,
                    bool force, std::ostream& out, std::ostream& err) {
  const std::vector<fs::path> written = sweepFiles(job, header);
  const fs::path& csv = written[0];
  const fs::path& json = written[1];
  const bool page = written.size() == 3;
  const fs::path html = page ? written[2] : fs::path();
  std::string error;
  if (!mayWrite(written, force, &error)) {
    err << "korva sweep: " << error << "\n";
    return 1;
  }
  if (!writeWholeFile(csv, csv.string(), sweepCsv(header, rows), &error) ||
      !writeWholeFile(json, json.string(), sweepJson(header, rows), &error) ||
      (page && !writeWholeFile(html, html.string(), sweepPage(header, rows), &error))) {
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
  if (!mayWrite(sweepFiles(job, SweepHeader{job.jobId, {}, 0, Shard{}}), job.force, &error)) {
    err << "korva sweep: " << error << "\n";
    return 1;
  }
  if (!mergeShards(job.folder, job.jobId, &header, &rows, &error)) {
    err << "korva sweep: " << error << "\n";
    return 1;
  }
  return writeSweepFiles(job, header, rows, job.force, out, err);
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

  // The deck is read once, here, within the input bounds: one that cannot
  // be read is refused before any variant runs, not given to each as an
  // empty text.
  const fs::path deck = inFolder(job.folder, job.jobId + ".inp");
  std::string deckText;
  if (!readWholeFile(deck, deck.string(), &deckText, &error)) {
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

  SweepHeader header{job.jobId, grid.ranges, grid.size(), shard, o.extendDomain};
  header.deckFingerprint = caseFingerprint(sweepCase, asWritten.get());
  const std::vector<std::int64_t> variants = shardVariants(grid, shard);
  // Refused before the sweep runs, not after.
  if (!mayWrite(sweepFiles(job, header), o.force, &error)) {
    err << "korva sweep: " << error << "\n";
    return 1;
  }
  Progress progress{err, o.progress, static_cast<std::int64_t>(variants.size())};
  const Result<std::vector<SweepRow>> rows =
      runVariants(sweepCase, variants, o.workers, [&](std::int64_t done) { progress.tick(done); });
  progress.finish();
  if (!rows.ok()) {
    err << "korva sweep: " << rows.error().message << "\n";
    return 1;
  }
  return writeSweepFiles(job, header, *rows, o.force, out, err);
}

}  // namespace korva
