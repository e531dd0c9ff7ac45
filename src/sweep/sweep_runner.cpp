/*
 * Runs the variants of a sweep on several threads and hands their rows on in the order of the
 * list. gatherCase reads the deck and its files once, and runVariant runs one variant on its own
 * copy of that input. In runVariantsInOrder the workers draw indices from a shared counter, while
 * a RowReorder holds finished rows until their turn and makes workers wait when they get too far
 * ahead. The calling thread takes the rows out and calls onRow and onTick, so these two do not run
 * at the same time as each other.
 */
#include "sweep/sweep_runner.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "run/extend_domain.h"
#include "store/job_files.h"
#include "store/whole_file.h"
#include "sweep/variant_edit.h"
#include "textio/fingerprint.h"

namespace korva {

namespace {

// A file of the case given to every variant as text; one that cannot be read
// here is left to the variant's own reading, which says why.
bool readWhole(const std::filesystem::path& p, std::string* text) {
  std::string unread;
  return readWholeFile(p, p.filename().string(), text, &unread);
}

}  // namespace

SweepCase gatherCase(const std::string& jobId, const std::filesystem::path& folder,
                     std::string deckText, Grid grid, std::unique_ptr<CaseStore>* asRead) {
  SweepCase c;
  c.grid = std::move(grid);
  FixedText<4> id(jobId);
  const std::string stem(id.view());
  c.input.jobId = stem;
  c.input.folder = folder;
  c.input.keepOutput = false;
  auto path = [&](const std::string& name) { return folder.empty() ? std::filesystem::path(name) : folder / name; };
  c.input.deckText = std::move(deckText);
  std::string text;
  const std::string tun = stem + std::string(jobFileOf(Dest::Tun).extension);
  if (readWhole(path(tun), &text)) c.input.files[tun] = text;
  *asRead = readDeckInMemory(c.input);
  if (*asRead) {
    // The data file's name comes from the deck, so the deck must be read before this file can be
    // gathered.
    const std::string dataFile = modelSectionFile(**asRead);
    if (!dataFile.empty() && readWhole(path(dataFile), &text)) {
      c.input.files[dataFile] = text;
    }
  }
  return c;
}

std::string caseFingerprint(const SweepCase& c, const CaseStore* asRead) {
  const std::string tun = c.input.jobId + std::string(jobFileOf(Dest::Tun).extension);
  Fingerprint f;
  f.addPart(c.input.deckText);
  for (const auto& [name, text] : c.input.files) {
    // With a tundishMode of 0 or less the tundish file is left out, so a change in it keeps the
    // fingerprint; if the deck could not be read, the file counts.
    if (name == tun && asRead && asRead->tundishMode <= 0) continue;
    f.addPart(name).addPart(text);
  }
  return f.text();
}

std::vector<double> variantValues(const SweepCase& c, std::int64_t v) {
  // Variants are numbered from 1: with samples given, variant 1 takes samples[0], and the grid is
  // not asked.
  return c.samples.empty() ? c.grid.values(v) : c.samples[static_cast<std::size_t>(v - 1)];
}

SweepRow runVariant(const SweepCase& c, std::int64_t variant) {
  std::vector<double> values = variantValues(c, variant);
  const DeckEdit edit = variantEdit(c.grid, values);
  // A copy for each call, so that setting the edit does not touch the case the workers share. The
  // edit is held by pointer and has to live until the run ends.
  CaseInput input = c.input;
  input.edit = &edit;
  try {
    // The extension acts on the variant's deck: its edit carries the
    // variant's values with the domain lengths set over them.
    DomainExtension extension;
    if (c.extendDomain) extension = extendDomain(input);
    if (extension.extended) input.edit = &extension.edit;
    const CaseOutcome outcome = runCaseInMemory(input);
    SweepRow row = rowOfRun(variant, std::move(values), outcome);
    // Called on the worker's thread, so profilesOf must bear several calls at once.
    if (c.profilesOf && outcome.result) row.profiles = c.profilesOf(*outcome.result);
    row.extended = extension.extended;
    row.domainLead = extension.leadLength;
    row.domainLength = extension.length;
    return row;
  } catch (const std::exception& e) {
    // A fault of the program, not of the input: reported in the row, so
    // that the other variants still run.
    SweepRow row;
    row.variant = variant;
    // Worked out again, since the first values may already have been moved into a row.
    row.values = variantValues(c, variant);
    row.error = std::string("internal error: ") + e.what();
    return row;
  }
}

int defaultWorkerCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // Counts the processors this process may use, not those of the machine: bound to 4 of 64, it
  // gets 4 workers. The fallback may report 0, hence the floor of 1.
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::thread startWorkerThread(std::function<void()> work) { return std::thread(std::move(work)); }

bool RowReorder::admit(std::int64_t i) {
  std::unique_lock<std::mutex> lock(m_);
  // With a capacity of 8 and 3 rows handed on, indices up to 10 may start and 11 waits until row 3
  // is taken. The row next in turn passes at any capacity of 1 or more, so the wait cannot block
  // the row that would end it.
  roomMade_.wait(lock, [&] { return stopped_ || i < handed_ + capacity_; });
  return !stopped_;
}

void RowReorder::put(std::int64_t i, SweepRow row) {
  std::lock_guard<std::mutex> lock(m_);
  // Does not wait for room, as admit has already granted it; each index must be put once, because
  // emplace keeps the first row.
  rows_.emplace(i, std::move(row));
  rowDone_.notify_all();
}

std::optional<SweepRow> RowReorder::next(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(m_);
  auto found = rows_.find(handed_);
  if (found == rows_.end()) {
    // Any finished row ends this wait, not just the one in turn, so an empty answer can come
    // before the time is up and means "ask again".
    rowDone_.wait_for(lock, wait);
    found = rows_.find(handed_);
    if (found == rows_.end()) return std::nullopt;
  }
  std::optional<SweepRow> row(std::move(found->second));
  rows_.erase(found);
  ++handed_;
  // Wakes all waiting workers, since each waits for its own index and a single wake-up could reach
  // one that still has no room.
  roomMade_.notify_all();
  return row;
}

void RowReorder::stop() {
  std::lock_guard<std::mutex> lock(m_);
  // Set under the lock, so that a worker about to sleep in admit cannot miss it. Variants already
  // running go on to their end.
  stopped_ = true;
  roomMade_.notify_all();
}

std::size_t RowReorder::waiting() const {
  std::lock_guard<std::mutex> lock(m_);
  return rows_.size();
}

Status runVariantsInOrder(const SweepCase& c, std::span<const std::int64_t> variants, int workers,
                          const std::function<Status(SweepRow row)>& onRow,
                          const std::function<void(std::int64_t done)>& onTick,
                          const WorkerStart& startWorker) {
  const std::int64_t total = static_cast<std::int64_t>(variants.size());
  if (workers <= 0) workers = defaultWorkerCount();
  const int n =
      static_cast<int>(std::clamp<std::int64_t>(workers, 1, std::max<std::int64_t>(total, 1)));
  RowReorder reorder(kRowsWaitingPerWorker * n);
  std::atomic<std::int64_t> next{0};
  std::atomic<std::int64_t> done{0};

  auto work = [&] {
    for (;;) {
      // Hands out each index once, in rising order, which keeps the gaps before the row in turn
      // short.
      const std::int64_t i = next.fetch_add(1);
      if (i >= total || !reorder.admit(i)) break;
      SweepRow row = runVariant(c, variants[static_cast<std::size_t>(i)]);
      // Counts runs that ended, so the number given to onTick can be ahead of the rows handed to
      // onRow.
      done.fetch_add(1);
      reorder.put(i, std::move(row));
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(n));
  auto stop = [&] {
    // The release must come before the joins, or a worker waiting in admit would never end.
    reorder.stop();
    for (std::thread& t : pool) t.join();
  };
  for (int k = 0; k < n; ++k) {
    try {
      pool.push_back(startWorker(work));
    } catch (const std::system_error& e) {
      // The threads already started use this function's locals and must be joined before it
      // returns.
      stop();
      return Error::plain("cannot start worker thread " + std::to_string(k + 1) + " of " +
                          std::to_string(n) + " (" + e.what() + "); give a smaller -j");
    }
  }
  auto lastTick = std::chrono::steady_clock::now();
  for (std::int64_t handed = 0; handed < total;) {
    if (onTick && std::chrono::steady_clock::now() - lastTick >= std::chrono::milliseconds(100)) {
      lastTick = std::chrono::steady_clock::now();
      onTick(done.load());
    }
    // The time limit brings the loop back to the tick above even while no row is ready.
    std::optional<SweepRow> row = reorder.next(std::chrono::milliseconds(100));
    if (!row) continue;
    ++handed;
    if (Status s = onRow(std::move(*row)); !s.ok()) {
      stop();
      return s;
    }
  }
  for (std::thread& t : pool) t.join();
  if (onTick) onTick(total);
  return Status();
}

Result<std::vector<SweepRow>> runVariants(const SweepCase& c,
                                          const std::vector<std::int64_t>& variants, int workers,
                                          const std::function<void(std::int64_t done)>& onTick,
                                          const WorkerStart& startWorker) {
  std::vector<SweepRow> rows;
  rows.reserve(variants.size());
  // Rows arrive in the order of variants, so rows[i] belongs to variants[i]; on an error the rows
  // collected so far are dropped.
  const Status s = runVariantsInOrder(
      c, variants, workers,
      [&](SweepRow row) {
        rows.push_back(std::move(row));
        return Status();
      },
      onTick, startWorker);
  if (!s.ok()) return s.error();
  return rows;
}

}  // namespace korva
