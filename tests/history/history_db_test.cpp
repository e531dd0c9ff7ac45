// The history database: its schema made from version 0, a run replaced with
// its samples kept, one transaction per change, and the files it refuses
// left byte for byte as they were.
#include "history/history_db.h"

#include <gtest/gtest.h>

#include "history/history_job.h"
#include "history/sqlite_db.h"
#include "support/temp_folder.h"

namespace korva::testing {
namespace {

// Works on history databases in temporary folders, changing them through HistoryDb and comparing
// what comes back. runOf and twoSamples supply rows with known values. wholeOf reads single
// integers over a raw SqliteDb connection to the same file, so the schema and the rollback are
// checked without going through HistoryDb. The refusal test runs from a table whose entries build
// a file, which is then opened with and without leave to create. The last test checks
// isoTimeProblem and needs no database.
HistoryRun runOf(const std::string& job, const std::string& at) {
  HistoryRun r;
  r.job = job;
  r.caster = "CC2";
  r.at = at;
  r.deckName = job + ".inp";
  r.deckText = "deck of " + job;
  r.resultJson = "{}";
  r.korvaVersion = "0.3.0";
  r.modelVersion = "2.3d";
  r.resolution = 2;
  r.dold = -10.5;
  r.dnew = 3.25;
  return r;
}

// The two samples fill different text fields: the first has a slab and a method but no time, the
// second a time alone. A mix-up of these columns on the way through the database would show.
std::vector<HistorySample> twoSamples() {
  return {HistorySample{2, -14.0, "C", "centreline", 0.171, "S1", "", "spark-OES"},
          HistorySample{3, -11.5, "C", "surface", 0.159, "", "08:10", ""}};
}

std::int64_t wholeOf(SqliteDb& db, const std::string& sql) {
  Result<SqliteStatement> q = db.prepare(sql);
  EXPECT_TRUE(q.ok()) << sql;
  const Result<bool> row = q->step();
  EXPECT_TRUE(row.ok() && *row) << sql;
  return q->whole(0);
}

TEST(HistoryDb, NewFileIsMadeAtTheCurrentSchemaInWalMode) {
  TempFolder tmp;
  const fs::path file = tmp.path / "h.db";
  ASSERT_FALSE(HistoryDb::open(file, "h.db", false).ok());  // only add makes one
  // SQLite makes a missing file on opening if it is allowed to, so the refusal alone does not
  // prove that nothing was left behind.
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(HistoryDb::open(file, "h.db", true).ok());
  Result<std::unique_ptr<SqliteDb>> raw = SqliteDb::open(file, "h.db", false);
  ASSERT_TRUE(raw.ok());
  SqliteDb& db = **raw;
  EXPECT_EQ(wholeOf(db, "PRAGMA application_id"), kHistoryApplicationId);
  // Highest version and row count both equal the current version, which fits one row per version
  // from 1 up. A skipped or repeated migration would set the two apart.
  EXPECT_EQ(wholeOf(db, "SELECT max(version) FROM schema_version"), kHistorySchemaVersion);
  EXPECT_EQ(wholeOf(db, "SELECT count(*) FROM schema_version"), kHistorySchemaVersion);
  EXPECT_EQ(wholeOf(db, "PRAGMA user_version"), kHistorySchemaVersion);
  // WAL mode is recorded in the database file itself, so this second connection sees what
  // HistoryDb set.
  Result<SqliteStatement> mode = db.prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.ok() && *mode->step());
  EXPECT_EQ(mode->text(0), "wal");
  // Opening again migrates nothing more.
  ASSERT_TRUE(HistoryDb::open(file, "h.db", false).ok());
  // The count is compared, not the maximum: a migration run twice could add a row without raising
  // the highest version.
  EXPECT_EQ(wholeOf(db, "SELECT count(*) FROM schema_version"), kHistorySchemaVersion);
}

TEST(HistoryDb, ReAddingReplacesTheRunAndKeepsItsSamplesAndRemoveTakesThem) {
  TempFolder tmp;
  Result<HistoryDb> h = HistoryDb::open(tmp.path / "h.db", "h.db", true);
  ASSERT_TRUE(h.ok());
  // slb1 is added first but has the later time, so the list's order by time differs from both the
  // order of adding and the order of names.
  ASSERT_TRUE(h->add(runOf("slb1", "2026-12-02T08:00")).ok());
  ASSERT_TRUE(h->add(runOf("slb2", "2026-12-01T08:00")).ok());
  ASSERT_TRUE(h->setSamples("slb1", "s.csv", twoSamples()).ok());
  HistoryRun again = runOf("slb1", "2026-12-03T09:00");
  again.holds = false;
  again.reasons = "clipped_old_cut";
  // The stored -10.5 must become empty, not stay behind from the first add; dnew is left alone and
  // still reads 3.25.
  again.dold.reset();
  ASSERT_TRUE(h->add(again).ok());

  const Result<std::optional<HistoryRun>> r = h->run("slb1");
  ASSERT_TRUE(r.ok() && r->has_value());
  EXPECT_EQ((*r)->at, "2026-12-03T09:00");
  EXPECT_FALSE((*r)->holds);
  EXPECT_EQ((*r)->reasons, "clipped_old_cut");
  EXPECT_FALSE((*r)->dold.has_value());
  EXPECT_DOUBLE_EQ(*(*r)->dnew, 3.25);
  const Result<std::vector<HistorySample>> kept = h->samples("slb1");
  ASSERT_TRUE(kept.ok());
  ASSERT_EQ(kept->size(), 2u);
  EXPECT_EQ((*kept)[0].slab, "S1");
  EXPECT_EQ((*kept)[0].method, "spark-OES");
  EXPECT_EQ((*kept)[1].time, "08:10");
  EXPECT_EQ((*kept)[1].where, "surface");

  const Result<std::vector<HistoryEntry>> all = h->list();
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 2u);  // in the order of their ladle changes
  EXPECT_EQ((*all)[0].job, "slb2");
  EXPECT_EQ((*all)[1].job, "slb1");
  EXPECT_EQ((*all)[1].samples, 2);
  // A run without samples must still be listed, with a count of 0; an inner join with the samples
  // would drop it.
  EXPECT_EQ((*all)[0].samples, 0);

