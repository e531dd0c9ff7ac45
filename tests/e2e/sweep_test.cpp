// korva sweep through the real binary: each row is the run of the deck edited
// by hand, a broken variant stops alone, the rows do not depend on the
// number of workers, shards merge into the whole sweep, and what cannot run
// is refused with a message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/korva_process.h"
#include "support/heavy_tests.h"
#include "support/unreadable_inputs.h"
#include "sweep/hand_edit.h"
#include "textio/layout.h"

namespace korva::testing {
namespace {

struct CommandResult {
  int status = -1;
  std::string out, err;
};

// Runs build/korva with the arguments in `folder`, standard input empty.
CommandResult runCommand(const fs::path& folder, const std::string& args) {
  const std::string cmd = "cd '" + folder.string() + "' && '" + std::string(KORVA_BINARY) + "' " +
                          args + " < /dev/null > .stdout 2> .stderr";
  const int raw = std::system(cmd.c_str());
  CommandResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = readFile(folder / ".stdout");
  r.err = readFile(folder / ".stderr");
  fs::remove(folder / ".stdout");
  fs::remove(folder / ".stderr");
  return r;
}

std::string exampleDeck() { return readFile(sourcePath("examples/slb1.inp")); }

// The CSV as rows of fields (quoted fields with commas kept whole).
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    rows.push_back(fields);
  }
  return rows;
}

std::size_t column(const std::vector<std::string>& header, const std::string& name) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == name) return i;
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

// The dialogue on a deck in a fresh folder; returns the .dst and the console.
std::pair<std::string, std::string> dialogueRun(const std::string& deck) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", deck);
  const ProgramResult r = runKorva(dir.path, "'slb1'\n");
  EXPECT_EQ(r.status, 0) << r.console;
  return {readFile(dir.path / "slb1.dst"), r.console};
}

// korva run on a deck in a fresh folder: its JOB.json.
nlohmann::json commandRun(const std::string& deck) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", deck);
  const std::string cmd = "cd '" + dir.path.string() + "' && '" + std::string(KORVA_BINARY) +
                          "' run slb1 -q 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return nlohmann::json::parse(readFile(dir.path / "slb1.json"));
}

// Row k of the sweep against korva run on the deck edited by hand (every
// number of its JOB.json, to the last bit) and against the dialogue (every
// criterion's line of the .dst and the final summary box, to their digits).
// `typedDeck`, when given, is the deck edited by hand in place of `name`'s
// value alone.
void expectRowIsTheHandEditedRun(const std::vector<std::string>& header,
                                 const std::vector<std::string>& row, const std::string& name,
                                 const std::string& typedDeck = {}) {
  const double value = std::strtod(row[column(header, name)].c_str(), nullptr);
  SCOPED_TRACE(name + "=" + row[column(header, name)]);
  ASSERT_EQ(row[column(header, "status")], "ok");
  const std::string deck = typedDeck.empty() ? handEdited(exampleDeck(), name, value) : typedDeck;
  const auto [dst, console] = dialogueRun(deck);
  auto num = [&](const std::string& col) {
    return std::strtof(row[column(header, col)].c_str(), nullptr);
  };
  const nlohmann::json run = commandRun(deck);
  for (const nlohmann::json& c : run.at("criteria")) {
    const std::string l = c.at("label").get<std::string>();
    for (const char* q : {"dold", "dnew", "dist", "tonnes"}) {
      EXPECT_EQ(num(l + "_" + q), c.at(q).get<float>()) << l << "_" << q;
    }
  }
  EXPECT_EQ(num("selected"), run.at("selected").at("criterion").get<float>());
  EXPECT_EQ(num("dold"), run.at("selected").at("dold").get<float>());
  EXPECT_EQ(num("dnew"), run.at("selected").at("dnew").get<float>());
  EXPECT_EQ(num("tonnes"), run.at("downgraded").at("tonnes").get<float>());
  EXPECT_EQ(num("heatb"), run.at("case").at("heat_boundary").at("offset_m").get<float>());
  const Layout kRow = parseLayout(R"((A6,3X,3(3X,F8.3,3X),3X,A6))");
  for (const char* label : {"A16", "Acs", "Ccs", "Csf", "Cct"}) {
    const std::string l = label;
    const std::string line = renderLayout(
        kRow, {l, num(l + "_dold"), num(l + "_dnew"), num(l + "_dist")});
    EXPECT_NE(dst.find(line), std::string::npos) << "expected in .dst:\n" << line;
  }
  const float dold = num("dold"), dnew = num("dnew");
  const std::string box = renderLayout(
      parseLayout(R"((' | Mixing length is        From old cut= ',F7.2,' m',6X,'  |',/,' | ',F7.3,' m (total)         To new cut= ',F7.2,' m',6X,'  |'))"),
      {dold, dnew - dold > 0 ? dnew - dold : 0.0f, dnew});
  EXPECT_NE(console.find(box), std::string::npos) << box;
  EXPECT_EQ(num("dist"), num("Ccs_dist"));  // the example selects criterion 3
}

