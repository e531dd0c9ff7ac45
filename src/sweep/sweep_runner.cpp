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
    if (name == tun && asRead && asRead->tundishMode <= 0) continue;
    f.addPart(name).addPart(text);
  }
  return f.text();
}

SweepRow runVariant(const SweepCase& c, std::int64_t variant) {
  std::vector<double> values = c.grid.values(variant);
  const DeckEdit edit = variantEdit(c.grid, values);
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
    row.extended = extension.extended;
    row.domainLead = extension.leadLength;
    row.domainLength = extension.length;
    return row;
  } catch (const std::exception& e) {
    // A fault of the program, not of the input: reported in the row, so
    // that the other variants still run.
    SweepRow row;
    row.variant = variant;
    row.values = c.grid.values(variant);
    row.error = std::string("internal error: ") + e.what();
    return row;
  }
}

int defaultWorkerCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::thread startWorkerThread(std::function<void()> work) { return std::thread(std::move(work)); }

Status runVariantsInOrder(const SweepCase& c, const std::vector<std::int64_t>& variants,
                          int workers, const std::function<Status(SweepRow row)>& onRow,
                          const std::function<void(std::int64_t done)>& onTick,
                          const WorkerStart& startWorker) {
  const std::int64_t total = static_cast<std::int64_t>(variants.size());
  if (workers <= 0) workers = defaultWorkerCount();
  const int n =
      static_cast<int>(std::clamp<std::int64_t>(workers, 1, std::max<std::int64_t>(total, 1)));
  const std::int64_t capacity = kRowsWaitingPerWorker * n;
  // Guarded by m: the rows done and not yet handed on, by their place in the
  // list; the place of the next row to hand on; whether the sweep stopped.
  std::map<std::int64_t, SweepRow> waiting;
  std::int64_t handed = 0;
  bool abandoned = false;
  std::atomic<std::int64_t> next{0};
  std::atomic<std::int64_t> done{0};
  std::mutex m;
  std::condition_variable rowDone;    // a row joined the buffer (the caller waits)
  std::condition_variable rowHanded;  // the buffer has room again (workers wait)

  auto work = [&] {
    for (;;) {
      const std::int64_t i = next.fetch_add(1);
      if (i >= total) break;
      {
        // The row of place `handed` always has room, so the sweep goes on.
        std::unique_lock<std::mutex> lock(m);
        rowHanded.wait(lock, [&] { return abandoned || i < handed + capacity; });
        if (abandoned) break;
      }
      SweepRow row = runVariant(c, variants[static_cast<std::size_t>(i)]);
      done.fetch_add(1);
      std::lock_guard<std::mutex> lock(m);
      waiting.emplace(i, std::move(row));
      rowDone.notify_all();
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(n));
  auto stop = [&] {
    {
      std::lock_guard<std::mutex> lock(m);
      abandoned = true;
    }
    rowHanded.notify_all();
    for (std::thread& t : pool) t.join();
  };
  for (int k = 0; k < n; ++k) {
    try {
      pool.push_back(startWorker(work));
    } catch (const std::system_error& e) {
      stop();
      return Error::plain("cannot start worker thread " + std::to_string(k + 1) + " of " +
                          std::to_string(n) + " (" + e.what() + "); give a smaller -j");
    }
  }
  auto lastTick = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(m);
  while (handed < total) {
    if (onTick && std::chrono::steady_clock::now() - lastTick >= std::chrono::milliseconds(100)) {
      lastTick = std::chrono::steady_clock::now();
      lock.unlock();
      onTick(done.load());
      lock.lock();
    }
    const auto found = waiting.find(handed);
    if (found == waiting.end()) {
      rowDone.wait_for(lock, std::chrono::milliseconds(100));
      continue;
    }
    SweepRow row = std::move(found->second);
    waiting.erase(found);
    ++handed;
    lock.unlock();
    rowHanded.notify_all();
    if (Status s = onRow(std::move(row)); !s.ok()) {
      stop();
      return s;
    }
    lock.lock();
  }
  lock.unlock();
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
