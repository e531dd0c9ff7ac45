// The transition history: one SQLite database file (WAL mode, so that it can
// be read, copied and backed up while korva writes it) holding the runs a
// plant recorded, one per job, and the samples measured along their product.
// docs/history.md gives its tables and columns.
//
// A file is a korva history when SQLite's application id says so; its
// schema version is the highest row of `schema_version`. Opening migrates an
// older version in one transaction, one step per version; a newer version,
// a file that is no SQLite database and an SQLite database of another
// program are refused, and such a file is not written to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/sqlite_db.h"
#include "textio/error.h"

namespace korva {

// SQLite's application id of a korva history ("KRVA").
inline constexpr std::int32_t kHistoryApplicationId = 0x4b525641;
// The schema version this korva writes.
inline constexpr int kHistorySchemaVersion = 1;

// One recorded run of a transition.
struct HistoryRun {
  std::string job;        // the job identifier, the transition's key
  std::string caster;     // --caster, or the deck's title before its first ':'
  std::string at;         // the ladle change, ISO-8601
  std::string tag;        // --tag, empty when none
  std::string deckName;   // "slb1.inp"
  std::string deckText;   // the deck as run
  std::string modelName;  // the model-section file the deck names (empty: none)
  std::string modelText;
  std::string resultJson;  // JOB.json as written by the run
  std::string korvaVersion;
  std::string modelVersion;
  int resolution = 1;  // the run's grid resolution, as JOB.json gives it
  bool holds = true;
  std::string reasons;               // the verdict's reason codes, comma-separated
  std::optional<double> dold, dnew;  // the selected criterion's cuts, m
  std::string addedAt;               // when the run was recorded, UTC
};

// One plant sample attached to a transition (calibrate/samples.h's columns,
// with the optional slab, time and method).
struct HistorySample {
  int line = 0;
  double position = 0;
  std::string element;
  std::string where;
  double value = 0;
  std::string slab, time, method;
};

// What the accuracy report reads of a recorded run: no deck text, only the
// case object of its JOB.json (the elements' heats and limits, the criterion).
struct HistoryReportRun {
  std::string job, caster, at;
  bool holds = true;
  std::optional<double> dold, dnew;
  std::string caseJson;
};

struct HistoryJobSample {  // a sample with the transition it belongs to
  std::string job;
  HistorySample sample;
};

struct HistoryEntry {  // one line of `list`
  std::string job, caster, at;
  bool holds = true;
  std::int64_t samples = 0;
};

class HistoryDb {
 public:
  // Opens (with `create`, makes) the history at path, `name` for messages.
  static Result<HistoryDb> open(const std::filesystem::path& path, const std::string& name,
                                bool create);

  // Records a run, replacing an earlier run of its job and keeping that
  // job's samples; one transaction.
  Status add(const HistoryRun& run);
  // The run recorded for job, or nothing.
  Result<std::optional<HistoryRun>> run(const std::string& job);
  // Replaces the samples of a recorded job with these; one transaction.
  Status setSamples(const std::string& job, const std::string& source,
                    const std::vector<HistorySample>& samples);
  Result<std::vector<HistorySample>> samples(const std::string& job);
  Result<std::vector<HistoryEntry>> list();
  // Every recorded run as the report reads it, of one caster unless caster
  // is empty, ordered by job; one query.
  Result<std::vector<HistoryReportRun>> reportRuns(const std::string& caster);
  // Every sample of every job, ordered by job and as attached; one query.
  Result<std::vector<HistoryJobSample>> allSamples();
  // Removes a recorded job and its samples; false when none was recorded.
  Result<bool> remove(const std::string& job);

 private:
  explicit HistoryDb(std::unique_ptr<SqliteDb> db) : db_(std::move(db)) {}
  std::unique_ptr<SqliteDb> db_;
};

}  // namespace korva