TEST(Sweep, RowsEqualTheRunOfTheDeckEditedByHandForOpenContentAndSpeedScale) {
  for (const char* vary : {"openContent=35:55:5", "speedScale=0.9:1.1:5"}) {
    TempFolder dir;
    writeFile(dir.path / "slb1.inp", exampleDeck());
    const CommandResult r = runCommand(dir.path, std::string("sweep slb1 --vary ") + vary);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress line when standard error is not a terminal
    const auto rows = csvRows(readFile(dir.path / "slb1-sweep.csv"));
    ASSERT_EQ(rows.size(), 6u);
    const std::string name = std::string(vary).substr(0, std::string(vary).find('='));
    for (std::size_t k : {1u, 3u, 5u}) {
      EXPECT_EQ(rows[k][0], std::to_string(k));
      expectRowIsTheHandEditedRun(rows[0], rows[k], name);
    }
    // Only the sweep's own files: no per-run file, no stored tundish result.
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path)) files.insert(e.path().filename());
    EXPECT_EQ(files, (std::set<std::string>{"slb1.inp", "slb1-sweep.csv", "slb1-sweep.json",
                                            "slb1-sweep.html"}));
  }
}

TEST(Sweep, ABrokenVariantShowsItsErrorInItsRowWhileTheOthersRun) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  const CommandResult r = runCommand(dir.path, "sweep slb1 --vary boxLen2=2:40:3");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = csvRows(readFile(dir.path / "slb1-sweep.csv"));
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) EXPECT_EQ(row.size(), rows[0].size());
  const std::size_t status = column(rows[0], "status");
  EXPECT_EQ(rows[1][status], "ok");
  // A box of 21 m runs the mixing past both ends of the evaluated length:
  // the run went to its end, its answer does not hold.
  EXPECT_EQ(rows[2][status], "does not hold");
  EXPECT_EQ(rows[2][column(rows[0], "reasons")], "mixing_past_old_end;mixing_past_new_end");
  EXPECT_NE(rows[3][status].find("Box model region exceeds metallurgical length"),
            std::string::npos)
      << rows[3][status];
  EXPECT_EQ(rows[3][column(rows[0], "dist")], "");

  // None runs: status 1, the rows still written.
  const CommandResult none = runCommand(dir.path, "sweep slb1 --vary boxLen2=30:40:2 --force");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(csvRows(readFile(dir.path / "slb1-sweep.csv")).size(), 3u);
  EXPECT_NE(none.err.find("korva sweep: no variant ran to its end; variant 1 stopped with: "),
            std::string::npos)
      << none.err;
  EXPECT_NE(none.err.find("Box model region exceeds metallurgical length"), std::string::npos);
}

// A varied value is written as the shortest decimal of the float its deck
// edit stores: the grid's 2.1999999999999997 is 2.2 in the table and the JSON.
TEST(Sweep, VariedValuesAreTheShortestDecimalsOfWhatTheDeckHolds) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  const CommandResult r = runCommand(dir.path, "sweep slb1 --vary boxLen2=2:2.3:4");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = csvRows(readFile(dir.path / "slb1-sweep.csv"));
  ASSERT_EQ(rows.size(), 5u);
  const std::size_t box = column(rows[0], "boxLen2");
  const char* expected[] = {"2", "2.1", "2.2", "2.3"};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(rows[k + 1][box], expected[k]);
  const nlohmann::json j = nlohmann::json::parse(readFile(dir.path / "slb1-sweep.json"));
  EXPECT_EQ(j["rows"][2]["values"]["boxLen2"].get<double>(), 2.2);
  EXPECT_EQ(j["rows"][2]["values"]["boxLen2"].dump(), "2.2");
  // A text field is quoted only where it must be: the status "ok" is bare.
  const std::string text = readFile(dir.path / "slb1-sweep.csv");
  const std::string second = text.substr(text.find('\n') + 1);
  EXPECT_NE(second.find(",ok,"), std::string::npos) << second.substr(0, second.find('\n'));
}

