/*
 * Wraps an SQLite connection and its prepared statements so that handles are released by
 * destructors and failures come back as values. A statement comes from prepare, takes its binds,
 * and is then stepped; a bind that fails is remembered and reported by the first step, so binds
 * can be chained unchecked. Error texts are read from the connection's current state, so lastError
 * has to be called before another SQLite call on that connection replaces it. Statements keep a
 * pointer to their SqliteDb for this and must not be used after it is gone.
 */
#include "history/sqlite_db.h"

#include <sqlite3.h>

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

namespace korva {

SqliteStatement::SqliteStatement(const SqliteDb& db, sqlite3_stmt* statement)
    : db_(&db), statement_(statement) {}

// The source is left with a null statement, so only one of the two destructors finalizes it; a
// bind error already noted moves along.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_),
      statement_(std::exchange(other.statement_, nullptr)),
      bound_(std::move(other.bound_)) {}

SqliteStatement::~SqliteStatement() {
  if (statement_ != nullptr) sqlite3_finalize(statement_);
}

SqliteStatement& SqliteStatement::bind(int at, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the view may point at a
  // temporary. Only the first failure is kept, as later ones may merely follow from it.
  if (sqlite3_bind_text64(statement_, at, text.data(), text.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK &&
      bound_.ok()) {
    bound_ = db_->lastError("binding a value");
  }
  return *this;
}

SqliteStatement& SqliteStatement::bind(int at, double value) {
  if (sqlite3_bind_double(statement_, at, value) != SQLITE_OK && bound_.ok()) {
    bound_ = db_->lastError("binding a value");
  }
  return *this;
}

SqliteStatement& SqliteStatement::bind(int at, std::int64_t value) {
  if (sqlite3_bind_int64(statement_, at, value) != SQLITE_OK && bound_.ok()) {
    bound_ = db_->lastError("binding a value");
  }
  return *this;
}

SqliteStatement& SqliteStatement::bindNull(int at) {
  if (sqlite3_bind_null(statement_, at) != SQLITE_OK && bound_.ok()) {
    bound_ = db_->lastError("binding a value");
  }
  return *this;
}

Result<bool> SqliteStatement::step() {
  // After a failed bind the statement never runs, so no row is written with a parameter left
  // unset.
  if (!bound_.ok()) return bound_.error();
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return db_->lastError("writing");
}

Status SqliteStatement::run() {
  for (;;) {
    const Result<bool> row = step();
    if (!row.ok()) return row.error();
    if (!*row) return Status::fine();
  }
}

std::string SqliteStatement::text(int column) const {
  const unsigned char* t = sqlite3_column_text(statement_, column);
  if (t == nullptr) return {};
  // The byte count is asked for after sqlite3_column_text, which may convert the value and change
  // its length; using it keeps embedded zero bytes. NULL and empty text both come back empty, and
  // isNull tells them apart.
  return std::string(reinterpret_cast<const char*>(t),
                     static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

double SqliteStatement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::int64_t SqliteStatement::whole(int column) const {
  return sqlite3_column_int64(statement_, column);
}

bool SqliteStatement::isNull(int column) const {
  // Ask this before reading the column as another type: SQLite leaves the type undefined after a
  // conversion.
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

Result<std::unique_ptr<SqliteDb>> SqliteDb::open(const std::filesystem::path& path,
                                                 std::string name, bool create) {
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // SQLite can hand back a handle even when opening fails; owning it before rc is checked closes
  // it on every return and lets lastError read its message.
  std::unique_ptr<SqliteDb> db(raw == nullptr ? nullptr : new SqliteDb(raw, name));
  if (rc != SQLITE_OK) {
    if (rc == SQLITE_CANTOPEN && !create) {
      return Error::inFile(name, "no such history (korva history DB add JOB makes one)");
    }
    return db ? db->lastError("opening") : Error::inFile(name, "cannot be opened");
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  sqlite3_extended_result_codes(raw, 1);
  return db;
}

// With close_v2, a statement still alive delays the real close until it is finalized.
SqliteDb::~SqliteDb() { sqlite3_close_v2(db_); }

Status SqliteDb::exec(std::string_view sql) {
  // sqlite3_exec needs a terminated string, which a view does not promise.
  const std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return lastError("writing");
  }
  return Status::fine();
}

Result<SqliteStatement> SqliteDb::prepare(std::string_view sql) const {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
      SQLITE_OK) {
    return lastError("reading");
  }
  return SqliteStatement(*this, statement);
}

Status SqliteDb::transaction(const std::function<Status()>& body) {
  for (int attempt = 0;; ++attempt) {
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) break;
    const int code = sqlite3_errcode(db_) & 0xff;
    // Only the BEGIN is repeated, so body runs at most once. With kBusyRetries 5 there are six
    // tries, with pauses of 10, 20, 30, 40 and 50 ms between them on top of the busy timeout.
    // Other errors, such as a BEGIN inside an open transaction, return at once.
    if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || attempt == kBusyRetries) {
      return lastError("starting a change");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * (attempt + 1)));
  }
  Status done = body();
  if (done.ok() && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    done = lastError("committing");
  }
  // Some failures make SQLite roll back by itself; autocommit is then on again and a ROLLBACK
  // would fail. The error was captured earlier, so rolling back does not overwrite it.
  if (!done.ok() && !sqlite3_get_autocommit(db_)) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  return done;
}

Error SqliteDb::lastError(std::string_view doing) const {
  // The low byte is the primary code: an extended 517 (busy snapshot) becomes 5, SQLITE_BUSY.
  const int code = sqlite3_errcode(db_) & 0xff;
  if (code == SQLITE_NOTADB) {
    return Error::inFile(name_, "not a korva history (not an SQLite database); left as it is");
  }
  std::string why = sqlite3_errmsg(db_);
  // A failed read or write of the file says why as the system does
  // ("File too large", "No space left on device").
  const int system = sqlite3_system_errno(db_);
  if ((code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN) && system != 0) {
    why = std::system_category().message(system);
  } else if (code == SQLITE_FULL) {
    why = "No space left on device";
  }
  if (code == SQLITE_BUSY) why = "locked by another program; try again";
  return Error::inFile(name_, std::string(doing) + ": " + why);
}

}  // namespace korva
