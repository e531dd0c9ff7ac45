// The runner of a sweep: every variant of a list run in memory, on a number
// of worker threads that take the next variant number from a shared counter.
// Each variant has a case store and run streams of its own; the rows are
// kept by their place in the list, so that they do not depend on the number
// of workers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "sweep/grid.h"
#include "sweep/sweep_row.h"
#include "textio/error.h"

namespace korva {

struct SweepCase {
  // The case as every variant reads it: the identifier, the deck's text and
  // the other input files as text, shared read-only by every variant.
  CaseInput input;
  Grid grid;
  // Each variant whose answer is clipped is run again on the evaluated
  // length run/extend_domain.h finds for its own deck edit.
  bool extendDomain = false;
  // When not empty, variant v takes the values samples[v - 1] (one per
  // range of the grid, which then only names the quantities) in place of
  // the grid's: the samples of a band, drawn before any variant runs.
  std::vector<std::vector<double>> samples;
  // When set, what a band keeps of each variant's result that ran to its
  // end (its deciding profiles), in the row's `profiles`.
  std::function<std::vector<float>(const RunResult&)> profilesOf;
};

// The case of every variant: the deck's text (read by the caller, within
// the input bounds) and the job's other input files from its folder, the
// second data file the deck names and the stored tundish result, those that
// exist, so that no variant reads a file. `asRead` receives the deck as read
// (null when the deck as written is refused).
SweepCase gatherCase(const std::string& jobId, const std::filesystem::path& folder,
                     std::string deckText, Grid grid, std::unique_ptr<CaseStore>* asRead);

// The fingerprint of what every variant reads (textio/fingerprint.h): the
// deck, the model-section file it names, and the stored tundish result when
// the deck reuses one (`asRead`: the deck as read; null, every file given).
// A stored result the deck does not reuse changes nothing, so it is left out.
std::string caseFingerprint(const SweepCase& sweepCase, const CaseStore* asRead);

// The values of variant v: the grid's, or the band's sample v.
std::vector<double> variantValues(const SweepCase& sweepCase, std::int64_t v);

// The row of one variant.
SweepRow runVariant(const SweepCase& sweepCase, std::int64_t variant);

// The worker threads by default: one per CPU the process may run on (its
// CPU affinity, so 1 under `taskset -c 0`), at least 1.
int defaultWorkerCount();

// Starts one worker thread on `work`; throws std::system_error when the
// system cannot start another (as std::thread does).
using WorkerStart = std::function<std::thread(std::function<void()> work)>;
std::thread startWorkerThread(std::function<void()> work);

// The rows that may wait for their turn per worker thread: a worker that
// runs ahead of the next row to hand on waits before it starts a variant
// once the rows done but not yet handed on would be more than this many per
// worker, so that no more than workers * kRowsWaitingPerWorker rows are held
// whatever the number of variants.
inline constexpr std::int64_t kRowsWaitingPerWorker = 4;

// The reorder buffer between the workers and the caller: rows done out of
// order wait by their place in the list until every row before them has
// been handed on. A worker is admitted to the row of place i only while
// i < handed + capacity, so no more than `capacity` rows wait at once; the
// row of place `handed` is always admitted, so the sweep goes on.
class RowReorder {
 public:
  explicit RowReorder(std::int64_t capacity) : capacity_(capacity) {}
  // Waits until the row of place i may be computed; false once stopped.
  bool admit(std::int64_t i);
  // The row of place i, done.
  void put(std::int64_t i, SweepRow row);
  // The row of place `handed`, once it is done (waiting up to `wait` for
  // it), counted as handed on; nothing when it is not done yet.
  std::optional<SweepRow> next(std::chrono::milliseconds wait);
  // Lets every waiting worker go, refused.
  void stop();
  // The rows done and not yet handed on.
  std::size_t waiting() const;

 private:
  const std::int64_t capacity_;
  mutable std::mutex m_;
  std::condition_variable rowDone_;   // a row joined the buffer (the caller waits)
  std::condition_variable roomMade_;  // the buffer has room again (workers wait)
  std::map<std::int64_t, SweepRow> rows_;
  std::int64_t handed_ = 0;
  bool stopped_ = false;
};

// Runs the variants on `workers` threads (at least 1; 0 or less: the default
// count) and hands each row to `onRow` on the calling thread, in the order
// of the list, as soon as it and every row before it are done (kept in order
// by a reorder buffer of kRowsWaitingPerWorker rows per worker). `onRow`
// returning an error stops the sweep: the workers stop after their variant
// and that error is returned. `onTick` and a worker that cannot start as
// for runVariants.
Status runVariantsInOrder(const SweepCase& sweepCase, std::span<const std::int64_t> variants,
                          int workers, const std::function<Status(SweepRow row)>& onRow,
                          const std::function<void(std::int64_t done)>& onTick = {},
                          const WorkerStart& startWorker = startWorkerThread);

// Runs the variants on `workers` threads (at least 1; 0 or less: the default
// count) and returns their rows in the order of the list. `onTick`, when
// set, is called on the calling thread about every 100 ms with the number of
// variants done. A worker that cannot start is an error: the workers
// already started stop after their variant and nothing is returned.
Result<std::vector<SweepRow>> runVariants(const SweepCase& sweepCase,
                                          const std::vector<std::int64_t>& variants, int workers,
                                          const std::function<void(std::int64_t done)>& onTick = {},
                                          const WorkerStart& startWorker = startWorkerThread);

}  // namespace korva