// A grid that crosses into clipping: the short domains give an answer that
// does not hold, and exactly those variants say so, with the codes korva run
// gives for the same deck typed in by hand (status 4 and its JSON verdict).
TEST(Sweep, VariantsWhoseAnswerDoesNotHoldAreMarkedExactlyAsTheirRunsSay) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  const CommandResult r = runCommand(dir.path, "sweep slb1 --vary domainLength=8:25:5");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = csvRows(readFile(dir.path / "slb1-sweep.csv"));
  ASSERT_EQ(rows.size(), 6u);
  const std::vector<std::string>& header = rows[0];
  EXPECT_EQ(header.back(), "reasons");  // no domain columns without --extend-domain
  const nlohmann::json j = nlohmann::json::parse(readFile(dir.path / "slb1-sweep.json"));
  EXPECT_EQ(j["format"], 3);
  EXPECT_FALSE(j.contains("extend_domain"));
  const std::string page = readFile(dir.path / "slb1-sweep.html");
  int held = 0, notHeld = 0;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const std::vector<std::string>& row = rows[k];
    SCOPED_TRACE("domainLength=" + row[column(header, "domainLength")]);
    TempFolder one;
    writeFile(one.path / "slb1.inp",
              handEdited(exampleDeck(), "domainLength",
                         std::strtod(row[column(header, "domainLength")].c_str(), nullptr)));
    const CommandResult run = runCommand(one.path, "run slb1 -q");
    ASSERT_TRUE(run.status == 0 || run.status == 4) << run.err;
    const nlohmann::json result = nlohmann::json::parse(readFile(one.path / "slb1.json"));
    const bool holds = result["verdict"]["holds"].get<bool>();
    EXPECT_EQ(holds, run.status == 0);
    // The reasons of the answer: of the case, or of the selected criterion.
    std::string codes;
    std::vector<std::string> codeList;
    for (const nlohmann::json& why : result["verdict"]["reasons"]) {
      const int criterion = why.value("criterion", 0);
      if (criterion != 0 && criterion != result["selected"]["criterion"].get<int>()) continue;
      const std::string code = why["code"].get<std::string>();
      if (std::find(codeList.begin(), codeList.end(), code) != codeList.end()) continue;
      codes += (codes.empty() ? "" : ";") + code;
      codeList.push_back(code);
    }
    const std::string status = holds ? "ok" : "does not hold";
    EXPECT_EQ(row[column(header, "status")], status);
    EXPECT_EQ(row[column(header, "reasons")], codes);
    EXPECT_EQ(row[column(header, "dnew")].empty(), false);  // the numbers stay
    const nlohmann::json& jr = j["rows"][k - 1];
    EXPECT_EQ(jr["status"], status);
    EXPECT_EQ(jr["reasons"].get<std::vector<std::string>>(), codeList);
    EXPECT_EQ(jr["selected"]["dnew"].get<float>(), result["selected"]["dnew"].get<float>());
    (holds ? held : notHeld) += 1;
  }
  // The grid crosses: some of each.
  EXPECT_GT(held, 0);
  EXPECT_GT(notHeld, 0);
  EXPECT_NE(r.out.find("ran to the end (" + std::to_string(notHeld) + " do not hold)"),
            std::string::npos)
      << r.out;
  // The page: one open marker per such variant on each line chart, and its
  // row in the table with its reasons.
  auto count = [&](const std::string& what, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t at = page.find(what, from); at < to; at = page.find(what, at + 1)) ++n;
    return n;
  };
  std::size_t open = page.find("<g class=\"series dots open\">");
  for (int chart = 0; chart < 2;
       ++chart, open = page.find("<g class=\"series dots open\">", open + 1)) {
    ASSERT_NE(open, std::string::npos);
    EXPECT_EQ(count("<circle", open, page.find("</g>", open)), notHeld);
  }
  EXPECT_EQ(count("<td class=\"name\">does not hold: mixing_past_new_end</td>", 0, page.size()),
            notHeld);

  // The merge of shards keeps the status and the reasons.
  TempFolder parts;
  writeFile(parts.path / "slb1.inp", exampleDeck());
  for (const char* shard : {"1/2", "2/2"}) {
    ASSERT_EQ(runCommand(parts.path,
                         std::string("sweep slb1 --vary domainLength=8:25:5 --shard ") + shard)
                  .status,
              0);
  }
  ASSERT_EQ(runCommand(parts.path, "sweep slb1 --merge").status, 0);
  EXPECT_EQ(readFile(parts.path / "slb1-sweep.csv"), readFile(dir.path / "slb1-sweep.csv"));
  EXPECT_EQ(readFile(parts.path / "slb1-sweep.json"), readFile(dir.path / "slb1-sweep.json"));
}

TEST(Sweep, OneAndEightWorkersWriteTheSameFiles) {
  TempFolder one, eight;
  for (const fs::path& p : {one.path, eight.path}) writeFile(p / "slb1.inp", exampleDeck());
  const std::string args = "sweep slb1 --vary speedScale=0.8:1.2:4 --vary boxLen2=1:30:3";
  ASSERT_EQ(runCommand(one.path, args + " -j 1").status, 0);
  ASSERT_EQ(runCommand(eight.path, args + " -j 8").status, 0);
  EXPECT_EQ(readFile(one.path / "slb1-sweep.csv"), readFile(eight.path / "slb1-sweep.csv"));
  EXPECT_EQ(readFile(one.path / "slb1-sweep.json"), readFile(eight.path / "slb1-sweep.json"));
  EXPECT_EQ(readFile(one.path / "slb1-sweep.html"), readFile(eight.path / "slb1-sweep.html"));
}

