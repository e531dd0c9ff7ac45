#include "history/history_db.h"

#include <array>
#include <chrono>
#include <ctime>
#include <string_view>
#include <system_error>
#include <thread>

#include "version/version.h"

namespace korva {

namespace fs = std::filesystem;

namespace {

// The steps of the schema, one per version: step v brings a history of
// version v to version v + 1 (version 0 is a new, empty file). A new version
// is a new step at the end; a step once released is never changed.
constexpr std::array<std::string_view, kHistorySchemaVersion> kMigrations = {
    // 0 -> 1: the runs, their samples and the versions the file went through.
    "CREATE TABLE schema_version (\n"
    "  version INTEGER PRIMARY KEY,\n"
    "  applied_at TEXT NOT NULL,\n"
    "  korva_version TEXT NOT NULL);\n"
    "CREATE TABLE transitions (\n"
    "  job TEXT PRIMARY KEY,\n"
    "  caster TEXT NOT NULL,\n"
    "  at TEXT NOT NULL,\n"
    "  tag TEXT NOT NULL,\n"
    "  deck_name TEXT NOT NULL,\n"
    "  deck_text TEXT NOT NULL,\n"
    "  model_name TEXT,\n"
    "  model_text TEXT,\n"
    "  result_json TEXT NOT NULL,\n"
    "  korva_version TEXT NOT NULL,\n"
    "  model_version TEXT NOT NULL,\n"
    "  resolution INTEGER NOT NULL,\n"
    "  holds INTEGER NOT NULL,\n"
    "  reasons TEXT NOT NULL,\n"
    "  dold_m REAL,\n"
    "  dnew_m REAL,\n"
    "  added_at TEXT NOT NULL);\n"
    "CREATE INDEX transitions_caster_at ON transitions (caster, at);\n"
    "CREATE TABLE samples (\n"
    "  id INTEGER PRIMARY KEY,\n"
    "  job TEXT NOT NULL REFERENCES transitions (job) ON DELETE CASCADE,\n"
    "  source TEXT NOT NULL,\n"
    "  line INTEGER NOT NULL,\n"
    "  position_m REAL NOT NULL,\n"
    "  element TEXT NOT NULL,\n"
    "  profile TEXT NOT NULL,\n"
    "  value REAL NOT NULL,\n"
    "  slab TEXT,\n"
    "  time TEXT,\n"
    "  method TEXT);\n"
    "CREATE INDEX samples_job ON samples (job);\n",
};

// The first whole number a query gives.
Result<std::int64_t> wholeOf(const SqliteDb& db, std::string_view sql) {
  Result<SqliteStatement> q = db.prepare(sql);
  if (!q.ok()) return q.error();
  const Result<bool> row = q->step();
  if (!row.ok()) return row.error();
  return *row ? q->whole(0) : 0;
}

// The first text a query gives, or an empty string when it gives no row.
Result<std::string> textOf(const SqliteDb& db, std::string_view sql) {
  Result<SqliteStatement> q = db.prepare(sql);
  if (!q.ok()) return q.error();
  const Result<bool> row = q->step();
  if (!row.ok()) return row.error();
  return *row ? q->text(0) : std::string();
}

// Now in UTC, ISO-8601 to the second.
std::string utcNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // The format gives 20 characters and a terminating null, which fit the buffer.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// The schema version of the open file: 0 for an empty database, -1 for an
// SQLite database that is no korva history. Reads only.
Result<int> versionOf(const SqliteDb& db) {
  // The id alone does not tell a new file from a foreign one, since SQLite's default id is 0 and
  // many programs leave it so. Id 0 with no objects is version 0; id 0 with three tables is -1,
  // and so is any other foreign id.
  const Result<std::int64_t> id = wholeOf(db, "PRAGMA application_id");
  if (!id.ok()) return id.error();
  const Result<std::int64_t> objects = wholeOf(db, "SELECT count(*) FROM sqlite_master");
  if (!objects.ok()) return objects.error();
  if (*id != kHistoryApplicationId) return *id == 0 && *objects == 0 ? 0 : -1;
  // Asked only once the id has matched: in another program's database this table need not exist,
  // and the query would fail instead of giving -1.
  const Result<std::int64_t> v = wholeOf(db, "SELECT max(version) FROM schema_version");
  if (!v.ok()) return v.error();
  return static_cast<int>(*v);
}

// Lets 0 up to the current version pass. Version 0 is not refused here, so whether an empty file
// is acceptable is for the caller to decide.
Status refuseVersion(const SqliteDb& db, int version) {
  if (version < 0) {
    return Error::inFile(db.name(),
                         "not a korva history (an SQLite database of another program); "
                         "left as it is");
  }
  if (version > kHistorySchemaVersion) {
    return Error::inFile(db.name(), "a korva history of schema version " + std::to_string(version) +
                                        ", newer than this korva's (" +
                                        std::to_string(kHistorySchemaVersion) +
                                        "); use a newer korva; left as it is");
  }
  return Status::fine();
}

// Brings the file to the current schema in one transaction, the version
// read again under the write lock (another korva may have done it first).
Status migrate(SqliteDb& db) {
  return db.transaction([&]() -> Status {
    // Two processes can both find version 0 on opening. The one that gets the lock second reads 1
    // here, so its loop makes no pass and the tables are not created twice.
    const Result<int> v = versionOf(db);
    if (!v.ok()) return v.error();
    if (const Status refused = refuseVersion(db, *v); !refused.ok()) return refused;
    // A step's index is the version it starts from: from 0 with a current version of 1, the loop
    // runs kMigrations[0] and records version 1.
    for (int step = *v; step < kHistorySchemaVersion; ++step) {
      if (const Status s = db.exec(kMigrations[static_cast<std::size_t>(step)]); !s.ok()) return s;
      Result<SqliteStatement> row = db.prepare(
          "INSERT INTO schema_version (version, applied_at, korva_version) VALUES (?, ?, ?)");
      if (!row.ok()) return row.error();
      row->bind(1, static_cast<std::int64_t>(step + 1)).bind(2, utcNow()).bind(3, programVersion());
      if (const Status s = row->run(); !s.ok()) return s;
    }
    if (*v < kHistorySchemaVersion) {
      const std::string pragmas =
          "PRAGMA application_id = " + std::to_string(kHistoryApplicationId) +
          "; PRAGMA user_version = " + std::to_string(kHistorySchemaVersion) + ";";
      if (const Status s = db.exec(pragmas); !s.ok()) return s;
    }
    return Status::fine();
  });
}

// WAL mode, kept in the file once set. Changing it needs the file alone, so
// a change refused as busy is tried again.
Status useWal(SqliteDb& db) {
  for (int attempt = 0;; ++attempt) {
    const Result<std::string> mode = textOf(db, "PRAGMA journal_mode = WAL");
    if (mode.ok() && *mode == "wal") return Status::fine();
    // The count starts at 0, so there are kBusyRetries + 1 tries in all, and the last one fails
    // without a further wait.
    if (attempt == kBusyRetries) {
      return mode.ok() ? Error::inFile(db.name(), "cannot be put in WAL mode") : mode.error();
    }
    // The wait grows by 20 ms each time: 20, 40, 60 and so on.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * (attempt + 1)));
  }
}

}  // namespace

Result<HistoryDb> HistoryDb::open(const fs::path& path, const std::string& name, bool create) {
  std::error_code ec;
  // The overloads with an error code report failure through their result instead of throwing, in
  // keeping with the Result this function returns.
  const bool exists = fs::exists(path, ec);
  if (exists && !fs::is_regular_file(path, ec)) {
    return Error::plain(name + " is not a regular file; an input must be a regular file");
  }
  if (!exists && !create) {
    return Error::inFile(name, "no such history (korva history DB add JOB makes one)");
  }
  Result<std::unique_ptr<SqliteDb>> opened = SqliteDb::open(path, name, create);
  if (!opened.ok()) return opened.error();
  // The reference is to the object the pointer owns, so it stays good until the pointer is moved
  // into the HistoryDb at the end.
  SqliteDb& db = **opened;
  // Read before anything is written: a file of another kind stays as it is.
  // One read transaction, so that the id and the tables are of one moment
  // while another korva makes the schema.
  if (const Status s = db.exec("BEGIN"); !s.ok()) return s.error();
  const Result<int> v = versionOf(db);
  db.exec("COMMIT");
  if (!v.ok()) return v.error();
  if (const Status refused = refuseVersion(db, *v); !refused.ok()) return refused.error();
  // Refused before useWal, which would already write to the empty file.
  if (*v == 0 && !create) return Error::inFile(name, "an empty file, not a korva history");
  if (const Status s = useWal(db); !s.ok()) return s.error();
  // Both settings belong to the connection, not the file, so they are made on every opening.
  // SQLite leaves foreign keys off by default; without them the ON DELETE CASCADE of samples would
  // not act and remove() would leave orphaned samples.
  if (const Status s = db.exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL"); !s.ok()) {
    return s.error();
  }
  if (*v < kHistorySchemaVersion) {
    if (const Status s = migrate(db); !s.ok()) return s.error();
  }
  return HistoryDb(std::move(*opened));
}

Status HistoryDb::add(const HistoryRun& r) {
  return db_->transaction([&]() -> Status {
    // An upsert changes the existing row in place. INSERT OR REPLACE would delete it first, and
    // the cascade would take the job's samples with it. The numbered parameters let one bind serve
    // both the insert and the update.
    Result<SqliteStatement> q = db_->prepare(
        "INSERT INTO transitions (job, caster, at, tag, deck_name, deck_text, model_name,\n"
        "  model_text, result_json, korva_version, model_version, resolution, holds, reasons,\n"
        "  dold_m, dnew_m, added_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)\n"
        "ON CONFLICT (job) DO UPDATE SET caster = ?2, at = ?3, tag = ?4, deck_name = ?5,\n"
        "  deck_text = ?6, model_name = ?7, model_text = ?8, result_json = ?9,\n"
        "  korva_version = ?10, model_version = ?11, resolution = ?12, holds = ?13,\n"
        "  reasons = ?14, dold_m = ?15, dnew_m = ?16, added_at = ?17");
    if (!q.ok()) return q.error();
    q->bind(1, r.job).bind(2, r.caster).bind(3, r.at).bind(4, r.tag).bind(5, r.deckName);
    q->bind(6, r.deckText);
    // The name decides for both columns: without one, name and text are stored as NULL, whatever
    // modelText holds.
    if (r.modelName.empty()) {
      q->bindNull(7).bindNull(8);
    } else {
      q->bind(7, r.modelName).bind(8, r.modelText);
    }
    q->bind(9, r.resultJson).bind(10, r.korvaVersion).bind(11, r.modelVersion);
    q->bind(12, static_cast<std::int64_t>(r.resolution))
        .bind(13, static_cast<std::int64_t>(r.holds ? 1 : 0));
    q->bind(14, r.reasons);
    // A missing cut is stored as NULL, so that it stays distinct from a cut at 0 m.
    if (r.dold)
      q->bind(15, *r.dold);
    else
      q->bindNull(15);
    if (r.dnew)
      q->bind(16, *r.dnew);
    else
      q->bindNull(16);
    // A time given by the caller is kept; only an empty one is replaced by the present.
    q->bind(17, r.addedAt.empty() ? utcNow() : r.addedAt);
    return q->run();
  });
}

Result<std::optional<HistoryRun>> HistoryDb::run(const std::string& job) {
  Result<SqliteStatement> q = db_->prepare(
      "SELECT job, caster, at, tag, deck_name, deck_text, model_name, model_text, result_json,\n"
      "  korva_version, model_version, reasons, added_at, holds, dold_m, dnew_m, resolution\n"
      "FROM transitions WHERE job = ?");
  if (!q.ok()) return q.error();
  q->bind(1, job);
  const Result<bool> row = q->step();
  if (!row.ok()) return row.error();
  // An unknown job is an empty optional, not an error.
  if (!*row) return std::optional<HistoryRun>();
  // The text columns, in the order of the query.
  static constexpr std::string HistoryRun::*kTexts[] = {
      &HistoryRun::job,          &HistoryRun::caster,       &HistoryRun::at,
      &HistoryRun::tag,          &HistoryRun::deckName,     &HistoryRun::deckText,
      &HistoryRun::modelName,    &HistoryRun::modelText,    &HistoryRun::resultJson,
      &HistoryRun::korvaVersion, &HistoryRun::modelVersion, &HistoryRun::reasons,
      &HistoryRun::addedAt};
  HistoryRun r;
  int column = 0;
  // The array must match the query's column order. Its 13 texts take columns 0 to 12 and leave
  // column at 13, so holds is 13, dold 14, dnew 15 and resolution 16. A text column added to the
  // query needs its member at the same place here.
  for (std::string HistoryRun::*text : kTexts) r.*text = q->text(column++);
  r.holds = q->whole(column) != 0;
  if (!q->isNull(column + 1)) r.dold = q->real(column + 1);
  if (!q->isNull(column + 2)) r.dnew = q->real(column + 2);
  r.resolution = static_cast<int>(q->whole(column + 3));
  return std::optional<HistoryRun>(std::move(r));
}

// Deletes the job's samples of every source, then inserts the new ones, so an empty list simply
// clears them. The job must already be recorded if there are samples to insert, since the foreign
// key refuses a sample without its transition.
Status HistoryDb::setSamples(const std::string& job, const std::string& source,
                             const std::vector<HistorySample>& samples) {
  return db_->transaction([&]() -> Status {
    Result<SqliteStatement> drop = db_->prepare("DELETE FROM samples WHERE job = ?");
    if (!drop.ok()) return drop.error();
    drop->bind(1, job);
    if (const Status s = drop->run(); !s.ok()) return s;
    // Inserted in the order given, so that the growing ids preserve it for the queries that sort
    // by id.
    for (const HistorySample& m : samples) {
      Result<SqliteStatement> q = db_->prepare(
          "INSERT INTO samples (job, source, line, position_m, element, profile, value, slab,\n"
          "  time, method) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      if (!q.ok()) return q.error();
      q->bind(1, job).bind(2, source).bind(3, static_cast<std::int64_t>(m.line));
      q->bind(4, m.position).bind(5, m.element).bind(6, m.where).bind(7, m.value);
      int at = 8;
      // The optional texts go to parameters 8, 9 and 10 in this order, an empty one as NULL.
      for (const std::string* extra : {&m.slab, &m.time, &m.method}) {
        if (extra->empty())
          q->bindNull(at);
        else
          q->bind(at, *extra);
        ++at;
      }
      if (const Status s = q->run(); !s.ok()) return s;
    }
    return Status::fine();
  });
}

// A job without samples and an unknown job both give an empty list.
Result<std::vector<HistorySample>> HistoryDb::samples(const std::string& job) {
  Result<SqliteStatement> q = db_->prepare(
      "SELECT line, position_m, element, profile, value, slab, time, method FROM samples\n"
      "WHERE job = ? ORDER BY id");
  if (!q.ok()) return q.error();
  q->bind(1, job);
  std::vector<HistorySample> all;
  for (;;) {
    const Result<bool> row = q->step();
    if (!row.ok()) return row.error();
    if (!*row) return all;
    all.push_back(HistorySample{static_cast<int>(q->whole(0)), q->real(1), q->text(2), q->text(3),
                                q->real(4), q->text(5), q->text(6), q->text(7)});
  }
}

// The count is a subquery rather than a join, so a run without samples is still listed, with 0.
// Runs of the same time are ordered by job, which keeps the listing stable.
Result<std::vector<HistoryEntry>> HistoryDb::list() {
  Result<SqliteStatement> q = db_->prepare(
      "SELECT t.job, t.caster, t.at, t.holds,\n"
      "  (SELECT count(*) FROM samples s WHERE s.job = t.job)\n"
      "FROM transitions t ORDER BY t.at, t.job");
  if (!q.ok()) return q.error();
  std::vector<HistoryEntry> all;
  for (;;) {
    const Result<bool> row = q->step();
    if (!row.ok()) return row.error();
    if (!*row) return all;
    all.push_back(HistoryEntry{q->text(0), q->text(1), q->text(2), q->whole(3) != 0, q->whole(4)});
  }
}

Result<std::vector<HistoryReportRun>> HistoryDb::reportRuns(const std::string& caster) {
  // An empty caster makes the first condition true for every row, so one statement serves both
  // cases. json_extract gives the case object as JSON text, so the rest of the result is not
  // handed over; a malformed result_json makes SQLite fail the query, and with it the whole call.
  Result<SqliteStatement> q = db_->prepare(
      "SELECT job, caster, at, holds, dold_m, dnew_m, json_extract(result_json, '$.case')\n"
      "FROM transitions WHERE ?1 = '' OR caster = ?1 ORDER BY job");
  if (!q.ok()) return q.error();
  q->bind(1, caster);
  std::vector<HistoryReportRun> all;
  for (;;) {
    const Result<bool> row = q->step();
    if (!row.ok()) return row.error();
    if (!*row) return all;
    // Both cuts start as none and are filled below only where their column is not NULL.
    HistoryReportRun r{q->text(0), q->text(1), q->text(2), q->whole(3) != 0, {}, {}, q->text(6)};
    if (!q->isNull(4)) r.dold = q->real(4);
    if (!q->isNull(5)) r.dnew = q->real(5);
    all.push_back(std::move(r));
  }
}

// Ordered by job as reportRuns is, so the two lists can be walked side by side; this one is not
// limited to a caster, so it can hold jobs the other leaves out.
Result<std::vector<HistoryJobSample>> HistoryDb::allSamples() {
  Result<SqliteStatement> q = db_->prepare(
      "SELECT job, line, position_m, element, profile, value, slab, time, method FROM samples\n"
      "ORDER BY job, id");
  if (!q.ok()) return q.error();
  std::vector<HistoryJobSample> all;
  for (;;) {
    const Result<bool> row = q->step();
    if (!row.ok()) return row.error();
    if (!*row) return all;
    all.push_back(HistoryJobSample{
        q->text(0), HistorySample{static_cast<int>(q->whole(1)), q->real(2), q->text(3), q->text(4),
                                  q->real(5), q->text(6), q->text(7), q->text(8)}});
  }
}

Result<bool> HistoryDb::remove(const std::string& job) {
  bool removed = false;
  const Status done = db_->transaction([&]() -> Status {
    Result<SqliteStatement> q = db_->prepare("DELETE FROM transitions WHERE job = ?");
    if (!q.ok()) return q.error();
    q->bind(1, job);
    if (const Status s = q->run(); !s.ok()) return s;
    // SQLite's changes() tells of the latest statement that changed rows on this connection, so it
    // must follow the delete directly. Rows deleted by the cascade are not counted: a job with 12
    // samples gives 1, an unknown job 0.
    const Result<std::int64_t> n = wholeOf(*db_, "SELECT changes()");
    if (!n.ok()) return n.error();
    removed = *n > 0;
    return Status::fine();
  });
  // The flag is set inside the transaction, so it is given out only once the transaction as a
  // whole has succeeded.
  if (!done.ok()) return done.error();
  return removed;
}

}  // namespace korva