  const Result<bool> removed = h->remove("slb1");
  ASSERT_TRUE(removed.ok() && *removed);
  EXPECT_TRUE(h->samples("slb1")->empty());
  // Removing a job that is no longer there is not an error: the result is ok and holds false,
  // where the first removal held true.
  const Result<bool> again2 = h->remove("slb1");
  ASSERT_TRUE(again2.ok());
  EXPECT_FALSE(*again2);
}

TEST(HistoryDb, AFailedTransactionLeavesNothingOfItself) {
  TempFolder tmp;
  const fs::path file = tmp.path / "h.db";
  ASSERT_TRUE(HistoryDb::open(file, "h.db", true).ok());
  Result<std::unique_ptr<SqliteDb>> raw = SqliteDb::open(file, "h.db", false);
  ASSERT_TRUE(raw.ok());
  SqliteDb& db = **raw;
  const Status failed = db.transaction([&]() -> Status {
    // The insert succeeds, so row 99 exists inside the transaction and only a rollback can take it
    // away. Had it stayed, the highest version below would read 99.
    EXPECT_TRUE(db.exec("INSERT INTO schema_version VALUES (99, 'x', 'y')").ok());
    return Error::plain("stopped halfway");
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "stopped halfway");
  EXPECT_EQ(wholeOf(db, "SELECT max(version) FROM schema_version"), kHistorySchemaVersion);
  // A failing statement inside is the error of the whole.
  const Status bad = db.transaction([&] { return db.exec("INSERT INTO nowhere VALUES (1)"); });
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().text().find("h.db: "), std::string::npos) << bad.error().text();
}