TEST(Sweep, ShardsTogetherAreTheWholeSweepAndMergeIntoItsFiles) {
  TempFolder whole, parts;
  for (const fs::path& p : {whole.path, parts.path}) writeFile(p / "slb1.inp", exampleDeck());
  const std::string args = "sweep slb1 --vary openContent=30:60:4 --vary criterionChoice=1:5:5";
  ASSERT_EQ(runCommand(whole.path, args).status, 0);
  for (int k = 1; k <= 3; ++k) {
    const CommandResult r = runCommand(parts.path, args + " --shard " + std::to_string(k) + "/3");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows =
        csvRows(readFile(parts.path / ("slb1-sweep-" + std::to_string(k) + "-of-3.csv")));
    ASSERT_GT(rows.size(), 1u);
    EXPECT_FALSE(fs::exists(parts.path / ("slb1-sweep-" + std::to_string(k) + "-of-3.html")));
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_EQ(std::stoi(rows[i][0]), k + 3 * static_cast<int>(i - 1));
    }
  }
  fs::remove(parts.path / "slb1-sweep-2-of-3.json");
  const CommandResult missing = runCommand(parts.path, "sweep slb1 --merge");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("missing shard file(s) 2"), std::string::npos) << missing.err;

  ASSERT_EQ(runCommand(parts.path, args + " --shard 2/3").status, 1);  // its CSV exists
  ASSERT_EQ(runCommand(parts.path, args + " --shard 2/3 --force").status, 0);
  const CommandResult merged = runCommand(parts.path, "sweep slb1 --merge");
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(readFile(parts.path / "slb1-sweep.csv"), readFile(whole.path / "slb1-sweep.csv"));
  EXPECT_EQ(readFile(parts.path / "slb1-sweep.json"), readFile(whole.path / "slb1-sweep.json"));
  EXPECT_EQ(readFile(parts.path / "slb1-sweep.html"), readFile(whole.path / "slb1-sweep.html"));

  // A stray file with a shard's name is refused, not trusted.
  writeFile(parts.path / "slb1-sweep-99999999999999999999-of-3.json", "{}");
  const CommandResult stray = runCommand(parts.path, "sweep slb1 --merge --force");
  EXPECT_EQ(stray.status, 1);
  EXPECT_NE(stray.err.find("not a shard file name"), std::string::npos) << stray.err;
  fs::remove(parts.path / "slb1-sweep-99999999999999999999-of-3.json");
  // A shard that says it is of another job, or names a path, is refused: the
  // merged files are the command's job's, in its folder.
  const std::string ownJob = "\"job\": \"slb1\"";
  std::vector<std::string> original;
  for (int k = 1; k <= 3; ++k) {
    const fs::path shard = parts.path / ("slb1-sweep-" + std::to_string(k) + "-of-3.json");
    std::string text = readFile(shard);
    original.push_back(text);
    ASSERT_NE(text.find(ownJob), std::string::npos);
    text.replace(text.find(ownJob), ownJob.size(), "\"job\": \"../x\"");
    writeFile(shard, text);
  }
  const CommandResult elsewhere = runCommand(parts.path, "sweep slb1 --merge --force");
  EXPECT_EQ(elsewhere.status, 1);
  EXPECT_NE(elsewhere.err.find("slb1-sweep-1-of-3.json: is a sweep of job '../x', not of slb1"),
            std::string::npos)
      << elsewhere.err;
  EXPECT_FALSE(fs::exists(parts.path.parent_path() / "x-sweep.csv"));
  writeFile(parts.path / "slb1-sweep-1-of-3.json", original[0]);
  writeFile(parts.path / "slb1-sweep-2-of-3.json", original[1]);
  writeFile(parts.path / "slb1-sweep-3-of-3.json", "{\"job\": \"slb1\"}");
  const CommandResult broken = runCommand(parts.path, "sweep slb1 --merge --force");
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("slb1-sweep-3-of-3.json: not a sweep file of korva"), std::string::npos)
      << broken.err;
}

// The example's messages are notes only ("Element 'Cr' in old heat is
// always in spec"): its sweep page lists them in the quiet notes list and
// shows no warnings box; the JSON keeps each message's kind, so a page
// drawn from merged shards keeps them apart too.
TEST(Sweep, NotesOfTheVariantsStandApartFromWarnings) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  ASSERT_EQ(runCommand(dir.path, "sweep slb1 --vary boxLen2=2:3:2").status, 0);
  const std::string page = readFile(dir.path / "slb1-sweep.html");
  EXPECT_EQ(page.find("class=\"warnings\""), std::string::npos) << page;
  EXPECT_NE(page.find("No variant gave a warning."), std::string::npos);
  const std::size_t notes = page.find("<section class=\"notes\" id=\"notes\">");
  ASSERT_NE(notes, std::string::npos);
  const std::string list = page.substr(notes, page.find("</section>", notes) - notes);
  EXPECT_NE(list.find("Notes of the variants"), std::string::npos);
  EXPECT_NE(list.find("in old heat is always in spec\n(2 of 2 variants: 1, 2)"), std::string::npos)
      << list;
  const nlohmann::json j = nlohmann::json::parse(readFile(dir.path / "slb1-sweep.json"));
  for (const nlohmann::json& row : j["rows"]) {
    ASSERT_FALSE(row["warnings"].empty());
    EXPECT_EQ(row["warning_kinds"],
              nlohmann::json(std::vector<std::string>(row["warnings"].size(), "note")));
  }
}

