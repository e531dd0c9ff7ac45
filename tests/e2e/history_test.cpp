// korva history through the real program: a run recorded with its samples,
// listed, shown and removed; many adds at once; an add killed, an add on a
// full disk; files that are no korva history refused and left as they were.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "e2e/korva_process.h"
#include "history/sqlite_db.h"

namespace korva::testing {
namespace {

using nlohmann::json;

// A folder with the example slb1 run, and further jobs `NAME` that are
// copies of it (the deck and JOB.json under the job's own name).
class HistoryFolder {
 public:
  HistoryFolder() {
    for (const char* f : {"slb1.inp", "slb1-samples.csv"}) {
      fs::copy_file(sourcePath(std::string("examples/") + f), dir.path / f);
    }
    const CommandResult run = runKorvaCommand(dir.path, {"run", "-q", "slb1"});
    EXPECT_EQ(run.status, 0) << run.err;
  }
  void copyJob(const std::string& id) {
    fs::copy_file(dir.path / "slb1.inp", dir.path / (id + ".inp"));
    json j = json::parse(readFile(dir.path / "slb1.json"));
    j["job"] = id;
    writeFile(dir.path / (id + ".json"), j.dump());
  }
  CommandResult korva(std::vector<std::string> args) {
    args.insert(args.begin(), {"history", "h.db"});
    return runKorvaCommand(dir.path, args);
  }
  json listed() {
    const CommandResult r = korva({"list", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out);
  }
  TempFolder dir;
};

std::int64_t integrityRows(const fs::path& file) {
  Result<std::unique_ptr<SqliteDb>> db = SqliteDb::open(file, "h.db", false);
  EXPECT_TRUE(db.ok());
  Result<SqliteStatement> q = (*db)->prepare("PRAGMA integrity_check");
  EXPECT_TRUE(q.ok() && *q->step());
  EXPECT_EQ(q->text(0), "ok");
  return 1;
}

TEST(History, RecordsARunWithItsSamplesListsShowsAndRemovesIt) {
  HistoryFolder h;
  CommandResult r = h.korva(
      {"add", "slb1", "--caster", "CC2", "--at", "2026-12-01T08:00Z", "--tag", "new lining"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "recorded slb1 in h.db: caster 'CC2', at 2026-12-01T08:00Z, the answer holds, 0 "
            "samples\n");
  r = h.korva({"samples", "slb1", "slb1-samples.csv", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out), (json{{"job", "slb1"}, {"samples", 36}}));
  // Added again: the run replaced, the samples kept; the caster from the title.
  r = h.korva({"add", "slb1", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json added = json::parse(r.out);
  EXPECT_EQ(added["caster"], "Grade change on a two-strand slab caster, 230 mm x 1320 mm");
  EXPECT_EQ(added["samples"], 36);
  EXPECT_EQ(added["at"].get<std::string>().substr(10), "T10:30:00");  // the ladle opens 10:30

  const json list = h.listed();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], added);  // list --json: {job, caster, at, holds, samples}
  EXPECT_EQ(list[0].size(), 5u);

  r = h.korva({"show", "slb1", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json shown = json::parse(r.out);
  const json result = json::parse(readFile(h.dir.path / "slb1.json"));
  EXPECT_EQ(shown["predicted"]["dold"], result["selected"]["dold"]);
  EXPECT_EQ(shown["predicted"]["dnew"], result["selected"]["dnew"]);
  EXPECT_EQ(shown["holds"], true);
  EXPECT_EQ(shown["tag"], "");
  EXPECT_EQ(shown["korva_version"], result["program"]["version"]);

  // The optional columns, in any order, kept with each sample; attaching
  // replaces the earlier samples.
  writeFile(h.dir.path / "more.csv",
            "method,element,position_m,slab,where,value,time\n"
            "spark-OES,C,-14.0,S12,centreline,0.171,08:10\n"
            "LIBS,Mn,2.5,S13,surface,1.41,\n");
  ASSERT_EQ(h.korva({"samples", "slb1", "more.csv"}).status, 0);
  {
    Result<std::unique_ptr<SqliteDb>> db = SqliteDb::open(h.dir.path / "h.db", "h.db", false);
    ASSERT_TRUE(db.ok());
    Result<SqliteStatement> q = (*db)->prepare(
        "SELECT element, position_m, profile, value, slab, time, method, source, line "
        "FROM samples WHERE job = 'slb1' ORDER BY id");
    ASSERT_TRUE(q.ok());
    std::vector<std::string> rows;
    while (*q->step()) {
      std::string row;
      for (int c = 0; c < 9; ++c) row += (c ? "|" : "") + (q->isNull(c) ? "-" : q->text(c));
      rows.push_back(row);
    }
    EXPECT_EQ(rows,
              (std::vector<std::string>{"C|-14.0|centreline|0.171|S12|08:10|spark-OES|more.csv|2",
                                        "Mn|2.5|surface|1.41|S13|-|LIBS|more.csv|3"}));
  }

  r = h.korva({"remove", "slb1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(h.listed().empty());
  r = h.korva({"show", "slb1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "korva history: h.db: records no job 'slb1'\n");
}

TEST(History, ARunWhoseAnswerDoesNotHoldIsKeptWithItsReasons) {
  HistoryFolder h;
  h.copyJob("clip");
  json j = json::parse(readFile(h.dir.path / "clip.json"));
  j["verdict"] = {
      {"holds", false},
      {"reasons",
       {{{"code", "clipped_old_cut"}, {"criterion", 3}}, {{"code", "mass_balance_off"}}}}};
  j["selected"]["dold"] = nullptr;
  writeFile(h.dir.path / "clip.json", j.dump());
  CommandResult r = h.korva({"add", "clip", "--caster", "CC2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("the answer does not hold (clipped_old_cut,mass_balance_off)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(h.listed()[0]["holds"], false);
  r = h.korva({"show", "clip", "--json"});
  const json shown = json::parse(r.out);
  EXPECT_EQ(shown["reasons"], json::array({"clipped_old_cut", "mass_balance_off"}));
  EXPECT_TRUE(shown["predicted"]["dold"].is_null());
  EXPECT_EQ(shown["predicted"]["dnew"], j["selected"]["dnew"]);
  r = h.korva({"show", "clip"});
  EXPECT_NE(r.out.find("predicted dold none\n"), std::string::npos) << r.out;
}

// A refined run is kept with its resolution, as its JOB.json gives it.
TEST(History, ARefinedRunKeepsItsResolution) {
  HistoryFolder h;
  h.copyJob("fine");
  ASSERT_EQ(
      runKorvaCommand(h.dir.path, {"run", "-q", "--force", "--resolution", "2", "fine"}).status, 0);
  ASSERT_EQ(h.korva({"add", "fine", "--caster", "CC2"}).status, 0);
  const json shown = json::parse(h.korva({"show", "fine", "--json"}).out);
  EXPECT_EQ(shown["resolution"], 2);
  EXPECT_NE(h.korva({"show", "fine"}).out.find(", resolution 2)\n"), std::string::npos);
}

TEST(History, RefusalsNameTheirCauseAndChangeNothing) {
  HistoryFolder h;
  ASSERT_EQ(h.korva({"add", "slb1", "--at", "2026-12-01"}).status, 0);
  const std::string before = h.listed().dump();
  writeFile(h.dir.path / "bad.csv", "position_m,element,where,value\n-3.0,Ni,avg16,0.1\n");
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"add", "nojb"}, "nojb.inp: "},
      {{"samples", "slb1", "bad.csv"}, "bad.csv line 2: element 'Ni' is not one of slb1's"},
      {{"samples", "slb2", "slb1-samples.csv"}, "h.db: records no job 'slb2'"},
      {{"add", "slb1", "--at", "01.12.2026"}, "--at '01.12.2026' is no date and time"},
      {{"list", "slb1"}, "'list' takes no TRANSITION"},
      {{"show"}, "'show' needs TRANSITION, a job"},
      {{"remove", "slb1", "--tag", "x"}, "--caster, --at and --tag belong to 'add'"},
  };
  for (const auto& c : cases) {
    const CommandResult r = h.korva(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(h.listed().dump(), before);
  // Without the run's result nothing is recorded and no database is made.
  fs::remove(h.dir.path / "slb1.json");
  const CommandResult r = runKorvaCommand(h.dir.path, {"history", "new.db", "add", "slb1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("slb1.json: "), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(h.dir.path / "new.db"));
}

TEST(History, EightAddsAtOnceAreAllRecorded) {
  HistoryFolder h;
  std::vector<std::string> ids;
  for (int i = 1; i <= 8; ++i) {
    ids.push_back("t00" + std::to_string(i));
    h.copyJob(ids.back());
  }
  std::vector<std::unique_ptr<KorvaChild>> children;
  for (const std::string& id : ids) {
    ChildOptions options;
    options.stdinPath = "/dev/null";
    options.args = {"history", "h.db", "add", id};
    children.push_back(std::make_unique<KorvaChild>(h.dir.path, options));
  }
  for (auto& c : children) EXPECT_EQ(c->wait(60), 0) << c->errors();
  const json list = h.listed();
  ASSERT_EQ(list.size(), 8u);
  std::set<std::string> recorded;
  for (const json& e : list) recorded.insert(e["job"].get<std::string>());
  EXPECT_EQ(recorded, std::set<std::string>(ids.begin(), ids.end()));
  integrityRows(h.dir.path / "h.db");
}

TEST(History, AnAddKilledInTheMiddleLeavesNothingOfItself) {
  HistoryFolder h;
  h.copyJob("kill");
  ASSERT_EQ(h.korva({"add", "slb1"}).status, 0);
  {
    // Another writer holds the database: the add has read its inputs and
    // waits for the lock when it is killed.
    Result<std::unique_ptr<SqliteDb>> other = SqliteDb::open(h.dir.path / "h.db", "h.db", false);
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE((*other)->exec("BEGIN IMMEDIATE").ok());
    ChildOptions options;
    options.stdinPath = "/dev/null";
    options.args = {"history", "h.db", "add", "kill"};
    KorvaChild child(h.dir.path, options);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child.signal(SIGKILL);
    EXPECT_EQ(child.wait(10), 128 + SIGKILL);
    ASSERT_TRUE((*other)->exec("ROLLBACK").ok());
  }
  // Killed at any moment of its own: the database opens clean, the add is
  // there whole or not at all.
  for (int delayMs : {0, 2, 5, 10, 20}) {
    ChildOptions options;
    options.stdinPath = "/dev/null";
    options.args = {"history", "h.db", "add", "kill", "--tag", "late"};
    KorvaChild child(h.dir.path, options);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    child.signal(SIGKILL);
    child.wait(10);
    integrityRows(h.dir.path / "h.db");
    const CommandResult shown = h.korva({"show", "kill", "--json"});
    if (shown.status == 0) {
      EXPECT_EQ(json::parse(shown.out)["tag"], "late");
      ASSERT_EQ(h.korva({"remove", "kill"}).status, 0);
    }
  }
  const json list = h.listed();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["job"], "slb1");
}

TEST(History, AnAddOnAFullDiskIsAnErrorAndChangesNothing) {
  HistoryFolder h;
  h.copyJob("full");
  ASSERT_EQ(h.korva({"add", "slb1"}).status, 0);
  const std::string before = readFile(h.dir.path / "h.db");
  ChildOptions options;
  options.stdinPath = "/dev/null";
  options.fileSizeLimit = 4096;
  options.args = {"history", "h.db", "add", "full"};
  KorvaChild child(h.dir.path, options);
  EXPECT_EQ(child.wait(30), 1);
  EXPECT_EQ(child.errors(), "korva history: h.db: writing: File too large\n");
  EXPECT_EQ(readFile(h.dir.path / "h.db"), before);
  const json list = h.listed();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["job"], "slb1");
}

TEST(History, AFileThatIsNoKorvaHistoryOrOfANewerSchemaIsRefusedUntouched) {
  HistoryFolder h;
  writeFile(h.dir.path / "h.db", "job,caster\nslb1,CC2\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "slb1"}, std::vector<std::string>{"list"}}) {
    const CommandResult r = h.korva(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "korva history: h.db: not a korva history (not an SQLite database); left as it "
              "is\n");
  }
  EXPECT_EQ(readFile(h.dir.path / "h.db"), "job,caster\nslb1,CC2\n");

  fs::remove(h.dir.path / "h.db");
  ASSERT_EQ(h.korva({"add", "slb1"}).status, 0);
  {
    Result<std::unique_ptr<SqliteDb>> db = SqliteDb::open(h.dir.path / "h.db", "h.db", false);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE((*db)->exec("INSERT INTO schema_version VALUES (7, 'later', '9.0')").ok());
  }
  const std::string before = readFile(h.dir.path / "h.db");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "slb1"}, std::vector<std::string>{"remove", "slb1"}}) {
    const CommandResult r = h.korva(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "korva history: h.db: a korva history of schema version 7, newer than this "
              "korva's (1); use a newer korva; left as it is\n");
  }
  EXPECT_EQ(readFile(h.dir.path / "h.db"), before);
}

}  // namespace
}  // namespace korva::testing
