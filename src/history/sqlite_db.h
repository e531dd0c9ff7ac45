// The one door to SQLite: a database connection and its prepared statements
// as values that close themselves, every failure an Error naming the
// database file. Only this room sees sqlite3.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "textio/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace korva {

// How long a connection waits for another's lock before it gives up, and how
// often a transaction refused as busy is tried again after that.
inline constexpr int kBusyTimeoutMs = 5000;
inline constexpr int kBusyRetries = 5;

class SqliteDb;

// One prepared statement; values are bound from 1 as SQLite counts them.
class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&&) noexcept;
  SqliteStatement& operator=(SqliteStatement&&) = delete;
  SqliteStatement(const SqliteStatement&) = delete;
  ~SqliteStatement();

  SqliteStatement& bind(int at, std::string_view text);
  SqliteStatement& bind(int at, double value);
  SqliteStatement& bind(int at, std::int64_t value);
  SqliteStatement& bindNull(int at);
  // One step: true with a row to read, false when done; an Error otherwise.
  Result<bool> step();
  // Steps to the end, reading no row.
  Status run();
  std::string text(int column) const;
  double real(int column) const;
  std::int64_t whole(int column) const;
  bool isNull(int column) const;

 private:
  friend class SqliteDb;
  SqliteStatement(const SqliteDb& db, sqlite3_stmt* statement);
  const SqliteDb* db_;
  sqlite3_stmt* statement_;
  Status bound_;
};

class SqliteDb {
 public:
  // Opens the database file at path (`name` for messages); `create` makes
  // it when it is missing, otherwise a missing file is an error.
  static Result<std::unique_ptr<SqliteDb>> open(const std::filesystem::path& path, std::string name,
                                                bool create);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  Status exec(std::string_view sql);
  Result<SqliteStatement> prepare(std::string_view sql) const;
  // Runs body in one write transaction (BEGIN IMMEDIATE, so a writer waits
  // for the lock before it reads): committed when body returns fine, rolled
  // back otherwise, nothing of it left. A lock still held by another
  // connection after the busy timeout is waited for again, kBusyRetries
  // times.
  Status transaction(const std::function<Status()>& body);
  // The error of SQLite's last failure on this connection, naming the file.
  Error lastError(std::string_view doing) const;
  const std::string& name() const { return name_; }

 private:
  SqliteDb(sqlite3* db, std::string name) : db_(db), name_(std::move(name)) {}
  sqlite3* db_;
  std::string name_;
};

}  // namespace korva