// The merge takes only the shards of one sweep as korva wrote them: a shard
// run from another deck, an edited one, a second file claiming a shard, a
// row moved into another shard's file, a shard whose own count is not its
// name's and stray names of millions of shards are refused with a short
// message, and nothing is written.
TEST(Sweep, TheMergeRefusesShardsThatAreNotOfOneSweep) {
  TempFolder made;
  writeFile(made.path / "slb1.inp", exampleDeck());
  const std::string args = "sweep slb1 --vary rho=7000:7100:6";
  for (const char* k : {"1/3", "2/3", "3/3", "1/2"})
    ASSERT_EQ(runCommand(made.path, args + " --shard " + k).status, 0);
  // Shard 2 once more from a deck whose evaluated length differs.
  {
    TempFolder other;
    std::string deck = exampleDeck();
    const std::string line = " 25.0      evaluated length of cast product (m)\n";
    ASSERT_NE(deck.find(line), std::string::npos);
    deck.replace(deck.find(line), line.size(), " 26.0      evaluated length of cast product (m)\n");
    writeFile(other.path / "slb1.inp", deck);
    ASSERT_EQ(runCommand(other.path, args + " --shard 2/3").status, 0);
    fs::copy_file(other.path / "slb1-sweep-2-of-3.json", made.path / "other-deck.json");
  }
  using Json = nlohmann::ordered_json;
  const auto shardFile = [](const fs::path& dir, int k) {
    return dir / ("slb1-sweep-" + std::to_string(k) + "-of-3.json");
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> edit;
    const char* message;
  };
  const Case cases[] = {
      {"a shard of another deck",
       [&](const fs::path& dir) {
         fs::copy_file(made.path / "other-deck.json", shardFile(dir, 2));
       },
       "slb1-sweep-2-of-3.json and ./slb1-sweep-1-of-3.json were run from different decks"},
      {"an edited shard",
       [&](const fs::path& dir) {
         Json j = Json::parse(readFile(shardFile(made.path, 2)));
         j["rows"][0]["criteria"][0]["tonnes"] = 1.5;
         writeFile(shardFile(dir, 2), j.dump(1) + "\n");
       },
       "slb1-sweep-2-of-3.json: its rows are not those korva wrote"},
      {"two files claiming one shard",
       [&](const fs::path& dir) {
         fs::copy_file(shardFile(made.path, 2), shardFile(dir, 2));
         fs::copy_file(shardFile(made.path, 2), dir / "slb1-sweep-002-of-3.json");
       },
       "./slb1-sweep-002-of-3.json and ./slb1-sweep-2-of-3.json both claim shard 2 of 3"},
      {"a row moved into another shard's file",
       [&](const fs::path& dir) {
         Json one = Json::parse(readFile(shardFile(made.path, 1)));
         Json two = Json::parse(readFile(shardFile(made.path, 2)));
         one["rows"].push_back(two["rows"].back());
         two["rows"].erase(two["rows"].size() - 1);
         writeFile(shardFile(dir, 1), one.dump(1) + "\n");
         writeFile(shardFile(dir, 2), two.dump(1) + "\n");
       },
       "slb1-sweep-1-of-3.json: variant 5 belongs to shard 2, not to shard 1 of 3"},
      {"a shard whose own count disagrees with its name",
       [&](const fs::path& dir) {
         fs::remove(shardFile(dir, 1));
         fs::copy_file(made.path / "slb1-sweep-1-of-2.json", shardFile(dir, 1));
         fs::copy_file(shardFile(made.path, 2), shardFile(dir, 2));
       },
       "slb1-sweep-1-of-3.json: holds shard 1 of 2, not the one its name says"},
      {"a stray name of ten million shards",
       [&](const fs::path& dir) {
         for (int k = 1; k <= 3; ++k) fs::remove(shardFile(dir, k));
         fs::copy_file(shardFile(made.path, 1), dir / "slb1-sweep-1-of-10000000.json");
       },
       "korva sweep: the sweep of slb1 has 10000000 shards; missing shard file(s) 2, 3, 4, 5, 6 "
       "and 9999994 more\n"},
      {"a stray name past any sweep",
       [&](const fs::path& dir) {
         fs::copy_file(shardFile(made.path, 2), shardFile(dir, 2));
         writeFile(dir / "slb1-sweep-1-of-9000000000000000000.json", "{}");
       },
       "slb1-sweep-1-of-9000000000000000000.json: not a shard file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    writeFile(dir.path / "slb1.inp", exampleDeck());
    fs::copy_file(shardFile(made.path, 1), shardFile(dir.path, 1));
    fs::copy_file(shardFile(made.path, 3), shardFile(dir.path, 3));
    c.edit(dir.path);
    const CommandResult r = runCommand(dir.path, "sweep slb1 --merge");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 400u) << r.err;
    EXPECT_FALSE(fs::exists(dir.path / "slb1-sweep.csv"));
  }
  // The shards as they were merge.
  fs::remove(made.path / "slb1-sweep-1-of-2.json");
  fs::remove(made.path / "other-deck.json");
  const CommandResult merged = runCommand(made.path, "sweep slb1 --merge");
  EXPECT_EQ(merged.status, 0) << merged.err;
}

// A shard korva writes over the 16 MiB input bound merges: about 1 KB a
// row, so 34 000 variants in two shards of 17 000 rows.
TEST(Sweep, ShardsOverTheInputBoundMergeIntoTheWholeSweep) {
  if (!kHeavyTests) GTEST_SKIP() << "a heavy case: -DKORVA_HEAVY_TESTS=ON";
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  for (const char* k : {"1/2", "2/2"}) {
    const CommandResult r =
        runCommand(dir.path, std::string("sweep slb1 --vary rho=7000:7100:34000 --shard ") + k);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  ASSERT_GT(fs::file_size(dir.path / "slb1-sweep-1-of-2.json"), kOverTheBound);
  const CommandResult merged = runCommand(dir.path, "sweep slb1 --merge");
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(csvRows(readFile(dir.path / "slb1-sweep.csv")).size(), 34001u);
}

// A shard beyond the last variant holds no row: nothing stopped, status 0.
TEST(Sweep, AnEmptyShardIsNoFailure) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  const CommandResult r = runCommand(dir.path, "sweep slb1 --vary rho=7000:7100:3 --shard 4/5");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0 variant(s)"), std::string::npos) << r.out;
  EXPECT_EQ(csvRows(readFile(dir.path / "slb1-sweep-4-of-5.csv")).size(), 1u);  // the header
}

TEST(Sweep, QuietWritesItsFilesAndNothingOnStandardOutput) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  const CommandResult quiet = runCommand(dir.path, "sweep --quiet slb1 --vary rho=7000:7100:2");
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(fs::exists(dir.path / "slb1-sweep.csv"));
  // A refusal still goes to standard error.
  const CommandResult again = runCommand(dir.path, "sweep -q slb1 --vary rho=7000:7100:2");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_NE(again.err.find("korva sweep: these files exist already"), std::string::npos)
      << again.err;
}