// A file korva must not take for a history, made by `make`, and the words
// its refusal gives.
struct Foreign {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture; they get the path as
  // their argument.
  void (*make)(const fs::path&);
  const char* says;
};

TEST(HistoryDb, FilesOfAnotherKindAreRefusedAndLeftAsTheyWere) {
  const Foreign cases[] = {
      {"garbage",
       [](const fs::path& p) { writeFile(p, std::string(5000, 'x') + "not a database\n"); },
       "not a korva history (not an SQLite database)"},
      {"another program's database",
       [](const fs::path& p) {
         Result<std::unique_ptr<SqliteDb>> db = SqliteDb::open(p, "x", true);
         ASSERT_TRUE(db.ok());
         // SQLite writes nothing to a new file before its first change. Without this table the
         // case would be an empty file, which is an entry of its own.
         ASSERT_TRUE((*db)->exec("CREATE TABLE orders (id INTEGER)").ok());
       },
       "not a korva history (an SQLite database of another program)"},
      {"a newer schema",
       [](const fs::path& p) {
         ASSERT_TRUE(HistoryDb::open(p, "x", true).ok());
         Result<std::unique_ptr<SqliteDb>> db = SqliteDb::open(p, "x", false);
         ASSERT_TRUE(db.ok());
         // The 2 here and the 1 in the expected words are literals that fit a current schema
         // version of 1; raising kHistorySchemaVersion means changing both.
         ASSERT_TRUE((*db)->exec("INSERT INTO schema_version VALUES (2, 'later', '9.0')").ok());
         // Leaving WAL mode folds the log into the main file and removes it, so the bytes read
         // below are the whole database and a later -wal file can only come from the refused open.
         ASSERT_TRUE((*db)->exec("PRAGMA journal_mode = DELETE").ok());
       },
       "schema version 2, newer than this korva's (1)"},
      {"an empty file", [](const fs::path& p) { writeFile(p, ""); }, "not a korva history"},
  };
  for (const Foreign& c : cases) {
    TempFolder tmp;
    const fs::path file = tmp.path / "h.db";
    c.make(file);
    const std::string before = readFile(file);
    for (bool create : {false, true}) {
      if (create && std::string(c.name) == "an empty file") continue;  // add takes it as new
      const Result<HistoryDb> h = HistoryDb::open(file, "h.db", create);
      ASSERT_FALSE(h.ok()) << c.name;
      EXPECT_NE(h.error().text().find(c.says), std::string::npos)
          << c.name << ": " << h.error().text();
      // The error names the file by the second argument of open, not by its path in the temporary
      // folder.
      EXPECT_EQ(h.error().file, "h.db");
    }
    // Compared after the last open, so neither the plain attempt nor the one allowed to create may
    // have written to the file.
    EXPECT_EQ(readFile(file), before) << c.name;
    EXPECT_FALSE(fs::exists(tmp.path / "h.db-wal")) << c.name;
  }
}

TEST(HistoryTime, AtTakesIsoDatesAndTimesOnly) {
  for (const char* good : {"2026-12-25", "2026-12-25T08:30", "2026-12-25T08:30:15",
                           "2026-12-25T08:30:15Z", "2026-12-25T08:30+01:00", "2026-12-25 23:59"}) {
    EXPECT_EQ(isoTimeProblem(good), "") << good;
  }
  // Out of range are month 13, day 32, hour 24 and minute 60; the others are empty, in another
  // order, cut short or followed by more text.
  for (const char* bad :
       {"", "25.12.2026", "2026-13-01", "2026-12-32", "2026-12-25T24:00", "2026-12-25T08:60",
        "2026-12-25T08", "2026-12-25T08:30+1", "2026-12-25Tx", "2026-12-25T08:30:15 extra"}) {
    EXPECT_NE(isoTimeProblem(bad), "") << bad;
  }
}

}  // namespace
}  // namespace korva::testing