TEST(Sweep, RefusalsAndUsageErrorsNameTheProblemAndWriteNothing) {
  struct Case {
    std::string args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"sweep slb1 --vary initialFillLength=0:1:3", 1, "box start switch is 0"},
      {"sweep slb1 --vary nstrand=1:2:3", 2, "whole values only; the grid gives 1.5\n"},
      {"sweep slb1 --vary nstrand=1:2:11", 2, "whole values only; the grid gives 1.1\n"},
      {"sweep slb1 --vary boxLen2=0x1p0:0x1p2:3", 2,
       "FROM and TO must be numbers; '0x1p0' is not a decimal number (hexadecimal is not read)"},
      {"sweep slb1 --vary boxLen2=1:inf:3", 2, "'inf' is not a finite number"},
      {"sweep slb1 --vary rho=7000:7100:2 -j 0x2", 2, "--jobs: '0x2' is not a whole number"},
      {"sweep slb1 --vary boxLen2=1:2", 2, "expected NAME=FROM:TO:N"},
      {"sweep slb1 --vary speed=1:2:2", 2, "not a quantity that can vary"},
      {"sweep slb1", 2, "at least one --vary"},
      {"sweep slb1 --vary rho=7000:7100:2 --shard 3/2", 2, "1 <= K <= N"},
      {"sweep slb1 --vary rho=7000:7100:2 --shard 1/9223372036854775807", 2,
       "--shard '1/9223372036854775807': N must be at most 10000000"},
      {"sweep slb1 --vary openContent=1e308:1e308:3", 2,
       "--vary 'openContent=1e308:1e308:3': value 2 of the range is not a finite number"},
      {"sweep abcd --vary rho=7000:7100:2", 1,
       "korva sweep: cannot read the deck: abcd.inp: No such file or directory\n"},
      {"sweep slb12 --vary rho=7000:7100:2", 2, "exactly four characters"},
      {"sweep slb1 --merge", 1, "no shard files"},
      {"sweep slb1 --merge --vary rho=7000:7100:2", 2, "it takes no --vary or --shard"},
      {"sweep slb1 --merge --shard 1/2", 2, "it takes no --vary or --shard"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    writeFile(dir.path / "slb1.inp", exampleDeck());
    const CommandResult r = runCommand(dir.path, c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
        << c.args;
  }
}

// korva with `args` as a child with a time limit: a read that hangs fails
// the test instead of holding it.
CommandResult runChild(const fs::path& folder, std::vector<std::string> args) {
  ChildOptions options;
  options.args = std::move(args);
  KorvaChild child(folder, options);
  CommandResult r;
  r.status = child.wait(30);
  r.out = child.console();
  r.err = child.errors();
  return r;
}

TEST(Sweep, ADeckOutsideTheInputBoundsIsRefusedBeforeAnyVariantRuns) {
  TempFolder dir;
  forEachUnreadableInput(dir.path / "slb1.inp", "slb1.inp", [&](const std::string& refusal) {
    const CommandResult r = runChild(dir.path, {"sweep", "slb1", "--vary", "rho=7000:7100:2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "korva sweep: cannot read the deck: " + refusal + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
  });
}

TEST(Sweep, AShardFileOutsideTheInputBoundsIsRefusedByNameAndNothingIsMerged) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  for (const char* shard : {"1/2", "2/2"}) {
    const std::string args = std::string("sweep slb1 --vary rho=7000:7100:4 --shard ") + shard;
    ASSERT_EQ(runCommand(dir.path, args).status, 0);
  }
  const fs::path second = dir.path / "slb1-sweep-2-of-2.json";
  const std::string good = readFile(second);
  forEachUnreadableInput(second, "slb1-sweep-2-of-2.json", [&](const std::string& refusal) {
    const CommandResult r = runChild(dir.path, {"sweep", "slb1", "--merge"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("korva sweep: ", 0), 0u) << r.err;
    // A shard file is read as a stream, of any size: one over 16 MiB is
    // refused for not being a shard korva wrote.
    if (refusal.find("larger than 16 MiB") != std::string::npos) {
      EXPECT_NE(r.err.find("slb1-sweep-2-of-2.json: not a sweep file of korva: "),
                std::string::npos)
          << r.err;
      EXPECT_FALSE(fs::exists(dir.path / "slb1-sweep.csv"));
      return;
    }
    const std::string message = refusal + "\n";
    ASSERT_GE(r.err.size(), message.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message) << r.err;
    EXPECT_FALSE(fs::exists(dir.path / "slb1-sweep.csv"));
  });
  fs::remove_all(second);
  writeFile(second, good);
  EXPECT_EQ(runCommand(dir.path, "sweep slb1 --merge").status, 0);
}

TEST(Sweep, ExistingSweepFilesStayUntouchedWithoutForce) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  writeFile(dir.path / "slb1-sweep.json", "kept");
  const CommandResult r = runCommand(dir.path, "sweep slb1 --vary rho=7000:7100:2");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir.path / "slb1-sweep.json"), "kept");
  EXPECT_FALSE(fs::exists(dir.path / "slb1-sweep.csv"));
}

// An output file that is not a regular file could not be replaced: the
// sweep, and the merge, refuse before they run, with --force too, so that
// no mixed set of files is left.
TEST(Sweep, AnOutputThatIsNotARegularFileIsRefusedBeforeTheSweepRuns) {
  for (const char* ext : {".csv", ".json", ".html"}) {
    for (const char* args :
         {"sweep slb1 --vary rho=7000:7100:2 --force", "sweep slb1 --merge --force"}) {
      SCOPED_TRACE(std::string(ext) + " " + args);
      TempFolder dir;
      writeFile(dir.path / "slb1.inp", exampleDeck());
      if (std::string(args).find("--merge") != std::string::npos) {
        for (const char* shard : {" --shard 1/2", " --shard 2/2"}) {
          const std::string part = std::string("sweep slb1 --vary rho=7000:7100:2") + shard;
          ASSERT_EQ(runCommand(dir.path, part).status, 0);
        }
      }
      const auto before =
          std::distance(fs::directory_iterator(dir.path), fs::directory_iterator());
      const std::string name = std::string("slb1-sweep") + ext;
      fs::create_directory(dir.path / name);
      const CommandResult r = runCommand(dir.path, args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "korva sweep: " + name +
                           " is not a regular file; only a regular file is replaced\n");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()),
                before + 1);
    }
  }
}

std::map<std::string, std::string> sweepSet(const fs::path& dir) {
  std::map<std::string, std::string> set;
  for (const char* ext : {".csv", ".json", ".html"}) {
    const fs::path p = dir / (std::string("slb1-sweep") + ext);
    set[p.filename().string()] = fs::exists(p) ? readFile(p) : "<none>";
  }
  return set;
}

// The set a sweep writes whole (given the time a sanitized sweep takes).
std::map<std::string, std::string> sweepSetOf(const std::vector<std::string>& args) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  ChildOptions options;
  options.args = args;
  EXPECT_EQ(KorvaChild(dir.path, options).wait(600), 0);
  return sweepSet(dir.path);
}

std::size_t hiddenCount(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string()[0] == '.';
  return n;
}

// Two forced sweeps of one job at once (each long enough for the other to
// start meanwhile): the job lock lets one write its set and refuses the
// other at once, so the set is one sweep's, whole.
TEST(Sweep, TwoForcedSweepsAtOnceLeaveOneWholeSet) {
  const std::vector<std::string> a = {"sweep", "slb1", "--vary", "rho=7000:7100:30",
                                      "-j",    "1",    "--force"};
  const std::vector<std::string> b = {"sweep", "slb1", "--vary", "rho=7200:7300:31",
                                      "-j",    "1",    "--force"};
  const auto setA = sweepSetOf(a);
  const auto setB = sweepSetOf(b);
  const int tries = kHeavyTests ? 50 : 3;
  for (int i = 0; i < tries; ++i) {
    SCOPED_TRACE("try " + std::to_string(i));
    TempFolder dir;
    writeFile(dir.path / "slb1.inp", exampleDeck());
    ChildOptions first, second;
    first.args = a;
    second.args = b;
    KorvaChild one(dir.path, first);
    KorvaChild two(dir.path, second);
    const int statusOne = one.wait(600);
    const int statusTwo = two.wait(600);
    // One is refused while the other holds the lock; on a busy machine the
    // first may also end before the second starts, and both succeed in turn.
    EXPECT_TRUE(statusOne == 0 || statusTwo == 0) << one.errors() << two.errors();
    for (const KorvaChild* c : {&one, &two}) {
      const int status = c == &one ? statusOne : statusTwo;
      if (status != 0) {
        EXPECT_EQ(status, 1);
        EXPECT_NE(c->errors().find("korva sweep: slb1.inp is in use"), std::string::npos)
            << c->errors();
      }
    }
    const auto set = sweepSet(dir.path);
    EXPECT_TRUE(set == setA || set == setB);
    EXPECT_EQ(hiddenCount(dir.path), 0u);
  }
}

// The shards of one sweep run at once (a job array on one machine): they
// share the job lock, each writing its own set, and merge into the whole
// sweep's files.
TEST(Sweep, ShardsRunAtOnceAndMerge) {
  const std::vector<std::string> grid = {"sweep", "slb1", "--vary", "rho=7000:7100:24", "-j", "1"};
  const auto whole = sweepSetOf(grid);
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  std::vector<std::unique_ptr<KorvaChild>> shards;
  for (const char* k : {"1/3", "2/3", "3/3"}) {
    ChildOptions options;
    options.args = grid;
    options.args.insert(options.args.end(), {"--shard", k});
    shards.push_back(std::make_unique<KorvaChild>(dir.path, options));
  }
  for (const auto& shard : shards) EXPECT_EQ(shard->wait(600), 0) << shard->errors();
  const CommandResult merged = runChild(dir.path, {"sweep", "slb1", "--merge"});
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(sweepSet(dir.path).at("slb1-sweep.csv"), whole.at("slb1-sweep.csv"));
  EXPECT_EQ(hiddenCount(dir.path), 0u);
}

// A sweep killed between two renames leaves its CSV new, its JSON and page
// as temporaries and its journal; the next command of the job (here a run)
// finishes the set, says so, and leaves no temporary.
TEST(Sweep, AHalfRenamedSetIsFinishedByTheNextCommandOfTheJob) {
  const auto newer = sweepSetOf({"sweep", "slb1", "--vary", "rho=7200:7300:4"});
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  ASSERT_EQ(runChild(dir.path, {"sweep", "slb1", "--vary", "rho=7000:7100:3"}).status, 0);
  const auto entry = [](const fs::path& p) {
    return std::to_string(p.string().size()) + ":" + p.string() + "\n";
  };
  std::string journal = "korva result set\n";
  for (const char* ext : {".csv", ".json", ".html"}) {
    const std::string name = std::string("slb1-sweep") + ext;
    const fs::path temporary = dir.path / ("." + name + ".k3x9qa");
    if (std::string(ext) == ".csv") {
      writeFile(dir.path / name, newer.at(name));
    } else {
      writeFile(temporary, newer.at(name));
    }
    journal += entry(temporary) + entry(dir.path / name);
  }
  writeFile(dir.path / ".slb1-sweep.csv.set", journal);

  const CommandResult next = runChild(dir.path, {"run", "-q", "slb1"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_NE(next.err.find("korva: note: finished putting in place the set of files a stopped "
                          "command had begun to replace: slb1-sweep.json slb1-sweep.html\n"),
            std::string::npos)
      << next.err;
  EXPECT_EQ(sweepSet(dir.path), newer);
  EXPECT_EQ(hiddenCount(dir.path), 0u);
}

// On a terminal a sweep that takes more than a second shows a progress line
// on standard error, and clears it at the end. The terminal is the one the
// `script` program gives; without it the test says so and skips. (250
// variants on one worker take a few seconds, well over the second.)
TEST(Sweep, ProgressLineOnATerminalOnly) {
  if (std::system("command -v script > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no 'script' program to give the sweep a terminal";
  }
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  const std::string sweep =
      "'" + std::string(KORVA_BINARY) + "' sweep slb1 --vary openContent=30:60:250 -j 1 --force";
  // Standard output on the terminal, standard error to a file: no progress.
  const std::string toFile = "cd '" + dir.path.string() + "' && script -qec \"" + sweep +
                             " 2> .progress\" /dev/null > /dev/null";
  ASSERT_EQ(std::system(toFile.c_str()), 0);
  EXPECT_EQ(readFile(dir.path / ".progress"), "");
  const std::string onTerminal =
      "cd '" + dir.path.string() + "' && script -qec \"" + sweep + "\" /dev/null";
  FILE* p = ::popen(onTerminal.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string seen;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) seen.append(buf, n);
  ASSERT_EQ(::pclose(p), 0);
  EXPECT_NE(seen.find(" of 250 variants, "), std::string::npos) << seen;
  EXPECT_NE(seen.find(" elapsed, about "), std::string::npos) << seen;
  EXPECT_NE(seen.find("\r\033[K"), std::string::npos);  // cleared at the end
}

// The same grid with --extend-domain: every clipped variant is run again on a
// longer evaluated length and then holds; an extended row is the run of the
// deck with the variant's value and that domain typed in, and a row that was
// not extended keeps its domain columns empty.
TEST(Sweep, ExtendDomainRunsClippedVariantsAgainUntilTheyHold) {
  TempFolder dir;
  writeFile(dir.path / "slb1.inp", exampleDeck());
  const CommandResult r =
      runCommand(dir.path, "sweep slb1 --vary domainLength=8:25:5 --extend-domain");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = csvRows(readFile(dir.path / "slb1-sweep.csv"));
  ASSERT_EQ(rows.size(), 6u);
  const std::vector<std::string>& header = rows[0];
  ASSERT_GE(header.size(), 2u);
  EXPECT_EQ(header[header.size() - 2], "domain_lead_m");
  EXPECT_EQ(header.back(), "domain_length_m");
  const nlohmann::json j = nlohmann::json::parse(readFile(dir.path / "slb1-sweep.json"));
  EXPECT_EQ(j["extend_domain"], true);
  int extended = 0, kept = 0;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const std::vector<std::string>& row = rows[k];
    SCOPED_TRACE("domainLength=" + row[column(header, "domainLength")]);
    EXPECT_EQ(row[column(header, "status")], "ok");
    EXPECT_EQ(row[column(header, "reasons")], "");
    const std::string& lead = row[column(header, "domain_lead_m")];
    const std::string& length = row[column(header, "domain_length_m")];
    const nlohmann::json& jr = j["rows"][k - 1];
    EXPECT_EQ(jr["status"], "ok");
    if (length.empty()) {
      EXPECT_EQ(lead, "");
      EXPECT_TRUE(jr["domain_length_m"].is_null());
      ++kept;
      continue;
    }
    EXPECT_EQ(jr["domain_length_m"].get<double>(), std::strtod(length.c_str(), nullptr));
    EXPECT_EQ(jr["domain_lead_m"].get<double>(), std::strtod(lead.c_str(), nullptr));
    EXPECT_GT(std::strtod(length.c_str(), nullptr),
              std::strtod(row[column(header, "domainLength")].c_str(), nullptr));
    if (extended++ == 0) {
      const std::string typed = handEdited(
          handEdited(exampleDeck(), "domainLength", std::strtod(length.c_str(), nullptr)),
          "domainLeadLength", std::strtod(lead.c_str(), nullptr));
      expectRowIsTheHandEditedRun(header, row, "domainLength", typed);
    }
  }
  EXPECT_GT(extended, 0);
  EXPECT_GT(kept, 0);

  // Shards merge into the same files, domain columns and keys included.
  TempFolder parts;
  writeFile(parts.path / "slb1.inp", exampleDeck());
  for (const char* shard : {"1/2", "2/2"}) {
    ASSERT_EQ(runCommand(parts.path, std::string("sweep slb1 --vary domainLength=8:25:5 "
                                                 "--extend-domain --shard ") +
                                         shard)
                  .status,
              0);
  }
  ASSERT_EQ(runCommand(parts.path, "sweep slb1 --merge").status, 0);
  EXPECT_EQ(readFile(parts.path / "slb1-sweep.csv"), readFile(dir.path / "slb1-sweep.csv"));
  EXPECT_EQ(readFile(parts.path / "slb1-sweep.json"), readFile(dir.path / "slb1-sweep.json"));
}

}  // namespace
}  // namespace korva::testing
