// Every number korva writes for programs, read back after a real run and held
// to a source that does not share its writer: the .dst report, the console's
// summary, the profile files, the stored .tun history, the deck's own lines
// and values typed by hand, a run of a varied deck typed by hand, a command's
// own report text. JOB.json, the sweep's, the fit's, the calibration's and
// the history's JSON are walked key by key, JOB.csv and JOB-sweep.csv column
// by column; a key or a column that no row of the tables below pins fails the
// test, so a new field arrives with its pin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/korva_process.h"
#include "textio/csv.h"

namespace korva::testing {
namespace {

using Json = nlohmann::json;

// ---- Numbers as a file prints them ----------------------------------------

// A printed number and half a unit of its last digit, the most a value can
// move when it is printed.
struct Printed {
  // The default is NaN because a NaN compares false with everything: a Printed that was not filled
  // in fails the test in samePrinted instead of passing as a zero.
  double value = NAN;
  double halfUnit = 0;
};

// Counts the decimals of the text itself, so the precision travels with the figure. "13.83" has
// two decimals and a half unit of 0.005; "1.5e-3" has one decimal and exponent -3, so 0.5 * 10^(-3
// - 1) = 0.00005; "7000" has none and gives 0.5. std::stod throws on text that does not start with
// a number and ignores what follows one, so a trailing comma or unit has to be cut off before the
// call, or it is counted as a decimal.
Printed printed(const std::string& text) {
  Printed p;
  p.value = std::stod(text);
  const std::size_t e = text.find_first_of("eE");
  // When there is no exponent, e is npos and substr takes the whole text, so plain figures and
  // those with an exponent share the same count of decimals below.
  const std::string mantissa = text.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const int decimals =
      point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  const int exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
  // The exponent shifts the last digit: one more power of ten in the exponent makes the half unit
  // ten times larger, one more decimal makes it ten times smaller.
  p.halfUnit = 0.5 * std::pow(10.0, exponent - decimals);
  return p;
}

// Whether a written value is the printed one to the printed digits (with
// room for the float the printed figure was made from).
::testing::AssertionResult samePrinted(double written, const std::string& text) {
  const Printed p = printed(text);
  // The factor 1.001 admits a value that lies on the rounding edge but is a hair beyond it in
  // binary. The relative 1e-6 is of the order of a float's precision and matters for large figures
  // with many digits. For "13.83" the slack is 0.005005 + 0.0000138, so 13.834 passes and 13.836
  // does not.
  const double slack = p.halfUnit * 1.001 + 1e-6 * std::fabs(p.value);
  if (std::fabs(written - p.value) <= slack) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << written << " is not " << text << " as printed";
}

// Splits at runs of white space, so column widths and indentation do not matter to the parsers
// below. A blank line gives an empty vector; callers that read w[0] of a line that may be blank
// have to test for that first. The words themselves are never empty.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The newline is dropped and a last line without one is still returned; text that ends in a
// newline does not give an extra empty line. Element n - 1 is therefore line n of a file, which
// the checks of line numbers further down rely on.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The rows of numbers of a table file (every line that is not a comment).
std::vector<std::vector<std::string>> numberRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : lines(text)) {
    const std::vector<std::string> w = words(line);
    // The test for an empty row has to come first, since w[0] does not exist for a blank line. A
    // heading has to start with '#' to be skipped; other text would be taken for a row and throw
    // later in std::stod.
    if (w.empty() || w[0][0] == '#') continue;
    rows.push_back(w);
  }
  return rows;
}

// Returns the text of one group of the first place where the pattern fits; group 0 is the whole
// match, which some callers use to cut out a line and search it further. ECMAScript's '.' does not
// cross a newline, so ".*" stays on its line unless the pattern spells out "\n".
std::string match(const std::string& text, const std::string& pattern, int group = 1) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) {
    ADD_FAILURE() << "no /" << pattern << "/ in:\n" << text.substr(0, 2000);
    // The failure is already recorded, so a "0" is returned rather than an empty string: callers
    // hand the result straight to std::stod or std::stoi, which would throw on empty text and hide
    // the message above behind an exception.
    return "0";
  }
  return m[group];
}

// ---- The independent sources of one run -------------------------------------

// One criterion's table of the .dst: every element's row and the summary row.
struct DstRow {
  // The figures stay as text because samePrinted needs their digits to know how far a value may be
  // off; converted to double, "1.50" and "1.5" could not be told apart.
  std::string name, dold, dnew, dist, tag;
};
// Criterion number k is element k - 1 of the vector that dstCriteria returns; the pins index it
// that way, with the number chosen in the deck less one.
struct DstCriterion {
  std::vector<DstRow> elements;
  DstRow summary;  // label, dold, dnew, dist
};

// Finds the tables by their "Criterion " lines and tells the rows apart by their word count: five
// words are an element's row, four are the summary row, which ends the table. Lines of another
// length are passed over. A table that breaks off at a blank line is still returned, with its
// summary fields empty, and a later conversion of those throws.
std::vector<DstCriterion> dstCriteria(const std::string& dst) {
  std::vector<DstCriterion> out;
  const std::vector<std::string> all = lines(dst);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].rfind("Criterion ", 0) != 0) continue;
    DstCriterion c;
    // Reading starts two lines below the "Criterion " line, so that line and the one after it are
    // not counted as rows even if they happen to have four or five words.
    for (std::size_t j = i + 2; j < all.size(); ++j) {
      const std::vector<std::string> w = words(all[j]);
      if (w.size() == 5) c.elements.push_back({w[0], w[1], w[2], w[3], w[4]});
      if (w.size() == 4) {
        c.summary = {w[0], w[1], w[2], w[3], ""};
        // Stopping at the summary keeps later lines of four or five words, outside the table, from
        // being added to this criterion.
        break;
      }
      if (w.empty()) break;
    }
    out.push_back(c);
  }
  return out;
}

// A clock time hhmm (with its fraction of a minute) in seconds of the day.
double clockSeconds(const std::string& hhmm) {
  // The digits are hours times 100 plus minutes, so they cannot be scaled as one number. 1028.5
  // gives floor(10.285) = 10 hours and 28.5 minutes: 36000 + 1710 = 37710 s. The result counts
  // within one day; nothing carries over midnight.
  const double t = std::stod(hhmm);
  const double hours = std::floor(t / 100);
  return hours * 3600 + (t - hours * 100) * 60;
}

// The deck's own marker lines: its elements and its two curves.
struct DeckLines {
  std::vector<std::vector<std::string>> elements;              // name and six values
  std::vector<std::pair<double, std::string>> speed, content;  // s from ladle open, value
};

// Reads the lines that start with '>' or '*' and sorts them by their first character after the
// marker: a letter means an element, anything else a point of a curve. The '*' marks the last row
// of a block, so the first '*' among the number rows switches from the speed curve to the content
// curve. An element's '*' row does not switch, since it goes through the other branch.
DeckLines deckLines(const std::string& deck) {
  DeckLines d;
  // There is room for two curves, speed first and content second, in the order of the deck. After
  // the '*' of the second one the index stands at 2, so a deck given to this function must not
  // have marked number rows after it.
  std::vector<std::vector<std::string>> curves[2];
  int curve = 0;
  for (const std::string& line : lines(deck)) {
    if (line.empty() || (line[0] != '>' && line[0] != '*')) continue;
    std::vector<std::string> w = words(line.substr(1));
    // The cast is needed because std::isalpha is undefined for a negative char. A marker must be
    // followed by at least one word on its line, or w[0] does not exist.
    if (std::isalpha(static_cast<unsigned char>(w[0][0]))) {
      // Cuts the row to the name and six values, so remarks at the end of the line do not get into
      // it. A shorter row is padded with empty strings, and these make std::stof and std::stod
      // throw when a pin reads them.
      w.resize(7);
      d.elements.push_back(w);
    } else {
      curves[curve].push_back(w);
      if (line[0] == '*') ++curve;
    }
  }
  // The clock of both curves starts at the first row of the content curve. A speed point before
  // that gets a negative time: with ladle open at 1028, a speed row at 1020 becomes -480 s. at(0)
  // throws when the deck has no second curve, instead of reading past the end.
  const double ladleOpen = clockSeconds(curves[1].at(0)[0]);
  for (const auto& w : curves[0]) d.speed.emplace_back(clockSeconds(w[0]) - ladleOpen, w[1]);
  for (const auto& w : curves[1]) d.content.emplace_back(clockSeconds(w[0]) - ladleOpen, w[1]);
  return d;
}

// The values of a deck that have no marker, typed by hand from the deck, and
// what its run is known to say.
struct DeckFacts {
  int strands;
  double section[2];
  // Counted from 1, as in the deck and in the "number" key of JOB.json; the pins subtract 1 to
  // index the tables of the .dst.
  int criterion;
  // The pin for a null "tundish_outlet" expects 0 here, together with an empty .tun text.
  int tundishMode;
  double density;
  double heatBoundaryOption;
  std::string noteCodes;  // the codes of the run's messages, in order, joined by ' '
  int status = 0;         // 4 when the answer does not hold
};

struct Case {
  // Names the input and output files and is the base of the test's name. Two cases may share it
  // only when caseName gives them different endings, because googletest refuses two tests of the
  // same name in one suite.
  const char* job;
  const char* deckFile;  // from the source tree
  // Whole labelled lines of the deck replaced before the run.
  std::vector<std::pair<std::string, std::string>> edits;
  // These are written by hand and not read from the deck by code, so they stand as a source of
  // their own next to what korva parsed. Changing a deck file or adding an edit can mean changing
  // them too.
  DeckFacts facts;
  bool extendDomain = false;  // korva run --extend-domain
  int resolution = 1;         // korva run --resolution; 0: converged
};

// Holds the texts of one run together with what was parsed from them. Everything is read in before
// runCase returns, so a pin works from memory and needs no file of the run's folder. The parsed
// members (doc, deckLines, criteria) have to stay in step with the texts they were made from.
struct Written {
  int status = -1;
  std::string job, deck, console, errors, json, csv, dst, tun, cob;
  std::map<std::string, std::string> profiles;  // extension: text
  std::string version;                          // korva --version
  Json doc;
  DeckLines deckLines;
  DeckFacts facts;
  std::vector<DstCriterion> criteria;
  // With --resolution converged: JOB.json of a run at each level the search
  // ran, each in a folder of its own.
  std::vector<Json> levelRuns;
};

// Edits the deck, runs korva on it in a folder of its own, reads back the files and parses them.
// The checks inside are EXPECT and not ASSERT because the function returns a value and a fatal
// assertion needs a void function; after a failed check the run goes on with what there is.
Written runCase(const Case& c) {
  Written r;
  r.job = c.job;
  r.facts = c.facts;
  r.deck = readFile(sourcePath(c.deckFile));
  // The edits are applied one after another to the already changed text, and each replaces the
  // first place where its line is found. An edit whose text is missing is reported and skipped, so
  // the test fails rather than quietly testing the unedited deck. handRun relies on the order: it
  // appends its own edit last.
  for (const auto& [from, to] : c.edits) {
    const std::size_t at = r.deck.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) r.deck.replace(at, from.size(), to);
  }
  TempFolder dir;
  writeFile(dir.path / (r.job + ".inp"), r.deck);
  std::vector<std::string> args = {"run", r.job};
  if (c.extendDomain) args.push_back("--extend-domain");
  // Resolution 1 is passed by leaving the option out, so these cases also cover what korva does by
  // default. 0 stands for the word "converged", other values are passed as numbers.
  if (c.resolution != 1) {
    args.push_back("--resolution");
    args.push_back(c.resolution == 0 ? "converged" : std::to_string(c.resolution));
  }
  const CommandResult run = runKorvaCommand(dir.path, args);
  // The expected status is the case's own: a deck whose answer does not hold ends with 4, and its
  // result files are still read and checked below.
  EXPECT_EQ(run.status, c.facts.status) << run.out << run.err;
  r.status = run.status;
  r.console = run.out;
  r.errors = run.err;
  r.json = readFile(dir.path / (r.job + ".json"));
  r.csv = readFile(dir.path / (r.job + ".csv"));
  r.dst = readFile(dir.path / (r.job + ".dst"));
  r.tun = readFile(dir.path / (r.job + ".tun"));
  r.cob = readFile(dir.path / (r.job + ".cob"));
  for (const char* ext : {"rcb", "av1", "av2", "cct", "csf"}) {
    r.profiles[ext] = readFile(dir.path / (r.job + "." + ext));
  }
  r.version = runKorvaCommand(dir.path, {"--version"}).out;
  // Throws on text that is not JSON, which googletest reports as a failure of the test that called
  // runCase.
  r.doc = Json::parse(r.json);
  r.deckLines = deckLines(r.deck);
  r.criteria = dstCriteria(r.dst);
  // This block appears when the resolution was searched for. The same deck, edits included, is
  // then run once more at each level named in the result, and the results are kept in the order of
  // the levels, so levelPin can compare them index by index.
  if (r.doc.contains("convergence")) {
    for (const Json& level : r.doc["convergence"]["levels"]) {
      TempFolder one;
      writeFile(one.path / (r.job + ".inp"), r.deck);
      const std::string n = std::to_string(level["resolution"].get<int>());
      // The single-level runs have to end with the same status as the search did, so a case is
      // only usable for the search when its verdict is the same at every level the search tries.
      EXPECT_EQ(runKorvaCommand(one.path, {"run", "-q", r.job, "--resolution", n}).status,
                c.facts.status);
      r.levelRuns.push_back(Json::parse(readFile(one.path / (r.job + ".json"))));
    }
  }
  return r;
}

// ---- JOB.json --------------------------------------------------------------

// The path of every leaf of a document: arrays of objects are walked through
// each item ("criteria[].elements[].dold"); an array of numbers, an empty
// array and null are leaves.
void leafPaths(const Json& v, const std::string& path, std::set<std::string>& out) {
  // A path leaves out array indexes, and the set merges equal ones. {"a": {"b": 1}, "c": [{"d":
  // 2}, {"e": 3}], "f": [1, 2]} gives a.b, c[].d, c[].e and f. A key that occurs in a single item
  // of an array is therefore enough to require a pin. An empty object adds no path.
  if (v.is_object()) {
    for (const auto& [key, item] : v.items())
      leafPaths(item, path.empty() ? key : path + "." + key, out);
  } else if (v.is_array() && !v.empty() && v[0].is_structured()) {
    // The first item decides for the whole array. A matrix is an array of arrays: its rows are
    // arrays of numbers and so leaves, which is why its path is "matrix[]" with one pair of
    // brackets.
    for (const Json& item : v) leafPaths(item, path + "[]", out);
  } else {
    // Null and an empty array end here under the key's own name. The same key can thus give
    // different paths in different runs: "warnings" when there are none, "warnings[].kind" and its
    // siblings when there are some. Both need their rows among the pins.
    out.insert(path);
  }
}

using Pin = std::function<void(const Written&)>;

// The deck's line of the number of tundish fraction rows.
constexpr const char* kFractionRowsLine =
    R"(\n\s*(-?[0-9]+)\s+(?:number of volume-fraction rows|vfRowCount))";

// The pins of the model's parameters of a deck as JOB.json's "model" keeps
// them, under `key` ("model" in JOB.json, "model_parameters" in the sweep's,
// the fit's and the calibration's JSON): each against the model section's
// value line, by the deck's label or the quantity's name.
using ModelPin = std::function<void(const Json& model, const std::string& deck)>;
// The pins take the model object and the deck as arguments instead of capturing them, so one set
// serves documents that keep the object under different keys; the key only goes into the paths.
// Callers bind them to their own document, through addModelPins or, for JOB.json, in
// addRepeatedPins.
std::map<std::string, ModelPin> modelPins(const std::string& key) {
  std::map<std::string, ModelPin> pins = {
      {key + ".fractions.rows",
       [](const Json& m, const std::string& deck) {
         // Most of the patterns here accept two spellings of the label, because some decks
         // describe the value in words and others give the quantity's name.
         EXPECT_EQ(m["fractions"]["rows"], std::stoi(match(deck, kFractionRowsLine)));
       }},
      // A deck of no fraction rows has no first row.
      {key + ".fractions.ladle_open",
       [](const Json& m, const std::string&) {
         // The bare key is a leaf only when its value is null, so this pin runs only for decks
         // without fraction rows; otherwise the six paths added below take its place.
         EXPECT_TRUE(m["fractions"]["ladle_open"].is_null());
         EXPECT_EQ(m["fractions"]["rows"], 0);
       }},
      {key + ".box_lengths_m",
       [](const Json& m, const std::string& deck) {
         const Json& boxes = m["box_lengths_m"];
         ASSERT_EQ(boxes.size(), 2u);
         EXPECT_TRUE(
             samePrinted(boxes[0], match(deck, R"(\n\s*(\S+)\s+(?:first box length|boxLen1))")));
         EXPECT_TRUE(
             samePrinted(boxes[1], match(deck, R"(\n\s*(\S+)\s+(?:second box length|boxLen2))")));
       }},
      {key + ".base_dispersion_m2_per_s",
       [](const Json& m, const std::string& deck) {
         EXPECT_TRUE(samePrinted(
             m["base_dispersion_m2_per_s"],
             match(deck, R"(\n\s*(\S+)\s+(?:base dispersion coefficient|baseDispersion))")));
       }},
  };
  // The first row of tundish fractions: the deck's first row of seven numbers
  // after the count of rows, time first, in the heading's order.
  const char* const kFractions[] = {"vf_m1", "vf_m2", "vf_p1", "vf_p2", "vf_d1", "vf_d2"};
  // Six pins that differ in their key and column. Name and index are copied into each one, since
  // the loop variable is gone by the time the pins run.
  for (std::size_t k = 0; k < 6; ++k) {
    pins[key + ".fractions.ladle_open." + kFractions[k]] =
        [name = std::string(kFractions[k]), k](const Json& m, const std::string& deck) {
          std::smatch count;
          // The match is used for its position: the search for the row starts after the count's
          // line, so marker rows or other rows of seven numbers earlier in the deck cannot be
          // mistaken for it.
          ASSERT_TRUE(std::regex_search(deck, count, std::regex(kFractionRowsLine)));
          std::vector<std::string> row;
          for (const std::string& line : lines(count.suffix().str())) {
            row = words(line);
            // Headings and remarks are passed over: the row needs seven words, of which the first
            // starts with a digit because it is the time.
            if (row.size() == 7 && std::isdigit(static_cast<unsigned char>(row[0][0]))) break;
          }
          ASSERT_EQ(row.size(), 7u);
          // Word 0 is the time, so fraction k is word k + 1: vf_m1 is word 1 and vf_d2 is word 6.
          EXPECT_TRUE(samePrinted(m["fractions"]["ladle_open"][name], row[k + 1]));
        };
  }
  return pins;
}

// The same pins bound to `model` and `deck`, for a document's pins, with
// the keys a deck of fraction rows writes and one without does not (the
// first row, or its null) in `optional`.
void addModelPins(std::map<std::string, std::function<void()>>& pins,
                  std::set<std::string>& optional, const std::string& key, const Json& model,
                  const std::string& deck) {
  // The model and the deck are captured by reference, the pin by copy. Both referred objects must
  // therefore live until expectEveryKeyPinned has run the pins; a temporary must not be passed for
  // either.
  for (const auto& [path, pin] : modelPins(key)) {
    pins[path] = [&model, &deck, pin] { pin(model, deck); };
    // The prefix covers the null form as well as the six fractions below it. A document has one
    // form or the other, so both are optional, while the remaining model keys stay required.
    if (path.starts_with(key + ".fractions.ladle_open")) optional.insert(path);
  }
}

// Every element of a JSON array of numbers against a column of printed rows.
void expectColumn(const Json& values, const std::vector<std::vector<std::string>>& rows,
                  std::size_t column, const std::string& what) {
  // The sizes are compared first, so the loop cannot run past the JSON array. ASSERT leaves only
  // this function; the caller goes on with its next column. A row with too few words throws from
  // at().
  ASSERT_EQ(values.size(), rows.size()) << what;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_TRUE(samePrinted(values[i].get<double>(), rows[i].at(column))) << what << " row " << i;
  }
}

// The column of the element file `ext` headed `name` ("#DS (m)  C  Mn ...").
std::size_t elementColumn(const std::string& text, const std::string& name) {
  // The heading starts with "#DS (m)", seven characters that split into two words, so they are cut
  // off before the names are counted. With "C  Mn" after them, C is found at index 0 and gives
  // column 1, because column 0 of the number rows is the position.
  for (const std::string& line : lines(text)) {
    if (line.rfind("#DS (m)", 0) != 0) continue;
    const std::vector<std::string> w = words(line.substr(7));
    for (std::size_t i = 0; i < w.size(); ++i)
      if (w[i] == name) return i + 1;
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

// Links the profile's name in JOB.json and in the CSV's column names with the extension of the
// file that holds its composition, one column for each element. The dimensionless profiles are in
// .rcb instead and have their own column order.
const char* const kProfileFile[][2] = {
    {"avg16", "av1"}, {"avgcs", "av2"}, {"centreline", "cct"}, {"surface", "csf"}};

// Can be negative: the .dst prints the plain difference of the cuts, also when the new cut lies
// before the old one. The pin of selected.total needs the sign to choose what to expect.
double dstBoxTotal(const Written& r) {
  return std::stod(match(r.dst, R"(\| *(-?[0-9.]+) m \(total\))"));
}

// True when the .dst gives distances from the transition point and has a box with the heat
// boundary's offset. False means that distances already count from the meniscus at ladle open, and
// patterns that look for the box would not be found.
bool heatBoundaryBox(const Written& r) {
  return r.dst.find("(meniscus at ladle open)") == std::string::npos;
}

// A selected cut as a counter reading, given only when the deck's line
// gives the counter at ladle open: the .dst's cut from the transition point,
// plus its heat boundary offset (the cut from the meniscus at ladle open),
// plus the deck's counter, within the .dst's printed digits; the summary's
// line on the console prints the same reading.
void counterReadingPinned(const Written& r, const char* key, const std::string& dstCut,
                          const std::string& consoleWords) {
  std::smatch line;
  const bool known = std::regex_search(r.deck, line, std::regex(R"(\ncounterAtOpen\s+(\S+))"));
  // Checks both directions at once: a deck that gives the counter must have the key, and one that
  // does not must leave it out. After this line a missing key simply means there is nothing more
  // to compare.
  ASSERT_EQ(r.doc["selected"].contains(key), known);
  if (!known) return;
  // The offset is 0 when the .dst counts from the meniscus already; reading the box in that case
  // would record a failure, since it is not printed.
  const double heatb =
      heatBoundaryBox(r)
          ? std::stod(match(r.dst, R"(\(above meniscus at ladle open\): *(-?[0-9.]+) m)"))
          : 0.0;
  const double reading = r.doc["selected"][key].get<double>();
  // The reading is a sum of cut, offset and counter: a cut of -5.00 m, an offset of 1.00 m and a
  // counter of 1234.5 m give 1230.50 m. The tolerance 0.0101 has room for two figures that are
  // each off by 0.005 from rounding, and a little for the binary sums.
  EXPECT_NEAR(reading, std::stod(match(r.dst, dstCut)) + heatb + std::stod(line[1]), 0.0101);
  EXPECT_TRUE(
      samePrinted(reading, match(r.console, consoleWords + R"( at counter (-?[0-9.]+) m)")));
}

// The reasons an answer does not hold that the .dst shows: a criterion whose
// cut lies on an end of the simulated length ("from -15.940 m to -3.940 m").
std::set<std::pair<std::string, int>> clippedReasons(const Written& r) {
  // Works out the expected reasons from the printed cuts alone, without looking at the verdict.
  // Returns an empty set when the .dst has no line about the simulated length, so a result that
  // gives reasons without that line fails its pin.
  std::set<std::pair<std::string, int>> out;
  const std::string span = R"(The simulated length is from *(\S+) m to *(\S+) m)";
  if (!std::regex_search(r.dst, std::regex(span))) return out;
  const double from = std::stod(match(r.dst, span, 1)), to = std::stod(match(r.dst, span, 2));
  for (std::size_t k = 0; k < r.criteria.size(); ++k) {
    const int criterion = static_cast<int>(k + 1);
    // Both figures are printed to three decimals, so they may differ by 0.001 from rounding alone
    // and 0.0015 separates equal from unequal: with an end at -15.940, a cut at -15.939 counts as
    // lying on it and one at -15.938 does not. The old cut is held to the start of the length, the
    // new cut below to its end.
    if (std::fabs(std::stod(r.criteria[k].summary.dold) - from) < 0.0015)
      out.insert({"mixing_past_old_end", criterion});
    if (std::fabs(std::stod(r.criteria[k].summary.dnew) - to) < 0.0015)
      out.insert({"mixing_past_new_end", criterion});
  }
  return out;
}

// The outlet history of a run: the stored .tun's rows (time, concentration),
// or for a refined run, which stores none, the .cob's echo of the box
// model's inlet history (row, time, concentration).
std::vector<std::vector<std::string>> outletRows(const Written& r) {
  // Cutting at the heading drops the number rows that stand before it in the .tun, which would
  // otherwise be read as history. substr throws when the heading is missing.
  if (!r.tun.empty()) return numberRows(r.tun.substr(r.tun.find("#  t")));
  // The echo is found by its exact heading line, and the rows after it run up to the first blank
  // line. Its rows start with the row number, so time and concentration sit one column further
  // right than in the .tun.
  const std::string head = "uofil -- tundv(i,1),tundv(i,2)\n";
  const std::string rest = r.cob.substr(r.cob.find(head) + head.size());
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : lines(rest)) {  // up to the empty record after it
    if (words(line).empty()) break;
    rows.push_back(words(line));
  }
  return rows;
}
// The column of the time; the concentration is the next one. It depends on the same test of the
// .tun as outletRows does, and the two must be changed together, or times are compared with row
// numbers.
std::size_t outletColumn(const Written& r) { return r.tun.empty() ? 1 : 0; }

// A value of each level of the search: the same key of the selected
// answer (`from`) of a run at that level.
Pin levelPin(std::string key, std::string from) {
  // Key and section are copied into the pin because the strings passed in are gone when it runs.
  // The values are compared as floats: both texts are parsed as double, and narrowing makes two
  // spellings of the same float equal.
  return [key, from](const Written& r) {
    const Json& levels = r.doc["convergence"]["levels"];
    ASSERT_EQ(levels.size(), r.levelRuns.size());
    for (std::size_t k = 0; k < levels.size(); ++k)
      EXPECT_EQ(levels[k][key].get<float>(), r.levelRuns[k][from][key].get<float>()) << k;
  };
}

// The map is built once and is const; each pin gets its run as an argument and keeps no state
// between tests. The keys are paths as leafPaths writes them, so renaming a field in the result
// means renaming its row here. Rows whose body is empty are there because a path without a row
// fails; another row already checks their values.
const std::map<std::string, Pin>& jsonPins() {
  static const std::map<std::string, Pin> pins = {
      {"format", [](const Written& r) { EXPECT_EQ(r.doc["format"], 2); }},
      {"program.name", [](const Written& r) { EXPECT_EQ(r.doc["program"]["name"], "korva"); }},
      {"program.version",
       [](const Written& r) {
         EXPECT_EQ(r.doc["program"]["version"], match(r.version, R"(^korva (\S+))"));
       }},
      {"program.revision",
       [](const Written& r) {
         // Without a revision the version line must have no parenthesis at all; with one it must
         // contain the revision in parentheses followed by a comma.
         const std::string rev = r.doc["program"]["revision"];
         if (rev.empty())
           EXPECT_EQ(r.version.find('('), std::string::npos) << r.version;
         else
           EXPECT_NE(r.version.find(" (" + rev + "), "), std::string::npos) << r.version;
       }},
      {"program.model_version",
       [](const Written& r) {
         EXPECT_EQ(r.doc["program"]["model_version"], match(r.version, R"(model (\S+))"));
       }},
      {"job", [](const Written& r) { EXPECT_EQ(r.doc["job"], r.job); }},
      // The strand's nodes as the .cob's grid line has them: 499 N + 1.
      {"resolution",
       [](const Written& r) {
         // 500 nodes mean (500 - 1) / 499 = 1, and 999 nodes mean 2. The remainder is checked as
         // well, because the integer division alone would accept a grid that is not a whole
         // multiple.
         const int nodes = std::stoi(match(r.cob, R"(strl,nx,dx,vcmax\s+\S+\s+(\d+))"));
         EXPECT_EQ(r.doc["resolution"], (nodes - 1) / 499);
         EXPECT_EQ((nodes - 1) % 499, 0);
       }},
      {"title",
       [](const Written& r) { EXPECT_EQ(r.doc["title"], r.deck.substr(0, r.deck.find('\n'))); }},
      // The day SOURCE_DATE_EPOCH gives every run of the tests (korva_process.h).
      {"run_date", [](const Written& r) { EXPECT_EQ(r.doc["run_date"], "2026-01-01"); }},
      {"case.elements[].name",
       [](const Written& r) {
         const Json& e = r.doc["case"]["elements"];
         ASSERT_EQ(e.size(), r.deckLines.elements.size());
         for (std::size_t i = 0; i < e.size(); ++i)
           EXPECT_EQ(e[i]["name"], r.deckLines.elements[i][0]);
       }},
      {"case.strands",
       [](const Written& r) { EXPECT_EQ(r.doc["case"]["strands"], r.facts.strands); }},
      {"case.section_m",
       [](const Written& r) {
         // Compared as float, since 0.23 and 1.32 have no exact binary form and a double made from
         // a float's printed digits differs from the double typed in the table.
         EXPECT_EQ(r.doc["case"]["section_m"][0].get<float>(),
                   static_cast<float>(r.facts.section[0]));
         EXPECT_EQ(r.doc["case"]["section_m"][1].get<float>(),
                   static_cast<float>(r.facts.section[1]));
       }},
      {"case.criterion_choice",
       [](const Written& r) { EXPECT_EQ(r.doc["case"]["criterion_choice"], r.facts.criterion); }},
      {"case.tundish_mode",
       [](const Written& r) { EXPECT_EQ(r.doc["case"]["tundish_mode"], r.facts.tundishMode); }},
      {"case.density_kg_per_m3",
       [](const Written& r) {
         EXPECT_EQ(r.doc["case"]["density_kg_per_m3"].get<double>(), r.facts.density);
       }},
      {"case.heat_boundary.option",
       [](const Written& r) {
         EXPECT_EQ(r.doc["case"]["heat_boundary"]["option"].get<double>(),
                   r.facts.heatBoundaryOption);
       }},
      // The .dst's box of the heat boundary, or none when the distances are
      // from the meniscus at ladle open.
      {"case.heat_boundary.offset_m",
       [](const Written& r) {
         EXPECT_TRUE(
             samePrinted(r.doc["case"]["heat_boundary"]["offset_m"],
                         heatBoundaryBox(r)
                             ? match(r.dst, R"(\(above meniscus at ladle open\): *(-?[0-9.]+) m)")
                             : "0"));
       }},
      {"case.heat_boundary.tperm_t_per_m",
       [](const Written& r) {
         EXPECT_TRUE(samePrinted(r.doc["case"]["heat_boundary"]["tperm_t_per_m"],
                                 heatBoundaryBox(r)
                                     ? match(r.dst, R"(unit cast length\): *(-?[0-9.]+) tonnes/m)")
                                     : "0"));
       }},
      {"cut_levels.old",
       [](const Written& r) {
         // The names differ on the two sides: the console calls the old cut's level the lower
         // limit and the new cut's level the upper one, as the scale runs from 0 at the old heat
         // to 1 at the new heat.
         EXPECT_TRUE(samePrinted(
             r.doc["cut_levels"]["old"],
             match(r.console, R"(Lower concentration limit for all elements is: *(\S+))")));
       }},
      {"cut_levels.new",
       [](const Written& r) {
         EXPECT_TRUE(samePrinted(
             r.doc["cut_levels"]["new"],
             match(r.console, R"(Upper concentration limit for all elements is: *(\S+))")));
       }},
      {"cut_levels.old_critical.name",
       [](const Written& r) {
         EXPECT_EQ(r.doc["cut_levels"]["old_critical"]["name"],
                   match(r.dst, R"(\| (\S+) +is critical at old cut)"));
       }},
      {"cut_levels.new_critical.name",
       [](const Written& r) {
         EXPECT_EQ(r.doc["cut_levels"]["new_critical"]["name"],
                   match(r.dst, R"(\| (\S+) +is critical at new cut)"));
       }},
      {"criteria[].number",
       [](const Written& r) {
         // The tables of the .dst stand in the order of the criteria, so the table at index k has
         // number k + 1. The size is asserted first to keep the loop inside the JSON array.
         ASSERT_EQ(r.doc["criteria"].size(), r.criteria.size());
         for (std::size_t k = 0; k < r.criteria.size(); ++k)
           EXPECT_EQ(r.doc["criteria"][k]["number"], k + 1);
       }},
      {"criteria[].label",
       [](const Written& r) {
         for (std::size_t k = 0; k < r.criteria.size(); ++k)
           EXPECT_EQ(r.doc["criteria"][k]["label"], r.criteria[k].summary.name);
       }},
      {"criteria[].profile",
       [](const Written& r) {
         // The list is in the order of the criterion numbers: number 1 uses avg16, number 5
         // centreline. It has five names, so a sixth criterion needs an entry here first.
         const char* const profile[] = {"avg16", "avgcs", "surface_and_centreline", "surface",
                                        "centreline"};
         for (std::size_t k = 0; k < r.criteria.size(); ++k)
           EXPECT_EQ(r.doc["criteria"][k]["profile"], profile[k]);
       }},
      {"criteria[].elements[].name",
       [](const Written& r) {
         for (std::size_t k = 0; k < r.criteria.size(); ++k) {
           const Json& e = r.doc["criteria"][k]["elements"];
           ASSERT_EQ(e.size(), r.criteria[k].elements.size());
           for (std::size_t i = 0; i < e.size(); ++i)
             EXPECT_EQ(e[i]["name"], r.criteria[k].elements[i].name);
         }
       }},
      {"criteria[].elements[].tag",
       [](const Written& r) {
         for (std::size_t k = 0; k < r.criteria.size(); ++k)
           for (std::size_t i = 0; i < r.criteria[k].elements.size(); ++i)
             EXPECT_EQ(r.doc["criteria"][k]["elements"][i]["tag"], r.criteria[k].elements[i].tag);
       }},
      {"selected.criterion",
       [](const Written& r) { EXPECT_EQ(r.doc["selected"]["criterion"], r.facts.criterion); }},
      {"selected.label",
       [](const Written& r) {
         // at() makes a wrong criterion number in the table of cases, or a .dst with too few
         // tables, an exception instead of a read past the end.
         EXPECT_EQ(r.doc["selected"]["label"], r.criteria.at(r.facts.criterion - 1).summary.name);
       }},
      {"selected.dold",
       [](const Written& r) {
         EXPECT_TRUE(samePrinted(r.doc["selected"]["dold"],
                                 match(r.dst, R"(From old cut= *(-?[0-9.]+) m)")));
       }},
      {"selected.dnew",
       [](const Written& r) {
         EXPECT_TRUE(
             samePrinted(r.doc["selected"]["dnew"], match(r.dst, R"(To new cut= *(-?[0-9.]+) m)")));
       }},
      {"selected.dold_counter_m",
       [](const Written& r) {
         counterReadingPinned(r, "dold_counter_m", R"(From old cut= *(-?[0-9.]+) m)", "Old cut");
       }},
      {"selected.dnew_counter_m",
       [](const Written& r) {
         counterReadingPinned(r, "dnew_counter_m", R"(To new cut= *(-?[0-9.]+) m)", "new cut");
       }},
      // The box prints dnew - dold; none of it needs downgrading when the new
      // cut lies before the old one, and the console's box says .000.
      {"selected.total",
       [](const Written& r) {
         // Three figures have to agree: the JSON's, the console's and the .dst's. For overlapping
         // grades the .dst shows a negative difference while the result says zero, so "0.000" is
         // expected in its place.
         EXPECT_TRUE(samePrinted(r.doc["selected"]["total"],
                                 match(r.console, R"(\| *(-?[0-9.]+) m \(total\))")));
         EXPECT_TRUE(samePrinted(
             r.doc["selected"]["total"].get<double>(),
             dstBoxTotal(r) < 0 ? "0.000" : match(r.dst, R"(\| *(-?[0-9.]+) m \(total\))")));
       }},
      {"downgraded.strands",
       [](const Written& r) { EXPECT_EQ(r.doc["downgraded"]["strands"], r.facts.strands); }},
      {"downgraded.strand_weight_t_per_m",
       [](const Written& r) {
         EXPECT_TRUE(samePrinted(r.doc["downgraded"]["strand_weight_t_per_m"],
                                 match(r.console, R"(Downgraded: .* m x (\S+) t/m\))")));
       }},
      {"downgraded.length_m",
       [](const Written& r) {
         EXPECT_TRUE(samePrinted(r.doc["downgraded"]["length_m"],
                                 match(r.console, R"(Downgraded: .* strands? x (\S+) m x)")));
       }},
      // The console's line "Downgraded: 58.8 t (2 strands x 13.83 m x 2.13 t/m)".
      {"downgraded.tonnes",
       [](const Written& r) {
         EXPECT_GE(r.doc["downgraded"]["tonnes"].get<double>(), 0);
         EXPECT_TRUE(samePrinted(r.doc["downgraded"]["tonnes"],
                                 match(r.console, R"(Downgraded: (\S+) t)")));
       }},
      {"downgraded.tonnes_per_strand",
       [](const Written& r) {
         const std::string tonnes = match(r.console, R"(Downgraded: (\S+) t)");
         // The console prints the total only, so the value per strand is multiplied back. "58.8"
         // has a half unit of 0.05: with 2 strands, values from about 29.375 to 29.425 pass.
         EXPECT_NEAR(r.doc["downgraded"]["tonnes_per_strand"].get<double>() * r.facts.strands,
                     std::stod(tonnes), printed(tonnes).halfUnit * 1.001);
       }},
      // Status 4 and the console's lines when the answer does not hold.
      {"verdict.holds",
       [](const Written& r) {
         // The verdict is tied to two outputs at once, the exit status and the words on the
         // console, so the three cannot drift apart without a failure.
         EXPECT_EQ(r.doc["verdict"]["holds"], r.status != 4);
         EXPECT_EQ(r.doc["verdict"]["holds"], r.console.find("does not hold") == std::string::npos);
       }},
      {"verdict.reasons",
       [](const Written& r) {
         // This path exists only when the list is empty, and an empty list of reasons has to go
         // with exit status 0.
         EXPECT_EQ(r.doc["verdict"]["reasons"], Json::array());
         EXPECT_EQ(r.status, 0);
       }},
      {"verdict.reasons[].code",
       [](const Written& r) {
         // Compared as sets of code and criterion, so the order of the reasons does not matter. A
         // reason without a criterion is entered with 0; clippedReasons numbers its criteria from
         // 1, so such a reason cannot match and fails here.
         std::set<std::pair<std::string, int>> written;
         for (const Json& why : r.doc["verdict"]["reasons"])
           written.insert({why["code"], why.value("criterion", 0)});
         EXPECT_EQ(written, clippedReasons(r));
       }},
      {"verdict.reasons[].criterion", [](const Written&) {}},  // with the codes
      // The answer's reasons (its own criterion's and those of no criterion)
      // are the lines "korva: the answer does not hold: text" on standard error.
      {"verdict.reasons[].text",
       [](const Written& r) {
         // Builds the expected lines in the order of the JSON and compares them as one string with
         // the lines found, so order, number and wording have to agree. Reasons of criteria other
         // than the chosen one are left out, since they do not speak about the answer given.
         std::string told;
         for (const Json& why : r.doc["verdict"]["reasons"]) {
           const int criterion = why.value("criterion", 0);
           if (criterion == 0 || criterion == r.facts.criterion)
             told += "korva: the answer does not hold: " + why["text"].get<std::string>() + "\n";
         }
         std::string lines;
         // The function is named with its namespace because the local string of the same name
         // hides it here.
         for (const std::string& line : korva::testing::lines(r.errors))
           if (line.rfind("korva: the answer does not hold: ", 0) == 0) lines += line + "\n";
         EXPECT_EQ(lines, told);
       }},
      // Every message as standard error gives it: "note: slb1.inp line 10: text".
      {"warnings[].kind",
       [](const Written& r) {
         // Each message is searched for after the end of the one before, so the order on standard
         // error must be that of the JSON, and two equal messages need two lines. After the last
         // one no further "note: " or "warning: " may follow.
         std::size_t from = 0;
         for (const Json& w : r.doc["warnings"]) {
           // The place is missing for a message that is not about a line of the deck; the text is
           // then expected without the "place: " part.
           const std::string where = w.value("where", "");
           const std::string told = w["kind"].get<std::string>() + ": " +
                                    (where.empty() ? "" : where + ": ") +
                                    w["text"].get<std::string>() + "\n";
           const std::size_t at = r.errors.find(told, from);
           ASSERT_NE(at, std::string::npos) << told << "\nnot next in:\n" << r.errors;
           from = at + told.size();
         }
         EXPECT_EQ(r.errors.find("note: ", from), std::string::npos) << r.errors;
         EXPECT_EQ(r.errors.find("warning: ", from), std::string::npos) << r.errors;
       }},
      {"warnings[].text", [](const Written&) {}},   // with their kind above
      {"warnings[].where", [](const Written&) {}},  // with their kind above
      {"warnings[].code",
       [](const Written& r) {
         std::string codes;
         for (const Json& w : r.doc["warnings"])
           codes += (codes.empty() ? "" : " ") + w["code"].get<std::string>();
         EXPECT_EQ(codes, r.facts.noteCodes);
       }},
      {"profiles.elements[].name",
       [](const Written& r) {
         const Json& e = r.doc["profiles"]["elements"];
         ASSERT_EQ(e.size(), r.deckLines.elements.size());
         for (std::size_t i = 0; i < e.size(); ++i)
           EXPECT_EQ(e[i]["name"], r.deckLines.elements[i][0]);
       }},
      // The outlet history as the stored .tun has it: time, concentration.
      // The console's line "evaluated length extended to 200.0 m (lead 160.0 m)".
      {"domain.extended",
       [](const Written& r) {
         // The whole "domain" object is written only when the length was extended, so the flag can
         // be nothing but true here.
         EXPECT_EQ(r.doc["domain"]["extended"], true);
         EXPECT_NE(r.console.find("evaluated length extended to"), std::string::npos);
       }},
      {"domain.length_m",
       [](const Written& r) {
         EXPECT_TRUE(samePrinted(r.doc["domain"]["length_m"],
                                 match(r.console, R"(evaluated length extended to (\S+) m)")));
       }},
      {"domain.lead_m",
       [](const Written& r) {
         EXPECT_TRUE(samePrinted(
             r.doc["domain"]["lead_m"],
             match(r.console, R"(evaluated length extended to \S+ m \(lead (\S+) m\))")));
       }},
      {"tundish_outlet",
       [](const Written& r) {
         EXPECT_TRUE(r.doc["tundish_outlet"].is_null());
         EXPECT_EQ(r.facts.tundishMode, 0);
         EXPECT_EQ(r.tun, "");
       }},
      {"warnings",
       [](const Written& r) {
         EXPECT_EQ(r.doc["warnings"], Json::array());
         EXPECT_EQ(r.errors.find("note: "), std::string::npos) << r.errors;
         EXPECT_EQ(r.errors.find("warning: "), std::string::npos) << r.errors;
       }},
      {"tundish_outlet.time_s",
       [](const Written& r) {
         expectColumn(r.doc["tundish_outlet"]["time_s"], outletRows(r), outletColumn(r), "time");
       }},
      {"tundish_outlet.concentration",
       [](const Written& r) {
         expectColumn(r.doc["tundish_outlet"]["concentration"], outletRows(r), outletColumn(r) + 1,
                      "concentration");
       }},
      // The search's levels, each held to a run at that level; whether the
      // last two agreed to what the run tells on standard error.
      {"convergence.converged",
       [](const Written& r) {
         // The number is part of the searched text, so the resolution reported in the JSON is held
         // to standard error too. A search that ended at 4 must have said "resolution 4 converged:
         // the last doubling ..." or the same with "not converged".
         const std::string said =
             r.doc["convergence"]["converged"] ? " converged" : " not converged";
         EXPECT_NE(r.errors.find("resolution " + std::to_string(r.doc["resolution"].get<int>()) +
                                 said + ": the last doubling moved the cuts by "),
                   std::string::npos)
             << r.errors;
       }},
      {"convergence.levels[].resolution",
       [](const Written& r) {
         const Json& levels = r.doc["convergence"]["levels"];
         // The search doubles from level to level: 1 << k gives 1, 2, 4 and so on. The last level
         // tried is the one whose answer the document reports.
         for (std::size_t k = 0; k < levels.size(); ++k) EXPECT_EQ(levels[k]["resolution"], 1 << k);
         EXPECT_EQ(levels.back()["resolution"], r.doc["resolution"]);
       }},
      {"convergence.levels[].dold", levelPin("dold", "selected")},
      {"convergence.levels[].dnew", levelPin("dnew", "selected")},
      {"convergence.levels[].tonnes", levelPin("tonnes", "downgraded")},
  };
  return pins;
}

// Rows that differ only in their key: the element values of the deck, the
// numbers of the .dst criterion tables and the profile files' columns.
void addRepeatedPins(std::map<std::string, Pin>& pins) {
  // The order is that of the deck's columns after the element's name, so value v is word v + 1 of
  // the row: old_heat is word 1 and new_max word 6. The loop below builds one pin from each name.
  const char* const heat[] = {"old_heat", "old_min", "old_max", "new_heat", "new_min", "new_max"};
  for (std::size_t v = 0; v < 6; ++v) {
    pins["case.elements[]." + std::string(heat[v])] = [key = std::string(heat[v]),
                                                       v](const Written& r) {
      const Json& e = r.doc["case"]["elements"];
      for (std::size_t i = 0; i < e.size(); ++i)
        EXPECT_EQ(e[i][key].get<float>(), std::stof(r.deckLines.elements[i][v + 1])) << key;
    };
  }
  // The dimensionless grade limits: where the old grade's limit and the new
  // grade's limit facing the other heat lie between the old heat (0) and the
  // new heat (1); the case's levels are the tightest of them.
  for (const char* side : {"old", "new"}) {
    pins["cut_levels.elements[]." + std::string(side)] = [old = side[0] == 'o'](const Written& r) {
      const Json& e = r.doc["cut_levels"]["elements"];
      ASSERT_EQ(e.size(), r.deckLines.elements.size());
      // Starts beyond any real level, so the first element replaces it. The old side looks for the
      // smallest level and the new side for the largest, since those limits are reached first when
      // coming from their own heat.
      double tightest = old ? 1e30 : -1e30;
      std::string critical;
      for (std::size_t i = 0; i < e.size(); ++i) {
        const auto& d = r.deckLines.elements[i];
        const double cOld = std::stod(d[1]), cNew = std::stod(d[4]);
        const bool rises = cNew > cOld;
        // Picks the limit that faces the other heat. When the content rises from old to new, the
        // old grade is left through its maximum (word 3) and the new one entered through its
        // minimum (word 5); when it falls, through the old minimum (word 2) and the new maximum
        // (word 6).
        const double limit = old ? std::stod(d[rises ? 3 : 2]) : std::stod(d[rises ? 5 : 6]);
        // C with heats 0.180 and 0.060 falls. Its old minimum 0.160 gives (0.160 - 0.180) / (0.060
        // - 0.180) = 0.1667, and its new maximum 0.080 gives 0.8333. The two heats have to differ
        // in every element of the deck, as their difference is the divisor.
        const double level = (limit - cOld) / (cNew - cOld);
        const double written = e[i][old ? "old" : "new"];
        EXPECT_NEAR(written, level, 1e-6) << d[0];
        EXPECT_EQ(e[i]["name"], d[0]);
        // The comparison is strict, so of two elements with the same level the first in the deck
        // stays critical. The comma keeps both assignments under the one condition.
        if (old ? level < tightest : level > tightest) tightest = level, critical = d[0];
      }
      const Json& levels = r.doc["cut_levels"];
      EXPECT_NEAR(levels[old ? "old" : "new"].get<double>(), tightest, 1e-6);
      EXPECT_EQ(levels[old ? "old_critical" : "new_critical"]["name"], critical);
    };
  }
  // The name is compared in the pins of the old and new limits; the empty row is here so that the
  // path counts as pinned.
  pins["cut_levels.elements[].name"] = [](const Written&) {};  // with the limits above
  for (const char* side : {"old_critical", "new_critical"}) {
    pins["cut_levels." + std::string(side) + ".index"] = [key =
                                                              std::string(side)](const Written& r) {
      const Json& levels = r.doc["cut_levels"];
      // The index counts from 1 in the order of the deck. It is checked before 1 is subtracted,
      // since 0 would wrap to a huge unsigned value.
      const int index = levels[key]["index"];
      ASSERT_GE(index, 1);
      EXPECT_EQ(r.deckLines.elements.at(static_cast<std::size_t>(index - 1))[0],
                levels[key]["name"]);
    };
  }
  const char* const cut[] = {"dold", "dnew", "dist"};
  // Builds two pins for each figure, one against the summary rows and one against the rows of the
  // elements. The index v picks the matching member of DstRow, so the names and the choice inside
  // the pins have to keep the same order.
  for (std::size_t v = 0; v < 3; ++v) {
    const std::string key = cut[v];
    pins["criteria[]." + key] = [key, v](const Written& r) {
      for (std::size_t k = 0; k < r.criteria.size(); ++k) {
        const DstRow& s = r.criteria[k].summary;
        EXPECT_TRUE(samePrinted(r.doc["criteria"][k][key], v == 0   ? s.dold
                                                           : v == 1 ? s.dnew
                                                                    : s.dist))
            << s.name << " " << key;
      }
    };
    pins["criteria[].elements[]." + key] = [key, v](const Written& r) {
      for (std::size_t k = 0; k < r.criteria.size(); ++k)
        for (std::size_t i = 0; i < r.criteria[k].elements.size(); ++i) {
          const DstRow& d = r.criteria[k].elements[i];
          EXPECT_TRUE(samePrinted(r.doc["criteria"][k]["elements"][i][key], v == 0   ? d.dold
                                                                            : v == 1 ? d.dnew
                                                                                     : d.dist))
              << r.criteria[k].summary.name << " " << d.name << " " << key;
        }
    };
  }
  // Each criterion's tonnes: its printed dist times the strand weight the
  // console prints, times the strands of the deck; never negative.
  for (const bool perStrand : {true, false}) {
    pins[perStrand ? "criteria[].tonnes_per_strand" : "criteria[].tonnes"] =
        [perStrand](const Written& r) {
          // The product is made from two printed figures, so it carries the rounding of both. The
          // weight is printed once on the console and holds for every criterion.
          const Printed tperm = printed(match(r.console, R"(Downgraded: .* m x (\S+) t/m\))"));
          for (std::size_t k = 0; k < r.criteria.size(); ++k) {
            const Printed dist = printed(r.criteria[k].summary.dist);
            const double strands = perStrand ? 1 : r.facts.strands;
            const double expected = dist.value * tperm.value * strands;
            // The error of a product is each half unit times the other factor, with 1 percent
            // added for the product of the two errors. For 13.83 m, 2.13 t/m and 2 strands, 58.916
            // t is expected within (0.005 * 2.13 + 0.005 * 13.83) * 2 * 1.01 = 0.161 t.
            const double slack =
                (dist.halfUnit * tperm.value + tperm.halfUnit * dist.value) * strands * 1.01;
            const double written = r.doc["criteria"][k][perStrand ? "tonnes_per_strand" : "tonnes"];
            EXPECT_NEAR(written, expected, slack) << r.criteria[k].summary.name;
            EXPECT_GE(written, 0);
          }
        };
  }
  // The curves as the deck's marker lines give them: clock times counted from
  // ladle open, the values as typed.
  using Curve = std::vector<std::pair<double, std::string>> DeckLines::*;
  // The last column is a pointer to a member of DeckLines, so one loop reads the speed or the
  // content curve of whatever run the pin is given. The second column is the JSON's name for the
  // values, which includes their unit.
  const std::tuple<const char*, const char*, Curve> curves[] = {
      {"casting_speed", "speed_m_per_min", &DeckLines::speed},
      {"tundish_content", "content_t", &DeckLines::content}};
  for (const auto& [curve, value, lines] : curves) {
    const std::string path = "curves." + std::string(curve) + ".";
    // The name is copied into a string of the pin's own. Times are compared within a millisecond,
    // since both sides come from clock minutes by subtraction and need not agree to the last bit.
    pins[path + "time_s"] = [curve = std::string(curve), lines](const Written& r) {
      const Json& t = r.doc["curves"][curve]["time_s"];
      ASSERT_EQ(t.size(), (r.deckLines.*lines).size());
      for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(t[i].get<double>(), (r.deckLines.*lines)[i].first, 1e-3);
    };
    pins[path + value] = [curve = std::string(curve), value = std::string(value),
                          lines](const Written& r) {
      const Json& v = r.doc["curves"][curve][value];
      ASSERT_EQ(v.size(), (r.deckLines.*lines).size());
      for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(v[i].get<float>(), std::stof((r.deckLines.*lines)[i].second));
    };
  }
  // The model's pins want an object and a deck; here they are wrapped to take both from the run,
  // so they fit the map of the other pins.
  for (const auto& [path, pin] : modelPins("model"))
    pins[path] = [pin](const Written& r) { pin(r.doc["model"], r.deck); };
  // The profiles: the five dimensionless columns of .rcb, and each element's
  // composition in its file of the profile.
  const char* const rcb[] = {"ds_m", "avg16", "avgcs", "centreline", "surface"};
  // The names stand in the order of the .rcb's columns, and the index is used as the column
  // number. ds_m is the position column that the other profiles belong to.
  for (std::size_t col = 0; col < 5; ++col) {
    pins["profiles." + std::string(rcb[col])] = [key = std::string(rcb[col]),
                                                 col](const Written& r) {
      expectColumn(r.doc["profiles"][key], numberRows(r.profiles.at("rcb")), col, key);
    };
  }
  for (const auto& [profile, ext] : kProfileFile) {
    pins["profiles.elements[]." + std::string(profile)] =
        [key = std::string(profile), ext = std::string(ext)](const Written& r) {
          const std::string& text = r.profiles.at(ext);
          for (const Json& e : r.doc["profiles"]["elements"]) {
            // The column is looked up by the element's name in the file's own heading, so values
            // written under the wrong element fail even when the order in the JSON looks right.
            expectColumn(e[key], numberRows(text), elementColumn(text, e["name"]),
                         e["name"].get<std::string>() + " " + key);
          }
        };
  }
}

// The sweep's cases further down pick entries by index (0, 1, 4, 5 and 6), so a new entry belongs
// at the end, or those indexes have to be moved along. The table must also stay above them in the
// file, because objects of one file are initialised in order and the sweep's table copies from
// this one.
const Case kCases[] = {
    {"slb1", "examples/slb1.inp", {}, {2, {0.23, 1.32}, 3, -1, 7000, -1, "element_always_in_spec"}},
    // Overlapping grades: the new cut lies before the old cut.
    {"ovlp",
     "tests/reference/ovlp/ovlp.inp",
     {},
     {2, {0.23, 1.32}, 1, -1, 7000, -1, "end_time_maybe_short"}},
    // The example with Si's old grade and C's new grade drawn tighter: the old
    // critical element (Si) now comes after the new one (C) in the deck.
    {"crit",
     "examples/slb1.inp",
     {{">  C      0.180  0.160  0.200   0.060  0.040  0.080",
       ">  C      0.180  0.160  0.200   0.060  0.040  0.070"},
      {">  Si     0.250  0.150  0.350   0.020  0.000  0.050",
       ">  Si     0.250  0.230  0.350   0.020  0.000  0.050"}},
     {2, {0.23, 1.32}, 3, -1, 7000, -1, "element_always_in_spec"}},
    // No tundish stage, distances from the meniscus at ladle open.
    {"nt00", "tests/reference/nt00/nt00.inp", {}, {2, {0.23, 1.32}, 5, 0, 7000, 0, ""}},
    // Every criterion's cuts on both ends of the evaluated length: no answer holds.
    {"dwcn",
     "tests/reference/dwcn/dwcn.inp",
     {},
     {2, {0.23, 1.32}, 1, -1, 7000, -1, "end_time_maybe_short mixing_past_domain", 4}},
    // The same, its evaluated length extended to the most it may be.
    {"dwcn",
     "tests/reference/dwcn/dwcn.inp",
     {},
     {2, {0.23, 1.32}, 1, -1, 7000, -1, "end_time_maybe_short mixing_past_domain", 4},
     true},
    // A refined run: its files follow the refined grids.
    {"nt00", "tests/reference/nt00/nt00.inp", {}, {2, {0.23, 1.32}, 5, 0, 7000, 0, ""}, false, 2},
    // The converged resolution: a deck that converges at a low level.
    {"v100",
     "tests/reference/v100/v100.inp",
     {},
     {2, {0.23, 1.32}, 4, -1, 7000, -1, "end_time_maybe_short"},
     false,
     0},
    // The example with the counter at ladle open after its last value.
    {"cnt1",
     "examples/slb1.inp",
     {{" -1        heat boundary option\n",
       " -1        heat boundary option\ncounterAtOpen 1234.5\n"}},
     {2, {0.23, 1.32}, 3, -1, 7000, -1, "element_always_in_spec"}},
};

// Gives the part of the test's name after the slash. The endings keep cases of the same job apart:
// dwcn and dwcnExtended, nt00 and nt00Refined2. The text must consist of letters, digits and
// underscores, as googletest demands of a test name.
std::string caseName(const Case& c) {
  return std::string(c.job) + (c.extendDomain ? "Extended" : "") +
         (c.resolution == 0   ? "Converged"
          : c.resolution != 1 ? "Refined" + std::to_string(c.resolution)
                              : "");
}

class ReadBack : public ::testing::TestWithParam<Case> {};

// Every leaf of `doc` has its row in `pins`, and every row (but the
// `optional` ones) its leaf; each row written is checked.
void expectEveryKeyPinned(const Json& doc, const std::map<std::string, std::function<void()>>& pins,
                          const std::set<std::string>& optional = {}) {
  // Checks both directions. A path in the document without a pin fails, so a new field cannot slip
  // in unchecked; a pin without its path fails too, unless it is optional, so a field cannot
  // vanish unnoticed. The pins run in the alphabetical order of the map and must not depend on one
  // another.
  std::set<std::string> written;
  leafPaths(doc, "", written);
  for (const std::string& path : written) EXPECT_TRUE(pins.contains(path)) << "no pin for " << path;
  for (const auto& [path, pin] : pins) {
    // Puts the path into the message of every failure inside the pin, which is why the pins seldom
    // name their key.
    SCOPED_TRACE(path);
    EXPECT_TRUE(written.contains(path) || optional.contains(path)) << "not written";
    // A pin runs only when its path was found. The pins read the const document with operator[],
    // which nlohmann's library does not allow for a missing key, so this test is what lets them
    // leave out a check of their own.
    if (written.contains(path)) pin();
  }
}

TEST_P(ReadBack, EveryKeyOfTheJsonResultIsPinnedToAnIndependentSource) {
  const Written r = runCase(GetParam());
  // A copy of the shared map, since the generated pins are added to it.
  std::map<std::string, Pin> pins = jsonPins();
  addRepeatedPins(pins);
  std::map<std::string, std::function<void()>> bound;
  // Binds the run by reference and the pin by copy: r has to outlive the call below, while the
  // loop's own variables do not.
  for (const auto& [path, pin] : pins) bound[path] = [&r, pin] { pin(r); };
  // Rows that some decks write and others do not: a message about a line of
  // the deck has its place, an outlet history needs a tundish stage, the
  // evaluated length is written only when --extend-domain lengthened it.
  expectEveryKeyPinned(r.doc, bound,
                       {"selected.dold_counter_m",
                        "selected.dnew_counter_m",
                        "warnings",
                        "warnings[].kind",
                        "warnings[].code",
                        "warnings[].text",
                        "warnings[].where",
                        "verdict.reasons",
                        "verdict.reasons[].code",
                        "verdict.reasons[].criterion",
                        "verdict.reasons[].text",
                        "tundish_outlet",
                        "tundish_outlet.time_s",
                        "model.fractions.ladle_open",
                        "model.fractions.ladle_open.vf_m1",
                        "model.fractions.ladle_open.vf_m2",
                        "model.fractions.ladle_open.vf_p1",
                        "model.fractions.ladle_open.vf_p2",
                        "model.fractions.ladle_open.vf_d1",
                        "model.fractions.ladle_open.vf_d2",
                        "tundish_outlet.concentration",
                        "domain.extended",
                        "domain.lead_m",
                        "domain.length_m",
                        "convergence.converged",
                        "convergence.levels[].resolution",
                        "convergence.levels[].dold",
                        "convergence.levels[].dnew",
                        "convergence.levels[].tonnes"});
}

// JOB.csv: one column per profile of the case and per profile of every
// element, each row the printed row of the profile's file.
TEST_P(ReadBack, EveryColumnOfTheCsvResultIsTheProfileFilesColumn) {
  const Written r = runCase(GetParam());
  const std::vector<std::string> rows = lines(r.csv);
  ASSERT_GT(rows.size(), 1u);
  std::vector<std::vector<std::string>> cells;
  for (const std::string& row : rows) {
    std::vector<std::string> cell;
    std::stringstream in(row);
    // A plain split at commas without any quoting, so it holds for decks whose element names
    // contain neither commas nor quotes.
    for (std::string c; std::getline(in, c, ',');) cell.push_back(c);
    cells.push_back(cell);
  }
  const std::vector<std::string>& header = cells[0];
  const char* const rcb[] = {"ds_m", "avg16", "avgcs", "centreline", "surface"};
  std::size_t pinned = 0;
  for (std::size_t col = 0; col < header.size(); ++col) {
    SCOPED_TRACE(header[col]);
    // Filled when a source for the column is found and left empty otherwise; the assertion after
    // the two loops turns an unknown column into a failure.
    std::string file;
    std::size_t fileColumn = 0;
    for (std::size_t k = 0; k < 5; ++k)
      if (header[col] == rcb[k]) file = "rcb", fileColumn = k;
    for (const auto& [profile, ext] : kProfileFile) {
      // The underscore belongs to the suffix, so the bare column "avg16" of the case is not taken
      // for an element's column. What stands before the suffix is the element's name: "Mn_avg16"
      // gives Mn.
      const std::string suffix = "_" + std::string(profile);
      if (!header[col].ends_with(suffix)) continue;
      const std::string name = header[col].substr(0, header[col].size() - suffix.size());
      file = ext;
      fileColumn = elementColumn(r.profiles.at(ext), name);
      ++pinned;
    }
    ASSERT_FALSE(file.empty()) << "no source for the column";
    const auto source = numberRows(r.profiles.at(file));
    // One row more in the CSV for its header; below, row i of the source is therefore compared
    // with row i + 1 of the cells.
    ASSERT_EQ(source.size() + 1, cells.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
      ASSERT_EQ(cells[i + 1].size(), header.size()) << "row " << i;
      EXPECT_TRUE(samePrinted(std::stod(cells[i + 1][col]), source[i].at(fileColumn)))
          << "row " << i;
    }
  }
  // Four profile files with one column for each element. Without this count a CSV that lost an
  // element's columns would pass, because the loop only looks at columns that are there.
  EXPECT_EQ(pinned, 4 * r.deckLines.elements.size());
}

// Element names that a spreadsheet would take for a formula are written in
// JOB.csv's header after an apostrophe, and in JOB.json as the deck has them.
TEST(ReadBackNames, FormulaLikeElementNamesAreGuardedInTheCsvHeaderOnly) {
  std::string deck = readFile(sourcePath("examples/slb1.inp"));
  // Each replacement has the length of the text it replaces, so the rest of the line stays in its
  // columns. A blank after the name gives way to the added sign.
  const char* const names[][2] = {
      {">  C  ", ">  =C "}, {">  Mn ", ">  +Mn"}, {">  Si ", ">  -Si"}, {"*  Cr ", "*  @Cr"}};
  for (const auto& [from, to] : names) {
    ASSERT_NE(deck.find(from), std::string::npos) << from;
    deck.replace(deck.find(from), std::string(from).size(), to);
  }
  TempFolder dir;
  writeFile(dir.path / "nams.inp", deck);
  const CommandResult run = runKorvaCommand(dir.path, {"run", "nams"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string csv = readFile(dir.path / "nams.csv");
  // The header is typed out in full and compared as a whole, so order and spelling are pinned
  // together with the apostrophe: the columns of =C start with ",'=C_avg16".
  std::string header = "ds_m,avg16,avgcs,centreline,surface";
  for (const char* name : {"=C", "+Mn", "-Si", "@Cr"})
    for (const char* profile : {"avg16", "avgcs", "centreline", "surface"})
      header += std::string(",'") + name + "_" + profile;
  EXPECT_EQ(csv.substr(0, csv.find('\n')), header);
  const Json doc = Json::parse(readFile(dir.path / "nams.json"));
  // The JSON keeps the bare names. Index 0 is C's row and index 3 is Cr's, the first and the last
  // that were renamed.
  EXPECT_EQ(doc["case"]["elements"][0]["name"], "=C");
  EXPECT_EQ(doc["profiles"]["elements"][3]["name"], "@Cr");
}

// ---- The sweep's JSON and CSV ------------------------------------------------

// The run of a variant with its value typed into the deck by hand.
Written handRun(const Case& base, const std::string& boxLine, const std::string& value) {
  Case c = base;
  std::string typed = boxLine;
  // Replaces the three characters "2.0" in the line, so the line has to contain them; replace
  // throws when find returns npos. The values used, "1.5" and "2.5", are as long, which leaves the
  // label in its place.
  typed.replace(typed.find("2.0"), 3, value);
  // Appended after the edits of the base case, so it works on the deck those leave behind.
  c.edits.emplace_back(boxLine, typed);
  return runCase(c);
}

// The evaluated length a run wrote, or null when it was not extended.
Json domainOf(const Written& run, const char* key) {
  // The null stands for a run that was not extended and compares equal to the null a sweep writes
  // in that row.
  return run.doc.contains("domain") ? run.doc["domain"][key] : Json();
}

std::string rowStatus(const Written& run) {
  return run.doc["verdict"]["holds"] ? "ok" : "does not hold";
}

// A run's messages as a sweep row gives them: "slb1.inp line 10: text".
std::vector<std::string> placedMessages(const Written& run) {
  std::vector<std::string> out;
  for (const Json& w : run.doc["warnings"]) {
    const std::string where = w.value("where", "");
    out.push_back((where.empty() ? "" : where + ": ") + w["text"].get<std::string>());
  }
  return out;
}

// The codes of the reasons of a run's answer (its criterion's and those of
// no criterion), each once, as a sweep row gives them.
std::vector<std::string> reasonCodes(const Written& run) {
  // Keeps the order of the first occurrence, which a set would lose; the sweep's list is compared
  // with it item by item and its CSV cell as joined text.
  std::vector<std::string> out;
  for (const Json& why : run.doc["verdict"]["reasons"]) {
    const int criterion = why.value("criterion", 0);
    const std::string code = why["code"];
    if ((criterion == 0 || criterion == run.facts.criterion) &&
        std::find(out.begin(), out.end(), code) == out.end())
      out.push_back(code);
  }
  return out;
}

std::string joinedText(const std::vector<std::string>& texts, const std::string& separator) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : separator) + t;
  // A message can span lines, but a cell of the CSV is expected on one, so each newline counts as
  // a blank. This is done after joining and covers the separator as well.
  for (char& ch : out)
    if (ch == '\n') ch = ' ';
  return out;
}

struct SweepCase {
  Case base;
  // Has to match the deck's line exactly, including the blanks between value and label, since it
  // is searched for as text and not parsed.
  const char* boxLine;  // the deck's line of boxLen2, whose value is 2.0
};

// Each entry refers to its case by position and must carry the label that this case's deck uses:
// the example spells it out in words, the reference decks use the name.
const SweepCase kSweepCases[] = {
    {kCases[0], " 2.0       second box length (m)"},
    {kCases[1], "2.0      boxLen2 (m)"},
    {kCases[4], "2.0      boxLen2 (m)"},  // no answer holds
    {kCases[5], "2.0      boxLen2 (m)"},  // the same, extended
    {kCases[6], "2.0      boxLen2 (m)"},  // every variant at resolution 2
};

class SweepReadBack : public ::testing::TestWithParam<SweepCase> {};

// Each field of JOB-sweep.json and each column of JOB-sweep.csv against the
// command line typed and korva run on the deck with the value typed in.
TEST_P(SweepReadBack, EveryKeyAndColumnIsTheRunOfTheDeckTypedByHand) {
  // Runs the deck once as it is, then the sweep over boxLen2 from 1.5 to 2.5 in 2 steps, then
  // korva run on each of the two values typed into the deck. The first run supplies what all
  // variants share (version, labels, deck); the other two are what the rows are compared with.
  const SweepCase& c = GetParam();
  const std::string job = c.base.job;
  TempFolder dir;
  Written asIs = runCase(c.base);
  writeFile(dir.path / (job + ".inp"), asIs.deck);
  std::vector<std::string> args = {"sweep", job, "--vary", "boxLen2=1.5:2.5:2"};
  if (c.base.extendDomain) args.push_back("--extend-domain");
  if (c.base.resolution != 1) {
    args.push_back("--resolution");
    args.push_back(std::to_string(c.base.resolution));
  }
  const CommandResult sweep = runKorvaCommand(dir.path, args);
  // A sweep ends with 0 even when a variant's answer does not hold, unlike korva run, which ends
  // with 4 for the same deck; the verdict is in the row's status.
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  const Json doc = Json::parse(readFile(dir.path / (job + "-sweep.json")));
  // The key is optional among the pins, so its presence is settled here: written above resolution
  // 1 and left out otherwise.
  EXPECT_EQ(doc.contains("grid_resolution"), c.base.resolution > 1);
  const char* const values[] = {"1.5", "2.5"};
  std::vector<Written> runs;
  for (const char* v : values) runs.push_back(handRun(c.base, c.boxLine, v));
  const Json& rows = doc["rows"];
  ASSERT_EQ(rows.size(), runs.size());

  // Each row's numbers against its run, to the last bit.
  auto eachRow = [&](const std::function<void(const Json&, const Written&)>& pin) {
    // Wraps a check of one row and one run into a pin over all rows. Rows and runs are captured by
    // reference and have to stay alive and unchanged until the pins have run; their sizes were
    // asserted equal above.
    return [&rows, &runs, pin] {
      for (std::size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE("variant " + std::to_string(k + 1));
        pin(rows[k], runs[k]);
      }
    };
  };
  auto sameFloat = [](const Json& a, const Json& b) { EXPECT_EQ(a.get<float>(), b.get<float>()); };
  std::map<std::string, std::function<void()>> pins = {
      {"format", [&] { EXPECT_EQ(doc["format"], 3); }},
      {"job", [&] { EXPECT_EQ(doc["job"], job); }},
      {"korva", [&] { EXPECT_EQ(doc["korva"], match(asIs.version, R"(^korva (\S+))")); }},
      {"model", [&] { EXPECT_EQ(doc["model"], match(asIs.version, R"(model (\S+))")); }},
      {"resolution", [&] { EXPECT_EQ(doc["resolution"], "float32"); }},
      // The fingerprints are checked by the merge; here only their form, and
      // that the deck's is not the rows'.
      {"deck_fingerprint",
       [&] {
         EXPECT_TRUE(std::regex_match(doc["deck_fingerprint"].get<std::string>(),
                                      std::regex("[0-9a-f]{16}")));
         EXPECT_NE(doc["deck_fingerprint"], doc["rows_fingerprint"]);
       }},
      {"rows_fingerprint",
       [&] {
         EXPECT_TRUE(std::regex_match(doc["rows_fingerprint"].get<std::string>(),
                                      std::regex("[0-9a-f]{16}")));
       }},
      {"vary[].name",
       [&] {
         // Compares the whole array with the range typed on the command line, which settles the
         // names and the three numbers in one step; their own rows below are empty for that
         // reason.
         EXPECT_EQ(doc["vary"],
                   Json::parse(R"([{"name": "boxLen2", "from": 1.5, "to": 2.5, "count": 2}])"));
       }},
      {"vary[].from", [] {}},  // with the name
      {"vary[].to", [] {}},
      {"vary[].count", [] {}},
      {"variants", [&] { EXPECT_EQ(doc["variants"], 2); }},
      {"shard.index", [&] { EXPECT_EQ(doc["shard"]["index"], 1); }},
      {"shard.count", [&] { EXPECT_EQ(doc["shard"]["count"], 1); }},
      {"criteria",
       [&] {
         ASSERT_EQ(doc["criteria"].size(), asIs.criteria.size());
         for (std::size_t k = 0; k < asIs.criteria.size(); ++k)
           EXPECT_EQ(doc["criteria"][k], asIs.criteria[k].summary.name);
       }},
      {"rows[].variant",
       [&] {
         for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k]["variant"], k + 1);
       }},
      {"rows[].values.boxLen2",
       [&] {
         for (std::size_t k = 0; k < rows.size(); ++k)
           EXPECT_EQ(rows[k]["values"]["boxLen2"].get<float>(), std::stof(values[k]));
       }},
      {"rows[].status", eachRow([](const Json& row, const Written& run) {
         EXPECT_EQ(row["status"], rowStatus(run));
       })},
      {"extend_domain", [&] { EXPECT_EQ(doc["extend_domain"], c.base.extendDomain); }},
      // The level of the grids, as each run of the deck typed by hand says.
      {"grid_resolution",
       [&] {
         for (const Written& run : runs) EXPECT_EQ(doc["grid_resolution"], run.doc["resolution"]);
       }},
      {"rows[].domain_lead_m", eachRow([](const Json& row, const Written& run) {
         EXPECT_EQ(row["domain_lead_m"], domainOf(run, "lead_m"));
       })},
      {"rows[].domain_length_m", eachRow([](const Json& row, const Written& run) {
         EXPECT_EQ(row["domain_length_m"], domainOf(run, "length_m"));
       })},
      {"rows[].heatb", eachRow([&](const Json& row, const Written& run) {
         sameFloat(row["heatb"], run.doc["case"]["heat_boundary"]["offset_m"]);
       })},
      {"rows[].warnings", eachRow([](const Json& row, const Written& run) {
         EXPECT_EQ(row["warnings"], Json(placedMessages(run)));
       })},
      {"rows[].warning_kinds", eachRow([](const Json& row, const Written& run) {
         // Only the kinds, in the order of the messages, so entry n belongs to message n of
         // "warnings".
         Json kinds = Json::array();
         for (const Json& w : run.doc["warnings"]) kinds.push_back(w["kind"]);
         EXPECT_EQ(row["warning_kinds"], kinds);
       })},
      {"rows[].reasons", eachRow([](const Json& row, const Written& run) {
         EXPECT_EQ(row["reasons"], Json(reasonCodes(run)));
       })},
      {"rows[].criteria[].label", eachRow([](const Json& row, const Written& run) {
         ASSERT_EQ(row["criteria"].size(), run.doc["criteria"].size());
         for (std::size_t k = 0; k < row["criteria"].size(); ++k)
           EXPECT_EQ(row["criteria"][k]["label"], run.doc["criteria"][k]["label"]);
       })},
      {"rows[].selected.criterion", eachRow([](const Json& row, const Written& run) {
         EXPECT_EQ(row["selected"]["criterion"], run.doc["selected"]["criterion"]);
       })},
      {"rows[].selected.dist", eachRow([&](const Json& row, const Written& run) {
         // The sweep calls it "dist", the run's own result "total"; both are the length that is
         // never negative, also when the new cut lies before the old one.
         sameFloat(row["selected"]["dist"], run.doc["selected"]["total"]);
         EXPECT_GE(row["selected"]["dist"].get<double>(), 0);
       })},
      {"rows[].selected.tonnes", eachRow([&](const Json& row, const Written& run) {
         sameFloat(row["selected"]["tonnes"], run.doc["downgraded"]["tonnes"]);
         EXPECT_GE(row["selected"]["tonnes"].get<double>(), 0);
       })},
  };
  for (const char* q : {"dold", "dnew"}) {
    pins["rows[].selected." + std::string(q)] =
        eachRow([&, q = std::string(q)](const Json& row, const Written& run) {
          sameFloat(row["selected"][q], run.doc["selected"][q]);
        });
  }
  for (const char* q : {"dold", "dnew", "dist", "tonnes"}) {
    pins["rows[].criteria[]." + std::string(q)] =
        eachRow([&, q = std::string(q)](const Json& row, const Written& run) {
          for (std::size_t k = 0; k < row["criteria"].size(); ++k)
            sameFloat(row["criteria"][k][q], run.doc["criteria"][k][q]);
        });
  }
  // The day SOURCE_DATE_EPOCH gives every run of the tests (korva_process.h),
  // and the deck's model section as JOB.json has it.
  pins["run_date"] = [&] { EXPECT_EQ(doc["run_date"], "2026-01-01"); };
  // Written only with --extend-domain, and above the base model.
  std::set<std::string> optional = {"extend_domain", "rows[].domain_lead_m",
                                    "rows[].domain_length_m", "grid_resolution"};
  addModelPins(pins, optional, "model_parameters", doc["model_parameters"], asIs.deck);
  expectEveryKeyPinned(doc, pins, optional);

  // The CSV, column by column, against the same runs.
  const Result<CsvTable> table =
      readCsv(readFile(dir.path / (job + "-sweep.csv")), job + "-sweep.csv");
  ASSERT_TRUE(table.ok()) << table.error().text();
  ASSERT_EQ(table->rows.size(), runs.size() + 1);
  const std::vector<std::string>& header = table->rows[0].fields;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    // The reader drops the empty fields at the end of a row.
    std::vector<std::string> row = table->rows[k + 1].fields;
    ASSERT_LE(row.size(), header.size());
    // Pads the row back to the header's width, so that an empty last cell can be compared like any
    // other and indexing by column stays within the row. A row longer than the header was refused
    // just above.
    row.resize(header.size());
    const Json& run = runs[k].doc;
    SCOPED_TRACE("variant " + std::to_string(k + 1));
    // Cells compared as text, character by character. The numbers go into a map of their own,
    // since their spelling may differ while the float is the same.
    std::map<std::string, std::string> expected = {
        {"variant", std::to_string(k + 1)},
        {"boxLen2", values[k]},
        {"status", rowStatus(runs[k])},
        {"warnings", joinedText(placedMessages(runs[k]), " | ")},
        {"reasons", joinedText(reasonCodes(runs[k]), ";")},
        {"selected", std::to_string(run["selected"]["criterion"].get<int>())},
    };
    std::map<std::string, float> numbers = {
        {"dold", run["selected"]["dold"]},
        {"dnew", run["selected"]["dnew"]},
        {"dist", run["selected"]["total"]},
        {"tonnes", run["downgraded"]["tonnes"]},
        {"heatb", run["case"]["heat_boundary"]["offset_m"]},
    };
    // A criterion's columns are its label, an underscore and the quantity, four for each
    // criterion.
    for (const Json& crit : run["criteria"])
      for (const char* q : {"dold", "dnew", "dist", "tonnes"})
        numbers[crit["label"].get<std::string>() + "_" + q] = crit[q].get<float>();
    // The evaluated length of an extended run, empty when it was not extended.
    if (run.contains("domain")) {
      numbers["domain_lead_m"] = run["domain"]["lead_m"];
      numbers["domain_length_m"] = run["domain"]["length_m"];
    } else if (c.base.extendDomain) {
      // With the option given but nothing extended, the two columns are there and empty. Without
      // the option they get no entry at all, so finding them in the header is a failure.
      expected["domain_lead_m"] = expected["domain_length_m"] = "";
    }
    // Goes by the header, so every column of the file needs an entry in one of the two maps; a new
    // column fails until it gets one.
    for (std::size_t col = 0; col < header.size(); ++col) {
      const std::string& cell = row[col];
      if (expected.contains(header[col])) {
        EXPECT_EQ(cell, expected.at(header[col])) << header[col];
      } else if (numbers.contains(header[col])) {
        EXPECT_EQ(std::stof(cell), numbers.at(header[col])) << header[col];
      } else {
        ADD_FAILURE() << "no pin for the column " << header[col];
      }
    }
  }
}

// googletest finds this overload by the argument's type and uses it to show the parameter; a
// struct without one is shown as raw bytes.
void PrintTo(const SweepCase& c, std::ostream* os) { *os << caseName(c.base); }

INSTANTIATE_TEST_SUITE_P(Decks, SweepReadBack, ::testing::ValuesIn(kSweepCases),
                         [](const auto& info) { return caseName(info.param.base); });

// ---- The fit's and the calibration's JSON ----------------------------------

// A pin of a number against group `group` of the pattern in the report text.
std::function<void()> printedPin(const Json& doc, const std::string& pointer,
                                 const std::string& text, const std::string& pattern,
                                 int group = 1) {
  // The document and the report text are captured by reference and must outlive the pin; pointer
  // and pattern are copied. The pointer uses slashes ("/deck/file") where the pin's path uses
  // dots, and at() throws when it leads nowhere.
  return [&doc, pointer, &text, pattern, group] {
    EXPECT_TRUE(
        samePrinted(doc.at(Json::json_pointer(pointer)).get<double>(), match(text, pattern, group)))
        << pointer;
  };
}

std::function<void()> textPin(const Json& doc, const std::string& pointer, const std::string& text,
                              const std::string& pattern, int group = 1) {
  // For text, where the two must be equal; numbers go through printedPin, which allows for the
  // digits the report shows.
  return [&doc, pointer, &text, pattern, group] {
    EXPECT_EQ(doc.at(Json::json_pointer(pointer)), match(text, pattern, group)) << pointer;
  };
}

// A command run twice on copies of the examples `files`: its report text,
// and with --json its JSON.
struct Report {
  std::string text;
  Json doc;
};

// The arguments are taken by value because "--json" is appended for the second call. Both calls
// otherwise have the same arguments and folder, so differences between text and JSON come from the
// writers and not from the input.
Report reportTwice(const std::vector<std::string>& files, std::vector<std::string> args) {
  TempFolder dir;
  for (const std::string& name : files)
    fs::copy_file(sourcePath("examples/" + name), dir.path / name);
  Report report;
  const CommandResult text = runKorvaCommand(dir.path, args);
  EXPECT_EQ(text.status, 0) << text.err;
  report.text = text.out;
  args.push_back("--json");
  const CommandResult json = runKorvaCommand(dir.path, args);
  EXPECT_EQ(json.status, 0) << json.err;
  report.doc = Json::parse(json.out);
  return report;
}

// korva fit's JSON against its own report text of the same fit.
TEST(FitReadBack, EveryKeyIsTheReportTextOfTheSameFit) {
  // The tests of this part compare two outputs of the same command. References to the document and
  // the text are kept by the pins, so the report has to stay in scope to the end of the test.
  const Report report = reportTwice({"slb1.inp", "slb1-tracer.csv"},
                                    {"fit", "slb1-tracer.csv", "--deck", "slb1", "-o", "fitd.inp"});
  const Json& doc = report.doc;
  const std::string& t = report.text;
  const std::string curveLine =
      R"(Tracer curve (\S+): (\S+) test, (\d+) points from \S+ to \S+ s \(theta (\S+)\))";
  const std::string tundishLine =
      R"(Tundish (\S+) m3, flow (\S+) m3/s: nominal residence time (\S+) s \(from (\S+)\))";
  std::map<std::string, std::function<void()>> pins = {
      {"format", [&] { EXPECT_EQ(doc["format"], 2); }},
      {"curve", textPin(doc, "/curve", t, curveLine, 1)},
      {"test", textPin(doc, "/test", t, curveLine, 2)},
      {"points", [&] { EXPECT_EQ(doc["points"], std::stoi(match(t, curveLine, 3))); }},
      {"volume_m3", printedPin(doc, "/volume_m3", t, tundishLine, 1)},
      {"flow_m3_per_s", printedPin(doc, "/flow_m3_per_s", t, tundishLine, 2)},
      {"nominal_residence_time_s", printedPin(doc, "/nominal_residence_time_s", t, tundishLine, 3)},
      {"deck.file", textPin(doc, "/deck/file", t, tundishLine, 4)},
      {"deck.model_section",
       textPin(doc, "/deck/model_section", t, R"(Written: \S+ \(a copy of (\S+) with)")},
      {"deck.written", textPin(doc, "/deck/written", t, R"(Written: (\S+) \(a copy of)")},
      // Not printed unless the curve hardly tells m1 and m2 apart; whatever
      // their covariance, it lies between the difference and the sum of theirs.
      {"standard_errors.m1_plus_m2",
       [&] {
         const double m1 = doc["standard_errors"]["m1"], m2 = doc["standard_errors"]["m2"];
         const double sum = doc["standard_errors"]["m1_plus_m2"];
         // The variance of a sum is a^2 + b^2 + 2c, where c lies between -ab and ab. The error is
         // then at most a + b and at least |a - b|: for errors of 0.03 and 0.04 it lies between
         // 0.01 and 0.07, and is 0.05 without covariance.
         EXPECT_LE(sum, m1 + m2);
         EXPECT_GE(sum, std::fabs(m1 - m2));
       }},
      {"classic.plug", printedPin(doc, "/classic/plug", t, R"(plug +p +\S+ +\+/- \S+ +(\S+))")},
      {"classic.mixed",
       printedPin(doc, "/classic/mixed", t, R"(mixed +m1 +\S+ +\+/- \S+ +(\S+) \(m1 \+ m2\))")},
      {"classic.dead", printedPin(doc, "/classic/dead", t, R"(dead +d +\S+ +\+/- \S+ +(\S+))")},
      {"classic.mean_theta_to_2",
       printedPin(doc, "/classic/mean_theta_to_2", t, R"(up to theta 2: (\S+)\))")},
      {"classic.reaches_theta_2",
       [&] {
         EXPECT_EQ(doc["classic"]["reaches_theta_2"],
                   t.find("The curve ends at theta") == std::string::npos);
       }},
      {"classic.unphysical",
       [&] {
         // The example's curve has no unphysical result, so the list has to be empty and the word
         // absent from the report. Another example file would need a different check here.
         EXPECT_EQ(doc["classic"]["unphysical"], Json::array());
         EXPECT_EQ(t.find("unphysical"), std::string::npos);
       }},
      {"rms_residual", printedPin(doc, "/rms_residual", t, R"(RMS residual of F: (\S+))")},
      {"noise",
       printedPin(doc, "/noise", t, R"(RMS residual of F: \S+ \(the curve's noise (\S+),)")},
      {"runs_test_z", printedPin(doc, "/runs_test_z", t, R"(, runs test z (\S+)\)\n)")},
      {"model_describes_curve",
       [&] {
         EXPECT_EQ(doc["model_describes_curve"],
                   t.find("does not describe this curve well") == std::string::npos);
       }},
      {"standard_errors_from",
       textPin(doc, "/standard_errors_from", t, R"(\nStandard errors (.*)\.\n)")},
      {"baseline.level", printedPin(doc, "/baseline/level", t, R"(\nBaseline (\S+) from the)")},
      {"baseline.points",
       [&] {
         EXPECT_EQ(doc["baseline"]["points"],
                   std::stoi(match(t, R"(\nBaseline \S+ from the (\d+) points? before)")));
       }},
      {"baseline.noise",
       printedPin(doc, "/baseline/noise", t, R"(before the first appearance \(noise (\S+)\)\n)")},
      // The example has no point far outside its neighbours.
      {"flagged",
       [&] {
         EXPECT_EQ(doc["flagged"], Json::array());
         EXPECT_EQ(t.find("Kept out of the fit"), std::string::npos);
       }},
      // At least 0.005, and twice a sub-step of 1/2871 of the simulated theta.
      {"mixed_floor",
       [&] {
         const double theta = std::stod(match(t, curveLine, 4));
         // The 0.005 wins up to a theta of about 7.18, where 2 * theta / 2871 reaches it. Theta is
         // read from the report with its few digits, hence the loose tolerance of 0.001.
         EXPECT_NEAR(doc["mixed_floor"].get<double>(), std::max(0.005, 2 * theta / 2871), 1e-3);
       }},
      {"mixed_at_floor",
       [&] {
         EXPECT_EQ(doc["mixed_at_floor"], t.find("sits at its lower bound") != std::string::npos);
       }},
      {"mean_residence_time_s",
       printedPin(doc, "/mean_residence_time_s", t, R"(Mean residence time (\S+) s)")},
      {"mean_residence_theta",
       printedPin(doc, "/mean_residence_theta", t, R"(Mean residence time \S+ s \(theta (\S+);)")},
      {"first_appearance_s",
       printedPin(doc, "/first_appearance_s", t, R"(First appearance +(\S+) s)")},
      {"first_appearance_theta",
       printedPin(doc, "/first_appearance_theta", t, R"(First appearance +\S+ s \(theta (\S+)\))")},
      {"peak_s", printedPin(doc, "/peak_s", t, R"(Peak +(\S+) s)")},
      {"peak_theta", printedPin(doc, "/peak_theta", t, R"(Peak +\S+ s \(theta (\S+);)")},
      {"fitted_peak_s", printedPin(doc, "/fitted_peak_s", t, R"(of the fitted curve (\S+) s,)")},
      {"fitted_peak_theta",
       printedPin(doc, "/fitted_peak_theta", t, R"(of the fitted curve \S+ s, theta (\S+)\))")},
      {"row_text", textPin(doc, "/row_text", t, R"(vf_d1 vf_d2\):\n (.*)\n)")},
      {"page", textPin(doc, "/page", t, R"(Page: (\S+))")},
      // The fractions in the order of the report's table.
      {"covariance.of",
       [&] {
         Json names = Json::array();
         // One pattern for each line of the table, in its order. The names are taken from the
         // report and not typed, so a changed order in the table without the same change in the
         // matrix fails.
         for (const char* line :
              {R"(plug +(p) )", R"(\n +mixed +(m1) )", R"(\n +(m2) )", R"(\n +dead +(d) )"})
           names.push_back(match(t, line));
         EXPECT_EQ(doc["covariance"]["of"], names);
       }},
      // The standard errors squared on the diagonal; m1 + m2 takes the two
      // variances and twice their covariance.
      {"covariance.matrix[]",
       [&] {
         const Json& c = doc["covariance"]["matrix"];
         const Json& se = doc["standard_errors"];
         ASSERT_EQ(c.size(), 4u);
         const char* const names[] = {"p", "m1", "m2", "d"};
         for (std::size_t i = 0; i < 4; ++i) {
           const double e = se[names[i]];
           // The tolerance is relative, as variances are small numbers and a fixed one could
           // swallow them. The symmetry below is exact, because both entries should come from the
           // same number.
           EXPECT_NEAR(c[i][i].get<double>(), e * e, 1e-9 * e * e) << names[i];
           for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(c[i][k], c[k][i]);
         }
         const double sum = se["m1_plus_m2"];
         EXPECT_NEAR(c[1][1].get<double>() + c[2][2].get<double>() + 2 * c[1][2].get<double>(),
                     sum * sum, 1e-9 * sum * sum);
       }},
      // The fractions in the order of the row's heading in the report.
      {"row_covariance.of",
       [&] {
         Json names = Json::array();
         for (const std::string& w : words(match(t, R"(\(time, (.*)\):\n)"))) names.push_back(w);
         EXPECT_EQ(doc["row_covariance"]["of"], names);
       }},
      // vf_m1 and vf_m2 are m1 and m2; the two plug fractions together are
      // p, the two dead ones d; the row sums to 1, so each row of the matrix
      // sums to 0.
      {"row_covariance.matrix[]",
       [&] {
         const Json& c = doc["row_covariance"]["matrix"];
         const Json& se = doc["standard_errors"];
         ASSERT_EQ(c.size(), 6u);
         // Summing all entries of a square block gives the variance of the sum of its variables:
         // for vf_p1 and vf_p2 the two variances and twice their covariance, which is the variance
         // of p.
         auto block = [&c](std::size_t a, std::size_t b) {
           double v = 0;
           for (std::size_t i = a; i <= b; ++i)
             for (std::size_t k = a; k <= b; ++k) v += c[i][k].get<double>();
           return v;
         };
         const struct {
           std::size_t first, last;
           const char* value;
         } parts[] = {{0, 0, "m1"}, {1, 1, "m2"}, {2, 3, "p"}, {4, 5, "d"}};
         // First and last index of the block in the order vf_m1, vf_m2, vf_p1, vf_p2, vf_d1,
         // vf_d2. A single index stands for a fraction the fit gives directly.
         for (const auto& part : parts) {
           const double e = se[part.value];
           EXPECT_NEAR(block(part.first, part.last), e * e, 1e-9 * e * e) << part.value;
         }
         for (std::size_t i = 0; i < 6; ++i) {
           double sum = 0;
           for (std::size_t k = 0; k < 6; ++k) {
             sum += c[i][k].get<double>();
             EXPECT_EQ(c[i][k], c[k][i]);
           }
           // The expected value is zero, so the tolerance has to be absolute here, unlike the
           // relative ones above.
           EXPECT_NEAR(sum, 0, 1e-12) << "row " << i;
         }
       }},
  };
  // The table of fractions: each one's line, its fitted value and its error.
  // The table gives the pasted row's figures, whose rounding puts the
  // remainder of the six on the largest: within six half units of the
  // fourth decimal of the fitted value.
  const char* const fractionLine[][2] = {
      {"p", "plug +p"}, {"m1", "mixed +m1"}, {"m2", "\n +m2"}, {"d", "dead +d"}};
  for (const auto& [name, line] : fractionLine) {
    // Copies for the pins: the key names the JSON's value, the other string is the start of the
    // pattern for the table's line. The line for m2 begins with a newline, because the table
    // writes "mixed" only before m1.
    const std::string key = name, at = line;
    pins["fitted." + key] = [&doc, &t, key, at] {
      EXPECT_NEAR(doc["fitted"][key].get<double>(), std::stod(match(t, at + R"( +(\S+))")),
                  6 * 0.00005 + 1e-9);
    };
    pins["standard_errors." + key] =
        printedPin(doc, "/standard_errors/" + key, t, at + R"( +\S+ +\+/- (\S+))");
  }
  const char* const row[] = {"time_min", "vf_m1", "vf_m2", "vf_p1", "vf_p2", "vf_d1", "vf_d2"};
  for (std::size_t i = 0; i < 7; ++i) {
    pins["row." + std::string(row[i])] = [&, i, key = std::string(row[i])] {
      const std::vector<std::string> w = words(match(t, R"(vf_d1 vf_d2\):\n (.*)\n)"));
      // The time and six fractions; the names in the array above have to stand in the order of the
      // pasted row, as each is compared with the word at its own index.
      ASSERT_EQ(w.size(), 7u);
      EXPECT_TRUE(samePrinted(doc["row"][key].get<double>(), w[i])) << key;
    };
  }
  // The day SOURCE_DATE_EPOCH gives every run of the tests (korva_process.h),
  // and the model section of the deck the fit was made for.
  pins["run_date"] = [&] { EXPECT_EQ(doc["run_date"], "2026-01-01"); };
  std::set<std::string> optional;
  const std::string deck = readFile(sourcePath("examples/slb1.inp"));
  addModelPins(pins, optional, "model_parameters", doc["model_parameters"], deck);
  expectEveryKeyPinned(doc, pins, optional);
}

// korva calibrate's JSON against its own report text of the same fit, and
// the bounds and start typed on the command line.
// The pins of a calibration report's covariance: its values in the order
// of the parameters, the standard errors squared on the diagonal, a
// correlation within -1 to 1 off it.
std::map<std::string, std::function<void()>> calibrationCovariancePins(const Json& doc) {
  // Refers into the document, as the pins below do, so the document must outlive the returned map.
  const Json& params = doc["parameters"];
  return {
      {"covariance.of",
       [&doc, &params] {
         Json names = Json::array();
         for (const Json& p : params) names.push_back(p["name"]);
         EXPECT_EQ(doc["covariance"]["of"], names);
       }},
      {"covariance.matrix[]",
       [&doc, &params] {
         const Json& c = doc["covariance"]["matrix"];
         ASSERT_EQ(c.size(), params.size());
         for (std::size_t i = 0; i < c.size(); ++i) {
           ASSERT_EQ(c[i].size(), params.size());
           const double e = params[i]["standard_error"];
           // The diagonal holds the variances in the order of the parameters. An order that
           // differs from "parameters" would show here, unless two standard errors are the same.
           EXPECT_NEAR(c[i][i].get<double>(), e * e, 1e-9 * e * e) << i;
           for (std::size_t k = 0; k < c.size(); ++k) {
             EXPECT_EQ(c[i][k], c[k][i]);
             const double ek = params[k]["standard_error"];
             // A covariance cannot exceed the product of the two standard errors, which is the
             // same as a correlation between -1 and 1. The factor leaves room for rounding on the
             // diagonal, where the two are equal.
             EXPECT_LE(std::fabs(c[i][k].get<double>()), e * ek * (1 + 1e-9));
           }
         }
       }},
  };
}

TEST(CalibrateReadBack, EveryKeyIsTheReportTextOfTheSameFit) {
  const Report report = reportTwice({"slb1.inp", "slb1-samples.csv"},
                                    {"calibrate", "slb1", "slb1-samples.csv", "--fit",
                                     "tundishScale=0.6:1.8@0.95,boxLen2", "-o", "cal1.inp"});
  const Json& doc = report.doc;
  const std::string& t = report.text;
  const std::string head =
      R"(Calibration of job '(\S+)' against (\S+) \((\d+) samples, (\d+) runs\))";
  const std::string deck = readFile(sourcePath("examples/slb1.inp"));

  // The rows of the text's tables.
  std::vector<std::vector<std::string>> parameters, elements, changes, residuals;
  const std::vector<std::string> all = lines(t);
  bool inResiduals = false;
  // Sorts the report's lines into tables by their shape, as the tables have no common frame. The
  // tests for the shapes are independent of each other, so a new kind of line in the report that
  // fits one by chance adds a row and shows up as a wrong count.
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::vector<std::string> w = words(all[i]);
    if (all[i].starts_with("Residuals per sample")) {
      inResiduals = true;
      continue;
    }
    if (w.empty()) inResiduals = false;
    // Residual rows have no word that marks them, so they are accepted only between their heading
    // and the next blank line, and the line of column names is left out by its first word.
    if (inResiduals && w.size() == 7 && w[0] != "line") residuals.push_back(w);
    // A parameter's row reads name, deck, fitted, error, low, "to", high, which is where the word
    // numbers in the pins below come from: 4 is the lower bound and 6 the upper one.
    if (w.size() >= 7 && w[5] == "to") parameters.push_back(w);
    if (w.size() >= 5 && w[1] == "before" && w[0].ends_with(":")) elements.push_back(w);
    // A changed line takes three lines of the report: file, number and parameter, then the line
    // before and the line after. The latter two start with a lead of six characters, which is cut
    // off so the rest equals the deck's text, blanks included.
    if (w.size() == 4 && w[1] == "line" && i + 2 < all.size())
      changes.push_back({w[0], w[2], w[3], all[i + 1].substr(6), all[i + 2].substr(6)});
  }
  const Json& params = doc["parameters"];
  const Json& misfit = doc["misfit"]["elements"];
  const Json& lineChanges = doc["deck_lines"];
  const Json& sampleRows = doc["residuals"];
  auto eachOf = [](const Json& items, const std::vector<std::vector<std::string>>& rows,
                   const std::function<void(const Json&, const std::vector<std::string>&)>& pin) {
    // The tables are captured by reference, so they must be complete before the pins run and stay
    // alive until then. Equal sizes are asserted for each pin, as a missing row would otherwise
    // shift the comparison.
    return [&items, &rows, pin] {
      ASSERT_EQ(items.size(), rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) pin(items[i], rows[i]);
    };
  };
  auto numberAt = [](const char* key, std::size_t word) {
    return [key, word](const Json& item, const std::vector<std::string>& row) {
      std::string w = row.at(word);
      // The comma has to go before the digits are counted: "0.012," would count as four decimals
      // instead of three and make the allowed difference ten times too small.
      if (w.ends_with(",")) w.pop_back();
      EXPECT_TRUE(samePrinted(item[key].get<double>(), w)) << key << " of " << row[0];
    };
  };
  auto wordAt = [](const char* key, std::size_t word) {
    return [key, word](const Json& item, const std::vector<std::string>& row) {
      EXPECT_EQ(item[key], row.at(word)) << key << " of " << row[0];
    };
  };
  // Three groups for the old cut, the new cut and the length. The commas of the sentence are
  // outside the groups, so the figures come without them.
  const std::string cuts = R"(old cut +(\S+), new cut +(\S+), intermixed +(\S+))";
  std::map<std::string, std::function<void()>> pins = {
      {"format", [&] { EXPECT_EQ(doc["format"], 2); }},
      {"job", textPin(doc, "/job", t, head, 1)},
      {"samples.file", textPin(doc, "/samples/file", t, head, 2)},
      {"samples.count", [&] { EXPECT_EQ(doc["samples"]["count"], std::stoi(match(t, head, 3))); }},
      {"runs", [&] { EXPECT_EQ(doc["runs"], std::stoi(match(t, head, 4))); }},
      {"settled", [&] { EXPECT_EQ(doc["settled"], t.find("NOT SETTLED") == std::string::npos); }},
      {"parameters[].name", eachOf(params, parameters,
                                   [](const Json& p, const std::vector<std::string>& row) {
                                     EXPECT_EQ(p["name"], row[0]);
                                   })},
      {"parameters[].deck", eachOf(params, parameters, numberAt("deck", 1))},
      {"parameters[].fitted", eachOf(params, parameters, numberAt("fitted", 2))},
      {"parameters[].standard_error", eachOf(params, parameters, numberAt("standard_error", 3))},
      {"parameters[].low", eachOf(params, parameters, numberAt("low", 4))},
      {"parameters[].high", eachOf(params, parameters, numberAt("high", 6))},
      {"parameters[].at_bound",
       eachOf(params, parameters,
              [](const Json& p, const std::vector<std::string>& row) {
                // A row at a bound has the three words "AT A BOUND" after its seven, ten in total;
                // the size is tested first, so the shorter rows are not read past their end.
                EXPECT_EQ(p["at_bound"], row.size() == 10 && row[8] == "A" && row[9] == "BOUND")
                    << row[0];
              })},
      // The start typed after '@', else the deck's value.
      {"parameters[].start",
       [&] {
         ASSERT_EQ(params.size(), 2u);
         // 0.95 is what stands after '@' in the --fit argument above. boxLen2 was given without a
         // start, so its value in the deck, word 1 of its row, is expected.
         EXPECT_EQ(params[0]["start"].get<double>(), 0.95);
         EXPECT_EQ(params[1]["start"].get<double>(), std::stod(parameters.at(1).at(1)));
       }},
      {"misfit.scaled_rms_before",
       printedPin(doc, "/misfit/scaled_rms_before", t, R"(\n  before (\S+), after)")},
      {"misfit.scaled_rms_after",
       printedPin(doc, "/misfit/scaled_rms_after", t, R"(\n  before \S+, after (\S+)\n)")},
      {"misfit.elements[].element", eachOf(misfit, elements,
                                           [](const Json& e, const std::vector<std::string>& row) {
                                             EXPECT_EQ(e["element"].get<std::string>() + ":",
                                                       row[0]);
                                           })},
      {"parameters[].determined",
       eachOf(params, parameters,
              [](const Json& p, const std::vector<std::string>& row) {
                // For an undetermined parameter the error's place in the table holds words that
                // begin with "not" instead of a number.
                EXPECT_EQ(p["determined"], row[3] != "not") << row[0];
              })},
      {"parameters[].not_determined",
       eachOf(params, parameters,
              [&t](const Json& p, const std::vector<std::string>& row) {
                const std::string said = row[0] + " is not determined by these samples (";
                EXPECT_EQ(p["not_determined"].is_null(), t.find(said) == std::string::npos);
              })},
      {"misfit.sample_noise",
       printedPin(doc, "/misfit/sample_noise", t, R"(the samples' own noise (\S+) \(from)")},
      {"misfit.above_noise",
       [&] {
         EXPECT_EQ(doc["misfit"]["above_noise"],
                   t.find("is well above the samples' own noise") != std::string::npos);
       }},
      {"residuals[].line", eachOf(sampleRows, residuals,
                                  [](const Json& r, const std::vector<std::string>& row) {
                                    EXPECT_EQ(r["line"], std::stoi(row[0]));
                                  })},
      {"residuals[].position_m", eachOf(sampleRows, residuals, numberAt("position_m", 1))},
      {"residuals[].element", eachOf(sampleRows, residuals, wordAt("element", 2))},
      {"residuals[].where", eachOf(sampleRows, residuals, wordAt("where", 3))},
      {"residuals[].measured", eachOf(sampleRows, residuals, numberAt("measured", 4))},
      {"residuals[].model_before", eachOf(sampleRows, residuals, numberAt("model_before", 5))},
      {"residuals[].model_after", eachOf(sampleRows, residuals, numberAt("model_after", 6))},
      {"misfit.elements[].rms_before", eachOf(misfit, elements, numberAt("rms_before", 2))},
      {"misfit.elements[].rms_after", eachOf(misfit, elements, numberAt("rms_after", 4))},
      {"deck_lines[].file", eachOf(lineChanges, changes,
                                   [](const Json& c, const std::vector<std::string>& row) {
                                     EXPECT_EQ(c["file"], row[0]);
                                   })},
      {"deck_lines[].line", eachOf(lineChanges, changes,
                                   [](const Json& c, const std::vector<std::string>& row) {
                                     EXPECT_EQ(c["line"], std::stoi(row[1]));
                                   })},
      {"deck_lines[].parameter", eachOf(lineChanges, changes,
                                        [](const Json& c, const std::vector<std::string>& row) {
                                          EXPECT_EQ("(" + c["parameter"].get<std::string>() + "):",
                                                    row[2]);
                                        })},
      // The line before is the deck's own line of that number.
      {"deck_lines[].before",
       eachOf(lineChanges, changes,
              [&deck](const Json& c, const std::vector<std::string>& row) {
                EXPECT_EQ(c["before"], row[3]);
                // Line numbers in the report count from 1. The check ties the reported number to
                // the deck file itself, so the number and the text cannot both be wrong in the
                // same way.
                EXPECT_EQ(lines(deck).at(static_cast<std::size_t>(std::stoi(row[1]) - 1)), row[3]);
              })},
      {"deck_lines[].after", eachOf(lineChanges, changes,
                                    [](const Json& c, const std::vector<std::string>& row) {
                                      EXPECT_EQ(c["after"], row[4]);
                                    })},
  };
  for (const char* when : {"before", "after"}) {
    const std::string at = "\n  " + std::string(when) + ": *" + cuts;
    const std::string key = "selected_criterion." + std::string(when);
    const std::string pointer = "/selected_criterion/" + std::string(when);
    pins[key + ".dold"] = printedPin(doc, pointer + "/dold", t, at, 1);
    pins[key + ".dnew"] = printedPin(doc, pointer + "/dnew", t, at, 2);
    pins[key + ".dist"] = printedPin(doc, pointer + "/dist", t, at, 3);
    // The example's answer holds before and after the fit, so the flag has to be true and the
    // report must not say otherwise anywhere.
    pins[key + ".holds"] = [&doc, &t, pointer] {
      EXPECT_EQ(doc.at(Json::json_pointer(pointer + "/holds")), true);
      EXPECT_EQ(t.find("does not hold"), std::string::npos);
    };
    pins[key + ".reasons"] = [&doc, pointer] {
      EXPECT_EQ(doc.at(Json::json_pointer(pointer + "/reasons")), Json::array());
    };
  }
  // Moves the entries over from the temporary map. An entry whose key exists already would stay
  // behind, so the two sets of paths must not overlap.
  pins.merge(calibrationCovariancePins(doc));
  // The day SOURCE_DATE_EPOCH gives every run of the tests (korva_process.h),
  // and the deck's model section as written.
  pins["run_date"] = [&] { EXPECT_EQ(doc["run_date"], "2026-01-01"); };
  std::set<std::string> optional;
  addModelPins(pins, optional, "model_parameters", doc["model_parameters"], deck);
  expectEveryKeyPinned(doc, pins, optional);
  // The pins only compare the tables with the JSON's arrays, and two empty ones would agree. The
  // fixed counts make sure that the rows were found; they belong to the example's files and change
  // with them.
  EXPECT_EQ(parameters.size(), 2u);
  EXPECT_EQ(elements.size(), 2u);
  EXPECT_EQ(changes.size(), 7u);
  EXPECT_EQ(residuals.size(), 36u);
  // Each measured value is the samples file's own, on its line.
  const std::vector<std::string> file = lines(readFile(sourcePath("examples/slb1-samples.csv")));
  for (const std::vector<std::string>& row : residuals) {
    const std::string& in = file.at(static_cast<std::size_t>(std::stoi(row[0]) - 1));
    // The measured value is the last field of the samples file's line. This ties the residuals to
    // the input itself, where the pins above tie the JSON to the report.
    EXPECT_TRUE(samePrinted(std::stod(in.substr(in.rfind(',') + 1)), row[4])) << in;
  }
}

// korva calibrate --history's JSON against its own report text of the same
// fit, on a history of two transitions of the example recorded through the
// binary (a low --max-runs: the fit does not settle, which the report and
// the JSON both say).
TEST(CalibrateReadBack, HistoryKeysAreTheReportTextOfTheSameFit) {
  TempFolder dir;
  for (const char* name : {"slb1.inp", "slb1-samples.csv"})
    fs::copy_file(sourcePath(std::string("examples/") + name), dir.path / name);
  std::string slower = readFile(dir.path / "slb1.inp");
  // The first 12 characters of each line are the marker, the time and the blanks; the four that
  // follow are the speed. The second deck thus casts at 0.95 instead of 1.00 at these two points
  // and is otherwise the same, including its model section.
  for (const std::string line : {">  1028.0   1.00", ">  1040.0   1.00"})
    slower.replace(slower.find(line), line.size(), line.substr(0, 12) + "0.95");
  writeFile(dir.path / "slb3.inp", slower);
  // Each deck is run, then recorded, then given its samples, in that order. The digit at the end
  // of the job's name completes the time given to --at, which puts slb1 before slb3.
  for (const std::string job : {"slb1", "slb3"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"run", job},
          {"history", "h.db", "add", job, "--caster", "CC1", "--at", "2026-11-0" + job.substr(3)},
          {"history", "h.db", "samples", job, "slb1-samples.csv"}}) {
      const CommandResult r = runKorvaCommand(dir.path, args);
      ASSERT_EQ(r.status, 0) << r.err;
    }
  }
  std::vector<std::string> args{"calibrate", "--history",  "h.db", "--fit",
                                "boxLen2",   "--max-runs", "12"};
  const CommandResult text = runKorvaCommand(dir.path, args);
  args.push_back("--json");
  const CommandResult json = runKorvaCommand(dir.path, args);
  // The budget of 12 runs ends the fit early, which korva reports with exit status 1. Both calls
  // must stop at the same point, or their figures would differ.
  EXPECT_EQ(text.status, 1) << text.err;  // not settled
  EXPECT_EQ(json.status, 1) << json.err;
  const Json doc = Json::parse(json.out);
  const std::string& t = text.out;
  const std::string head =
      R"(Calibration of caster '(\S+)' on (\d+) transitions of (\S+) \((\d+) samples, (\d+) runs\))";
  std::vector<std::vector<std::string>> parameters, elements, changes;
  const std::vector<std::string> all = lines(t);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::vector<std::string> w = words(all[i]);
    if (w.size() >= 7 && w[5] == "to") parameters.push_back(w);
    if (w.size() >= 5 && w[1] == "before" && w[0].ends_with(":")) elements.push_back(w);
    if (w.size() == 4 && w[1] == "line" && i + 2 < all.size())
      changes.push_back({w[0], w[2], w[3], all[i + 1].substr(6), all[i + 2].substr(6)});
  }
  // One leave-one-out entry: its line and the line of its fitted values.
  const std::regex left(
      R"(  (\S+) \((\d+) samples\): misfit deck (\S+), joint (\S+), left out (\S+); old cut (\S+) / (\S+) / (\S+), new cut (\S+) / (\S+) / (\S+) \(deck / joint / left out\)\n    fitted without it: boxLen2 (\S+)( \(NOT SETTLED\))?\n)");
  std::vector<std::smatch> loo;
  // The matches hold positions in the report text, not copies, so the text has to stay unchanged
  // for as long as they are used. Groups 1 to 5 are job, sample count and three misfits, 6 to 11
  // the cuts, 12 the fitted value and 13 the optional remark.
  for (std::sregex_iterator i(t.begin(), t.end(), left), end; i != end; ++i) loo.push_back(*i);
  const Json& entries = doc["leave_one_out"];
  auto eachEntry = [&](const std::function<void(const Json&, const std::smatch&)>& pin) {
    return [&, pin] {
      ASSERT_EQ(entries.size(), loo.size());
      for (std::size_t i = 0; i < loo.size(); ++i) pin(entries[i], loo[i]);
    };
  };
  auto printedAt = [](const char* pointer, int group) {
    return [pointer, group](const Json& e, const std::smatch& m) {
      EXPECT_TRUE(samePrinted(e.at(Json::json_pointer(pointer)).get<double>(), m[group].str()))
          << pointer << " of " << m[1];
    };
  };
  auto row = [](const std::vector<std::vector<std::string>>& rows, std::size_t i) {
    return rows.at(i);
  };
  // One parameter is fitted, so the first entry is the only one; the count of rows at the end of
  // the test confirms it.
  const Json& p = doc["parameters"][0];
  // The one parameter's value `key` against its word `word` of the table.
  auto parameterAt = [&](const char* key, std::size_t word) {
    // The key and the word number are copied because they are arguments of the outer lambda and
    // gone when the pin runs. The tables and the document belong to the test and are used by
    // reference.
    return [&, key, word] {
      EXPECT_TRUE(samePrinted(p[key].get<double>(), row(parameters, 0).at(word))) << key;
    };
  };
  std::map<std::string, std::function<void()>> pins = {
      {"format", [&] { EXPECT_EQ(doc["format"], 2); }},
      {"job", [&] { EXPECT_TRUE(doc["job"].is_null()); }},
      {"samples.file", textPin(doc, "/samples/file", t, head, 3)},
      {"samples.count", [&] { EXPECT_EQ(doc["samples"]["count"], std::stoi(match(t, head, 4))); }},
      {"runs", [&] { EXPECT_EQ(doc["runs"], std::stoi(match(t, head, 5))); }},
      {"settled", [&] { EXPECT_EQ(doc["settled"], t.find("\nNOT SETTLED") == std::string::npos); }},
      {"history.caster", textPin(doc, "/history/caster", t, head, 1)},
      {"history.since", [&] { EXPECT_TRUE(doc["history"]["since"].is_null()); }},
      {"history.skipped",
       [&] {
         EXPECT_EQ(doc["history"]["skipped"], 0);
         EXPECT_EQ(t.find("without samples skipped"), std::string::npos);
       }},
      {"history.transitions",
       [&] {
         ASSERT_EQ(doc["history"]["transitions"].size(), std::stoul(match(t, head, 2)));
         // The report lists the transitions one by one in the part about leaving them out, and the
         // order there has to be that of the history's list.
         for (std::size_t i = 0; i < loo.size(); ++i)
           EXPECT_EQ(doc["history"]["transitions"][i], loo[i][1].str());
       }},
      {"history.levels[].resolution",
       [&] {
         const std::string at =
             R"(\nGrid levels: (\d+) \((\d+) transitions\); each transition runs )"
             R"(at the resolution it was recorded at\.\n)";
         // Both transitions were recorded at the same resolution, so there is one level, and the
         // count in its line is the number of transitions.
         ASSERT_EQ(doc["history"]["levels"].size(), 1u);
         EXPECT_EQ(doc["history"]["levels"][0]["resolution"], std::stoi(match(t, at, 1)));
         EXPECT_EQ(doc["history"]["levels"][0]["transitions"], std::stoi(match(t, at, 2)));
       }},
      {"history.levels[].transitions", [] {}},  // with the level's row above
      {"history.max_runs",
       [&] {
         EXPECT_EQ(doc["history"]["max_runs"], 12);  // --max-runs 12 as given
         EXPECT_EQ(match(t, R"(\nRun budget: at most (\d+) runs \(--max-runs\): )", 1), "12");
       }},
      {"parameters[].name", [&] { EXPECT_EQ(p["name"], row(parameters, 0)[0]); }},
      {"parameters[].deck", parameterAt("deck", 1)},
      {"parameters[].start", parameterAt("start", 1)},
      {"parameters[].fitted", parameterAt("fitted", 2)},
      {"parameters[].standard_error", parameterAt("standard_error", 3)},
      {"parameters[].low", parameterAt("low", 4)},
      {"parameters[].high", parameterAt("high", 6)},
      {"parameters[].at_bound",
       [&] { EXPECT_EQ(p["at_bound"], t.find("AT A BOUND") != std::string::npos); }},
      {"parameters[].determined",
       [&] { EXPECT_EQ(p["determined"], row(parameters, 0)[3] != "not"); }},
      {"parameters[].not_determined",
       [&] {
         EXPECT_EQ(p["not_determined"].is_null(),
                   t.find("is not determined by these samples (") == std::string::npos);
       }},
      {"misfit.scaled_rms_before",
       printedPin(doc, "/misfit/scaled_rms_before", t, R"(\n  before (\S+), after)")},
      {"misfit.scaled_rms_after",
       printedPin(doc, "/misfit/scaled_rms_after", t, R"(\n  before \S+, after (\S+)\n)")},
      {"misfit.sample_noise",
       printedPin(doc, "/misfit/sample_noise", t, R"(the samples' own noise (\S+) \(from)")},
      {"misfit.above_noise",
       [&] {
         EXPECT_EQ(doc["misfit"]["above_noise"],
                   t.find("is well above the samples' own noise") != std::string::npos);
       }},
      {"misfit.elements[].element",
       [&] {
         ASSERT_EQ(doc["misfit"]["elements"].size(), elements.size());
         for (std::size_t i = 0; i < elements.size(); ++i) {
           const Json& e = doc["misfit"]["elements"][i];
           EXPECT_EQ(e["element"].get<std::string>() + ":", elements[i][0]);
           EXPECT_TRUE(samePrinted(e["rms_before"].get<double>(), elements[i][2]));
           EXPECT_TRUE(samePrinted(e["rms_after"].get<double>(), elements[i][4]));
         }
       }},
      {"misfit.elements[].rms_before", [] {}},  // with the element's row above
      {"misfit.elements[].rms_after", [] {}},
      {"deck_lines[].file",
       [&] {
         ASSERT_EQ(doc["deck_lines"].size(), changes.size());
         for (std::size_t i = 0; i < changes.size(); ++i) {
           const Json& c = doc["deck_lines"][i];
           EXPECT_EQ(c["file"], changes[i][0]);
           EXPECT_EQ(c["line"], std::stoi(changes[i][1]));
           EXPECT_EQ("(" + c["parameter"].get<std::string>() + "):", changes[i][2]);
           EXPECT_EQ(c["before"], changes[i][3]);
           EXPECT_EQ(c["after"], changes[i][4]);
           // The line before is the first transition's deck's own.
           EXPECT_EQ(lines(readFile(dir.path / "slb1.inp")).at(std::stoul(changes[i][1]) - 1),
                     changes[i][3]);
         }
       }},
      {"deck_lines[].line", [] {}},  // with the file's row above
      {"deck_lines[].parameter", [] {}},
      {"deck_lines[].before", [] {}},
      {"deck_lines[].after", [] {}},
      {"leave_one_out[].job",
       eachEntry([](const Json& e, const std::smatch& m) { EXPECT_EQ(e["job"], m[1].str()); })},
      {"leave_one_out[].samples", eachEntry([](const Json& e, const std::smatch& m) {
         EXPECT_EQ(e["samples"], std::stoi(m[2].str()));
       })},
      {"leave_one_out[].scaled_rms_deck", eachEntry(printedAt("/scaled_rms_deck", 3))},
      {"leave_one_out[].scaled_rms_joint", eachEntry(printedAt("/scaled_rms_joint", 4))},
      {"leave_one_out[].scaled_rms_left_out", eachEntry(printedAt("/scaled_rms_left_out", 5))},
      {"leave_one_out[].deck.dold", eachEntry(printedAt("/deck/dold", 6))},
      {"leave_one_out[].joint.dold", eachEntry(printedAt("/joint/dold", 7))},
      {"leave_one_out[].left_out.dold", eachEntry(printedAt("/left_out/dold", 8))},
      {"leave_one_out[].deck.dnew", eachEntry(printedAt("/deck/dnew", 9))},
      {"leave_one_out[].joint.dnew", eachEntry(printedAt("/joint/dnew", 10))},
      {"leave_one_out[].left_out.dnew", eachEntry(printedAt("/left_out/dnew", 11))},
      {"leave_one_out[].fitted", eachEntry([](const Json& e, const std::smatch& m) {
         ASSERT_EQ(e["fitted"].size(), 1u);
         EXPECT_TRUE(samePrinted(e["fitted"][0].get<double>(), m[12].str()));
       })},
      {"leave_one_out[].settled", eachEntry([](const Json& e, const std::smatch& m) {
         // The last group is optional in the pattern: it takes part in the match exactly when the
         // report has the remark after the fitted value.
         EXPECT_EQ(e["settled"], !m[13].matched);
       })},
  };
  for (const char* answer : {"deck", "joint", "left_out"}) {
    pins["leave_one_out[]." + std::string(answer) + ".holds"] =
        eachEntry([answer, &t](const Json& e, const std::smatch&) {
          EXPECT_EQ(e[answer]["holds"], t.find("does not hold") == std::string::npos);
        });
  }
  // Each entry's measured cuts and the errors against them (both cuts
  // measured here), and the mean errors over the transitions.
  const std::regex measuredLine(
      R"(    measured cuts: old (\S+), new (\S+); errors \(predicted - measured\): old (\S+) / (\S+) / (\S+), new (\S+) / (\S+) / (\S+)\n)");
  std::vector<std::smatch> measured;
  // These lines have the cuts in groups 1 and 2 and the errors in 3 to 8, old before new, each as
  // deck, joint, left out. An entry without a measured cut would not fit the pattern and show up
  // as a difference in the number of lines.
  for (std::sregex_iterator i(t.begin(), t.end(), measuredLine), end; i != end; ++i)
    measured.push_back(*i);
  auto eachMeasured = [&](const std::string& pointer, int group) {
    return [&, pointer, group] {
      ASSERT_EQ(entries.size(), measured.size());
      for (std::size_t i = 0; i < measured.size(); ++i) {
        EXPECT_TRUE(samePrinted(entries[i].at(Json::json_pointer(pointer)).get<double>(),
                                measured[i][group].str()))
            << pointer << " of " << entries[i]["job"];
      }
    };
  };
  pins["leave_one_out[].measured.dold"] = eachMeasured("/measured/dold", 1);
  pins["leave_one_out[].measured.dnew"] = eachMeasured("/measured/dnew", 2);
  // Both cuts measured on every transition: no reason why not, in either.
  pins["leave_one_out[].measured.why"] = [&] {
    for (const Json& e : entries) EXPECT_TRUE(e["measured"]["why"].is_null()) << e["job"];
    EXPECT_EQ(t.find("cut is not measured"), std::string::npos);
  };
  const std::string means =
      R"(Cut errors left out \(mean absolute, predicted - measured, m; deck / joint / left out\):\n)"
      R"(  old cut over (\d+) transition\(s\): (\S+) / (\S+) / (\S+)\n)"
      R"(  new cut over (\d+) transition\(s\): (\S+) / (\S+) / (\S+)\n)";
  // Walks through the groups of the errors: deck, joint and left_out start at 3, 4 and 5 for the
  // old cut, and the new cut's are three further on. The joint answer's dnew is therefore group 4
  // + 3 = 7.
  int group = 3;
  for (const char* answer : {"deck", "joint", "left_out"}) {
    for (const auto& [cut, at] : {std::pair{"dold", 0}, std::pair{"dnew", 3}}) {
      const std::string pointer = std::string("/") + answer + "/error/" + cut;
      pins["leave_one_out[]." + std::string(answer) + ".error." + cut] =
          eachMeasured(pointer, group + at);
    }
    ++group;
  }
  // Each cut has four groups in the pattern of the means, its number of transitions and three
  // errors. The offset is 0 for the old cut and 4 for the new one, so the left_out mean of dnew is
  // group 4 + 4 = 8.
  for (const auto& [cut, at] : {std::pair{"dold", 0}, std::pair{"dnew", 4}}) {
    const std::string key = std::string("leave_one_out_cut_errors.") + cut;
    const std::string pointer = std::string("/leave_one_out_cut_errors/") + cut;
    pins[key + ".transitions"] = [&, pointer, at] {
      EXPECT_EQ(doc.at(Json::json_pointer(pointer + "/transitions")),
                std::stoi(match(t, means, 1 + at)));
    };
    pins[key + ".deck"] = printedPin(doc, pointer + "/deck", t, means, 2 + at);
    pins[key + ".joint"] = printedPin(doc, pointer + "/joint", t, means, 3 + at);
    pins[key + ".left_out"] = printedPin(doc, pointer + "/left_out", t, means, 4 + at);
  }
  pins.merge(calibrationCovariancePins(doc));
  // The day SOURCE_DATE_EPOCH gives every run of the tests (korva_process.h),
  // and the model section of the first transition's deck (both share it).
  pins["run_date"] = [&] { EXPECT_EQ(doc["run_date"], "2026-01-01"); };
  std::set<std::string> optional;
  const std::string deck = readFile(dir.path / "slb1.inp");
  addModelPins(pins, optional, "model_parameters", doc["model_parameters"], deck);
  expectEveryKeyPinned(doc, pins, optional);
  // As in the test before, the counts guard against a pattern that finds nothing; with two
  // transitions there are two entries that leave one out.
  EXPECT_EQ(parameters.size(), 1u);
  EXPECT_EQ(loo.size(), 2u);
}

// korva plan's JSON against its own report text of the same plan.
TEST(PlanReadBack, EveryKeyIsTheReportTextOfTheSamePlan) {
  const Report report = reportTwice({"slb1.inp", "slb1-orders.csv"},
                                    {"plan", "slb1", "--length", "4:12", "--orders",
                                     "slb1-orders.csv", "--force", "--counter-at-open", "1234.5"});
  const Json& doc = report.doc;
  const std::string& t = report.text;
  const std::string head =
      R"(Cut plan of job '(\S+)': criterion (\d) \((\S+)\), pieces (\S+) to (\S+) m in steps of )"
      R"((\S+) m\nFirst cut (\S+) m from the transition point; (\d+) strands of (\S+) t/m\n)"
      R"(.*ladle open \((\S+) m more\))";
  const std::string totals =
      R"(Totals \(t, caster\): old (\S+), new (\S+), orders (\S+), downgraded (\S+)\n)";
  const std::string hand = R"(Hand plan: old cut (\S+) m, new cut (\S+) m .*, downgraded (\S+) t)";
  const std::string handCounter = R"(Hand plan at counter: old cut (\S+) m, new cut (\S+) m)";
  // The cuts at the counter: the first piece's start, then each piece's end.
  const std::vector<std::string> cuts = words(match(t, R"(Cuts at counter \(m\):(.*))"));
  // The rows of the table of pieces: number, from, to (from the transition
  // point and from the meniscus), length, tonnes per strand and for the
  // caster, grade, and what rules a downgraded piece out.
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : lines(t)) {
    const std::vector<std::string> w = words(line);
    // A piece's row starts with its number and has at least nine words; a downgraded one has more,
    // with the reasons after its grade. The rest of the report must not have such lines, which the
    // count at the end confirms.
    if (w.size() >= 9 && std::isdigit(static_cast<unsigned char>(w[0][0]))) rows.push_back(w);
  }
  const Json& pieces = doc["pieces"];
  auto eachPiece =
      [&pieces,
       &rows](const std::function<void(const Json&, const std::vector<std::string>&)>& pin) {
        return [&pieces, &rows, pin] {
          ASSERT_EQ(pieces.size(), rows.size());
          for (std::size_t i = 0; i < rows.size(); ++i) pin(pieces[i], rows[i]);
        };
      };
  auto numberAt = [](const char* key, std::size_t word) {
    return [key, word](const Json& item, const std::vector<std::string>& row) {
      EXPECT_TRUE(samePrinted(item[key].get<double>(), row.at(word))) << key << " of " << row[0];
    };
  };
  // "(old: C at -1.31 m; new: C at -5.31 m)" after the grade.
  auto ruledOut = [](const char* grade, bool element) {
    return [grade, element](const Json& item, const std::vector<std::string>& row) {
      if (!item.contains("ruled_out")) return;
      // Nine words of the row itself and ten of the reasons make 19. The old grade's part begins
      // at word 9 and the new grade's at word 14; in each, the element is the next word and the
      // position the third after the label.
      ASSERT_EQ(row.size(), 19u) << row[0];
      const std::size_t at = std::string(grade) == "old" ? 9 : 14;
      EXPECT_EQ(row[at], (at == 9 ? "(" : "") + std::string(grade) + ":");
      const Json& why = item["ruled_out"][grade];
      if (element) {
        EXPECT_EQ(why["element"], row[at + 1]);
      } else {
        EXPECT_TRUE(samePrinted(why["position_m"].get<double>(), row[at + 3]));
      }
    };
  };
  std::map<std::string, std::function<void()>> pins = {
      {"format", [&] { EXPECT_EQ(doc["format"], 1); }},
      {"job", textPin(doc, "/job", t, head, 1)},
      {"criterion.number",
       [&] { EXPECT_EQ(doc["criterion"]["number"], std::stoi(match(t, head, 2))); }},
      {"criterion.label", textPin(doc, "/criterion/label", t, head, 3)},
      {"lengths.min_m", printedPin(doc, "/lengths/min_m", t, head, 4)},
      {"lengths.max_m", printedPin(doc, "/lengths/max_m", t, head, 5)},
      {"lengths.step_m", printedPin(doc, "/lengths/step_m", t, head, 6)},
      {"first_cut_m", printedPin(doc, "/first_cut_m", t, head, 7)},
      {"strands", [&] { EXPECT_EQ(doc["strands"], std::stoi(match(t, head, 8))); }},
      {"strand_weight_t_per_m", printedPin(doc, "/strand_weight_t_per_m", t, head, 9)},
      {"heat_boundary_m", printedPin(doc, "/heat_boundary_m", t, head, 10)},
      {"pieces[].number", eachPiece([](const Json& p, const std::vector<std::string>& row) {
         EXPECT_EQ(p["number"], std::stoi(row[0]));
       })},
      {"pieces[].from_m", eachPiece(numberAt("from_m", 1))},
      {"pieces[].to_m", eachPiece(numberAt("to_m", 2))},
      {"pieces[].from_meniscus_m", eachPiece(numberAt("from_meniscus_m", 3))},
      {"pieces[].to_meniscus_m", eachPiece(numberAt("to_meniscus_m", 4))},
      {"pieces[].length_m", eachPiece(numberAt("length_m", 5))},
      {"pieces[].tonnes_per_strand", eachPiece(numberAt("tonnes_per_strand", 6))},
      {"pieces[].tonnes", eachPiece(numberAt("tonnes", 7))},
      {"pieces[].grade", eachPiece([](const Json& p, const std::vector<std::string>& row) {
         EXPECT_EQ(p["grade"], row[8]);
       })},
      {"pieces[].from_counter_m", eachPiece([&](const Json& p, const std::vector<std::string>& row) {
         EXPECT_TRUE(samePrinted(p["from_counter_m"].get<double>(), cuts.at(std::stoul(row[0]) - 1)));
       })},
      {"pieces[].to_counter_m", eachPiece([&](const Json& p, const std::vector<std::string>& row) {
         EXPECT_TRUE(samePrinted(p["to_counter_m"].get<double>(), cuts.at(std::stoul(row[0]))));
       })},
      {"counter_at_open_m", printedPin(doc, "/counter_at_open_m", t, R"(counter reads (\S+) m)")},
      {"hand_plan.old_cut_counter_m",
       printedPin(doc, "/hand_plan/old_cut_counter_m", t, handCounter, 1)},
      {"hand_plan.new_cut_counter_m",
       printedPin(doc, "/hand_plan/new_cut_counter_m", t, handCounter, 2)},
      {"pieces[].ruled_out.old.element", eachPiece(ruledOut("old", true))},
      {"pieces[].ruled_out.old.position_m", eachPiece(ruledOut("old", false))},
      {"pieces[].ruled_out.new.element", eachPiece(ruledOut("new", true))},
      {"pieces[].ruled_out.new.position_m", eachPiece(ruledOut("new", false))},
      {"totals.old_t", printedPin(doc, "/totals/old_t", t, totals, 1)},
      {"totals.new_t", printedPin(doc, "/totals/new_t", t, totals, 2)},
      {"totals.orders_t", printedPin(doc, "/totals/orders_t", t, totals, 3)},
      {"totals.downgraded_t", printedPin(doc, "/totals/downgraded_t", t, totals, 4)},
      {"totals.by_order_t.c-mn",
       printedPin(doc, "/totals/by_order_t/c-mn", t, R"(\n  order c-mn: (\S+) t)")},
      {"totals.by_order_t.mn-low-c",
       printedPin(doc, "/totals/by_order_t/mn-low-c", t, R"(\n  order mn-low-c: (\S+) t)")},
      {"hand_plan.old_cut_m", printedPin(doc, "/hand_plan/old_cut_m", t, hand, 1)},
      {"hand_plan.new_cut_m", printedPin(doc, "/hand_plan/new_cut_m", t, hand, 2)},
      {"hand_plan.downgraded_t", printedPin(doc, "/hand_plan/downgraded_t", t, hand, 3)},
      {"saved_t", printedPin(doc, "/saved_t", t, R"(\nSaved: (\S+) t)")},
      {"beyond_evaluated_length",
       [&] {
         EXPECT_EQ(doc["beyond_evaluated_length"],
                   t.find("beyond the evaluated length") != std::string::npos);
       }},
  };
  expectEveryKeyPinned(doc, pins);
  // Four pieces for the example's orders and lengths; the number makes sure that the table was
  // recognised at all.
  EXPECT_EQ(rows.size(), 4u);
}

// korva history's JSON against its own report text of the same history and
// the run's JOB.json.
TEST(HistoryReadBack, EveryKeyIsTheReportTextOfTheSameHistory) {
  TempFolder dir;
  for (const char* name : {"slb1.inp", "slb1-samples.csv"})
    fs::copy_file(sourcePath(std::string("examples/") + name), dir.path / name);
  ASSERT_EQ(runKorvaCommand(dir.path, {"run", "-q", "slb1"}).status, 0);
  const Json result = Json::parse(readFile(dir.path / "slb1.json"));
  // Puts the command and the database in front of the arguments, so every call in this test works
  // on the same history. The arguments are taken by value, since they are extended.
  auto history = [&](std::vector<std::string> args, bool json) {
    args.insert(args.begin(), {"history", "h.db"});
    if (json) args.push_back("--json");
    const CommandResult r = runKorvaCommand(dir.path, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const std::string addText = history({"add", "slb1", "--caster", "CC2", "--tag", "t"}, false);
  // Each command is run once for its text and once for its JSON, so the job is added twice. The
  // second time has to succeed as well, and after a single removal at the end of the test the list
  // has to be empty.
  const Json added = Json::parse(history({"add", "slb1", "--caster", "CC2", "--tag", "t"}, true));
  const std::string samplesText = history({"samples", "slb1", "slb1-samples.csv"}, false);
  const Json samples = Json::parse(history({"samples", "slb1", "slb1-samples.csv"}, true));
  const std::string listText = history({"list"}, false);
  const Json list = Json::parse(history({"list"}, true));
  const std::string showText = history({"show", "slb1"}, false);
  const Json shown = Json::parse(history({"show", "slb1"}, true));
  // Finds the line of the report that starts with the key and returns what follows the blanks. It
  // serves keys of several words too, such as "model section".
  auto line = [&](const std::string& key) { return match(showText, "\n?" + key + " +(.*)\n"); };

  // add and list: {job, caster, at, holds, samples}, the add's text line and
  // the list's table row.
  const std::vector<std::string> row = words(lines(listText).at(1));
  // The pins are made and run within one pass, because they refer to variables of the loop's body.
  for (const Json* entry : {&added, &list.at(0)}) {
    const bool isAdd = entry == &added;
    const std::string& t = isAdd ? addText : listText;
    std::map<std::string, std::function<void()>> pins;
    pins["job"] = [&] { EXPECT_EQ((*entry)["job"], row.at(0)); };
    pins["at"] = [&] {
      EXPECT_EQ((*entry)["at"], row.at(1));
      EXPECT_NE(t.find(row.at(1)), std::string::npos);
    };
    pins["holds"] = [&] {
      EXPECT_EQ((*entry)["holds"], result["verdict"]["holds"]);
      EXPECT_EQ(row.at(2), "yes");
    };
    pins["samples"] = [&] {
      // The answer to add was given before the samples were attached, so it says 0, while the list
      // was asked for afterwards and shows their number.
      EXPECT_EQ((*entry)["samples"].get<int>(), isAdd ? 0 : std::stoi(row.at(3)));
    };
    pins["caster"] = [&] {
      EXPECT_EQ((*entry)["caster"], row.at(4));
      EXPECT_NE(t.find("CC2"), std::string::npos);
    };
    expectEveryKeyPinned(*entry, pins);
  }
  std::map<std::string, std::function<void()>> samplePins;
  samplePins["job"] = [&] { EXPECT_EQ(samples["job"], "slb1"); };
  samplePins["samples"] = [&] {
    EXPECT_EQ(samples["samples"].get<int>(),
              std::stoi(match(samplesText, R"(attached (\d+) samples)")));
  };
  expectEveryKeyPinned(samples, samplePins);

  std::map<std::string, std::function<void()>> pins;
  for (const char* key : {"job", "caster", "at", "deck"}) {
    pins[key] = [&, key = std::string(key)] { EXPECT_EQ(shown[key], line(key)); };
  }
  pins["tag"] = [&] { EXPECT_EQ(shown["tag"], line("tag")); };
  pins["model_section"] = [&] {
    EXPECT_TRUE(shown["model_section"].is_null());
    EXPECT_EQ(line("model section"), "none");
  };
  pins["korva_version"] = [&] {
    EXPECT_EQ(shown["korva_version"], result["program"]["version"]);
    // The version is the start of the line, and the model's version and the resolution follow in
    // parentheses; the next pins read those two from the same line.
    EXPECT_EQ(line("korva").rfind(shown["korva_version"].get<std::string>(), 0), 0u);
  };
  pins["model_version"] = [&] {
    EXPECT_EQ(shown["model_version"], result["program"]["model_version"]);
    EXPECT_EQ(match(line("korva"), R"(\(model (\S+),)"), shown["model_version"]);
  };
  pins["resolution"] = [&] {
    EXPECT_EQ(shown["resolution"], result["resolution"]);
    EXPECT_EQ(match(line("korva"), R"(, resolution (\S+)\)$)"),
              std::to_string(shown["resolution"].get<int>()));
  };
  pins["holds"] = [&] {
    EXPECT_EQ(shown["holds"], result["verdict"]["holds"]);
    EXPECT_EQ(line("verdict"), "the answer holds");
  };
  pins["reasons"] = [&] { EXPECT_EQ(shown["reasons"], Json::array()); };
  for (const char* cut : {"dold", "dnew"}) {
    pins["predicted." + std::string(cut)] = [&, cut] {
      EXPECT_EQ(shown["predicted"][cut], result["selected"][cut]);
      EXPECT_TRUE(samePrinted(shown["predicted"][cut].get<double>(),
                              match(line("predicted " + std::string(cut)), R"((\S+) m)")));
    };
  }
  pins["samples"] = [&] { EXPECT_EQ(shown["samples"].get<int>(), std::stoi(line("samples"))); };
  pins["added_at"] = [&] { EXPECT_EQ(shown["added_at"], line("added")); };
  expectEveryKeyPinned(shown, pins);

  // Comes last because it takes the job out of the history that the checks above read.
  const Json removed = Json::parse(history({"remove", "slb1"}, true));
  std::map<std::string, std::function<void()>> removePins;
  removePins["job"] = [&] { EXPECT_EQ(removed["job"], "slb1"); };
  removePins["removed"] = [&] {
    EXPECT_EQ(removed["removed"], true);
    EXPECT_EQ(history({"list"}, true), "[]\n");
  };
  expectEveryKeyPinned(removed, removePins);
}

// korva history report's JSON against its own report text of the same
// history, the runs' JOB.json, the history's list and the sample file.
TEST(HistoryReadBack, EveryKeyOfTheReportIsItsTextOrItsInputs) {
  TempFolder dir;
  for (const char* name : {"slb1.inp", "slb1-samples.csv"})
    fs::copy_file(sourcePath(std::string("examples/") + name), dir.path / name);
  ASSERT_EQ(runKorvaCommand(dir.path, {"run", "-q", "slb1"}).status, 0);
  const Json result = Json::parse(readFile(dir.path / "slb1.json"));
  // Two more transitions: t002's samples stop before the new grade, t003's
  // start past the old grade's limit of C.
  for (const char* id : {"t002", "t003"}) {
    fs::copy_file(dir.path / "slb1.inp", dir.path / (std::string(id) + ".inp"));
    // The two further transitions are copies of one result under another job name, without a run
    // of their own. Their predicted cuts are therefore equal to slb1's, which the pins below rely
    // on when they compare all three with the same document.
    Json copy = result;
    copy["job"] = id;
    writeFile(dir.path / (std::string(id) + ".json"), copy.dump());
  }
  const std::string csv = readFile(dir.path / "slb1-samples.csv");
  std::string early = "position_m,element,where,value\n", late = early;
  for (const std::string& l : lines(csv)) {
    // The rows at -14.00 go to the early file only, those at -11.50 to both, and the remaining
    // ones to the late file only. Both files start with the heading, which is why it is skipped
    // for the late one.
    const bool first = l.rfind("-14.00,", 0) == 0;
    if (first || l.rfind("-11.50,", 0) == 0) early += l + "\n";
    if (!first && l.rfind("position_m", 0) != 0) late += l + "\n";
  }
  writeFile(dir.path / "early.csv", early);
  writeFile(dir.path / "late.csv", late);
  auto history = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"history", "h.db"});
    const CommandResult r = runKorvaCommand(dir.path, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  history({"add", "slb1", "--caster", "CC2", "--at", "2026-12-01T08:00Z"});
  history({"add", "t002", "--caster", "CC2", "--at", "2026-12-02T08:00Z"});
  history({"samples", "slb1", "slb1-samples.csv"});
  history({"add", "t003", "--caster", "CC2", "--at", "2026-12-03T08:00Z"});
  history({"samples", "t002", "early.csv"});
  history({"samples", "t003", "late.csv"});
  const std::string text = history({"report"});
  const Json doc = Json::parse(history({"report", "--json"}));
  const Json list = Json::parse(history({"list", "--json"}));
  ASSERT_EQ(doc["transitions"].size(), 3u);
  // The text's table: job, at, predicted dold dnew, measured dold dnew, error dold dnew.
  std::map<std::string, std::vector<std::string>> rows;
  for (const std::string& l : lines(text)) {
    const std::vector<std::string> w = words(l);
    // Eight words and a known start of the name pick the table's rows out of the report. The jobs
    // added here begin with 't' for that reason, and the assertion below checks that exactly the
    // three were found.
    if (w.size() == 8 && (w[0] == "slb1" || w[0][0] == 't')) rows[w[0]] = w;
  }
  ASSERT_EQ(rows.size(), 3u) << text;
  // The positions of a transition's samples of an element and profile, in
  // file order.
  const CsvTable samples = *readCsv(csv, "slb1-samples.csv");
  const CsvTable earlySamples = *readCsv(early, "early.csv");
  const CsvTable lateSamples = *readCsv(late, "late.csv");
  // Chooses the sample file that was attached to the transition's job and returns the positions at
  // which the element was measured in the given place. An empty result means that the file has no
  // such sample.
  auto positions = [&](const Json& t, const std::string& element, const std::string& where) {
    std::vector<double> at;
    const CsvTable& file = t["job"] == "slb1"   ? samples
                           : t["job"] == "t002" ? earlySamples
                                                : lateSamples;
    for (const CsvRow& r : file.rows) {
      if (r.fields.at(1) == element && r.fields.at(2) == where)
        at.push_back(std::stod(r.fields.at(0)));
    }
    return at;
  };
  auto each = [&](const std::function<void(const Json&, std::size_t)>& check) {
    for (std::size_t i = 0; i < doc["transitions"].size(); ++i) {
      SCOPED_TRACE(i);
      check(doc["transitions"][i], i);
    }
  };
  const char* cuts[2] = {"dold", "dnew"};
  std::map<std::string, std::function<void()>> pins;
  for (const char* key : {"job", "caster", "at", "holds"}) {
    pins["transitions[]." + std::string(key)] = [&, key] {
      // The history's list and the report must have their transitions in the same order, as they
      // are compared by index.
      each([&](const Json& t, std::size_t i) { EXPECT_EQ(t[key], list.at(i)[key]); });
    };
  }
  pins["transitions[].criterion"] = [&] {
    each([&](const Json& t, std::size_t) {
      EXPECT_EQ(t["criterion"], result["case"]["criterion_choice"]);
    });
  };
  for (int c = 0; c < 2; ++c) {
    const std::string cut = cuts[c];
    pins["transitions[].predicted." + cut] = [&, c, cut] {
      each([&](const Json& t, std::size_t) {
        EXPECT_EQ(t["predicted"][cut], result["selected"][cut]);
        // The table has job and time in columns 0 and 1, then two columns each for predicted,
        // measured and error, so cut c is found at 2 + c, 4 + c and 6 + c.
        EXPECT_TRUE(samePrinted(t["predicted"][cut].get<double>(), rows[t["job"]].at(2 + c)));
      });
    };
    pins["transitions[].measured." + cut] = [&, c, cut] {
      each([&](const Json& t, std::size_t) {
        const std::string& shown = rows[t["job"]].at(4 + c);
        // A cut the samples do not reach is null in the JSON and a dash in the table; the two have
        // to go together.
        if (t["measured"][cut].is_null()) {
          EXPECT_EQ(shown, "-");
        } else {
          EXPECT_TRUE(samePrinted(t["measured"][cut].get<double>(), shown));
        }
      });
    };
    pins["transitions[].error." + cut] = [&, c, cut] {
      each([&](const Json& t, std::size_t) {
        const std::string& shown = rows[t["job"]].at(6 + c);
        if (t["measured"][cut].is_null()) {
          EXPECT_TRUE(t["error"][cut].is_null());
          EXPECT_EQ(shown, "-");
          return;
        }
        // The sign is predicted minus measured, so a positive error means that the prediction lies
        // further towards the new side. The difference is recomputed from the JSON's own values,
        // hence the narrow tolerance, while the table is held to its printed digits.
        EXPECT_NEAR(t["error"][cut].get<double>(),
                    t["predicted"][cut].get<double>() - t["measured"][cut].get<double>(), 1e-9);
        EXPECT_TRUE(samePrinted(t["error"][cut].get<double>(), shown));
      });
    };
    const std::string m = "transitions[].measured_cuts." + cut;
    pins[m + ".position"] = [&, cut] {
      each([&](const Json& t, std::size_t) {
        EXPECT_EQ(t["measured_cuts"][cut]["position"], t["measured"][cut]);
      });
    };
    // The bracket: two neighbouring sample positions of the deciding
    // element and profile, around the cut.
    pins[m + ".bracket"] = [&, cut] {
      each([&](const Json& t, std::size_t) {
        const Json& mc = t["measured_cuts"][cut];
        if (mc["position"].is_null()) return;
        const std::vector<double> at = positions(t, mc["element"], mc["where"]);
        const double from = mc["bracket"][0], to = mc["bracket"][1];
        // The positions are found by exact equality, which works because both come from the same
        // decimal text. The next sample must be the other end of the bracket, so a bracket that
        // skips a sample fails, as does one that ends at the last sample.
        const auto i = std::find(at.begin(), at.end(), from);
        ASSERT_NE(i, at.end());
        ASSERT_NE(i + 1, at.end());
        EXPECT_EQ(*(i + 1), to);
        EXPECT_LE(from, mc["position"].get<double>());
        EXPECT_LE(mc["position"].get<double>(), to);
      });
    };
    for (const char* key : {"element", "where"}) {
      pins[m + "." + key] = [&, cut] {
        each([&](const Json& t, std::size_t) {
          const Json& mc = t["measured_cuts"][cut];
          if (mc["position"].is_null()) return;
          EXPECT_FALSE(positions(t, mc["element"], mc["where"]).empty());
        });
      };
    }
    pins[m + ".why"] = [&, cut] {
      each([&](const Json& t, std::size_t) {
        const Json& mc = t["measured_cuts"][cut];
        // The reason is there only for a cut that could not be measured, and the report must
        // repeat it on a line of its own with job and cut in front.
        if (!mc.contains("why")) return;
        EXPECT_NE(text.find(t["job"].get<std::string>() + " " + cut + ": " +
                            mc["why"].get<std::string>() + "\n"),
                  std::string::npos);
      });
    };
  }
  pins["transitions[].inside"] = [&] {
    each([&](const Json& t, std::size_t) {
      // With one of the cuts unmeasured nothing can be said, so null is expected and not false.
      // Otherwise the measured range has to lie within the predicted one on both sides, the ends
      // included: predicted cuts of -6 and 8 hold measured ones of -5 and 8.
      if (t["measured"]["dold"].is_null() || t["measured"]["dnew"].is_null()) {
        EXPECT_TRUE(t["inside"].is_null());
        return;
      }
      EXPECT_EQ(t["inside"], t["predicted"]["dold"] <= t["measured"]["dold"] &&
                                 t["measured"]["dnew"] <= t["predicted"]["dnew"]);
    });
  };
  pins["summary.transitions"] = [&] {
    EXPECT_EQ(doc["summary"]["transitions"].get<int>(),
              std::stoi(match(text, R"(^accuracy of h\.db: (\d+) transitions?,)")));
    EXPECT_EQ(doc["summary"]["transitions"].get<std::size_t>(), list.size());
  };
  pins["summary.sampled"] = [&] {
    EXPECT_EQ(doc["summary"]["sampled"].get<int>(),
              std::stoi(match(text, R"((\d+) with samples)")));
  };
  for (const char* cut : cuts) {
    // Group 0 takes the whole line of this cut, so that the patterns below cannot find a figure in
    // the other cut's line. The pins copy the string, which lives only for one pass of the loop.
    const std::string line = match(text, "error of " + std::string(cut) + R"( [^\n]*)", 0);
    const std::string e = "summary.error." + std::string(cut) + ".";
    const Json& spread = doc["summary"]["error"][cut];
    pins[e + "count"] = [&, line, cut] {
      EXPECT_EQ(spread["count"].get<int>(), std::stoi(match(line, R"(over (\d+) transitions?:)")));
      // The count is checked against the report's text and against the number of errors that are
      // not null in the document itself.
      int measured = 0;
      each([&](const Json& t, std::size_t) { measured += t["error"][cut].is_null() ? 0 : 1; });
      EXPECT_EQ(spread["count"].get<int>(), measured);
    };
    const std::pair<const char*, const char*> printedAs[] = {
        {"bias", "bias"}, {"sd", "SD"}, {"median", "median"}, {"scaled_mad", "scaled MAD"}};
    for (const auto& [key, words] : printedAs) {
      pins[e + key] = [&, line, key = std::string(key), words = std::string(words)] {
        EXPECT_TRUE(samePrinted(spread[key].get<double>(), match(line, words + " (\\S+) m")))
            << line;
      };
    }
  }
  const std::string coverage = match(text, R"(inside the predicted cuts: [^\n]*)", 0);
  pins["summary.coverage.inside"] = [&] {
    EXPECT_EQ(doc["summary"]["coverage"]["inside"].get<int>(),
              std::stoi(match(coverage, R"(: (\d+) of)")));
  };
  pins["summary.coverage.of"] = [&] {
    EXPECT_EQ(doc["summary"]["coverage"]["of"].get<int>(),
              std::stoi(match(coverage, R"(of (\d+) transitions?)")));
  };
  pins["summary.coverage.fraction"] = [&] {
    const Json& c = doc["summary"]["coverage"];
    EXPECT_DOUBLE_EQ(c["fraction"].get<double>(),
                     c["inside"].get<double>() / c["of"].get<double>());
  };
  // The drift of each cut: a point for each transition whose run holds and
  // whose cut was measured, in the order of the transitions (by time), with
  // the mean of the errors so far (at most 10) and that mean -/+ two of its
  // standard errors. Every `at` here is 08:00Z of a day of December.
  for (const char* cut : cuts) {
    // Collects the transitions that the drift has to contain. The pointers refer into the
    // document, and the vector is copied into each pin, since it ends with this pass of the loop.
    std::vector<const Json*> measured;
    each([&](const Json& t, std::size_t) {
      if (t["holds"] == true && !t["error"][cut].is_null()) measured.push_back(&t);
    });
    // The pins run after this loop: what they use of it is copied in.
    const Json* drift = &doc["summary"]["drift"][cut];
    const std::string d = "summary.drift." + std::string(cut) + "[].";
    auto eachPoint = [drift, measured,
                      cut](const std::function<void(const Json&, std::size_t)>& check) {
      ASSERT_EQ(drift->size(), measured.size());
      // At least two points are demanded, because with one the standard error would be zero
      // throughout and the pins of low and high would prove nothing about it.
      ASSERT_GE(drift->size(), 2u) << cut;
      for (std::size_t i = 0; i < drift->size(); ++i) {
        SCOPED_TRACE(i);
        check((*drift)[i], i);
      }
    };
    for (const char* key : {"job", "at"}) {
      pins[d + key] = [eachPoint, measured, key] {
        eachPoint([&](const Json& p, std::size_t i) { EXPECT_EQ(p[key], (*measured[i])[key]); });
      };
    }
    pins[d + "days"] = [&doc, eachPoint] {
      // Characters 8 and 9 of the time are the day of the month. The plain difference is the
      // number of days because all times share the month and the hour; other times in the calls
      // above would need real date arithmetic here.
      const auto day = [](const Json& at) { return std::stoi(at.get<std::string>().substr(8, 2)); };
      eachPoint([&](const Json& p, std::size_t) {
        EXPECT_DOUBLE_EQ(p["days"].get<double>(), day(p["at"]) - day(doc["transitions"][0]["at"]));
      });
    };
    pins[d + "error"] = [eachPoint, measured, cut] {
      eachPoint([&](const Json& p, std::size_t i) {
        EXPECT_EQ(p["error"], (*measured[i])["error"][cut]);
      });
    };
    // The window's mean and standard error, recomputed from the errors.
    auto window = [measured, cut](std::size_t i) {
      std::vector<double> e;
      // The window ends at point i and goes back over ten points at the most: at i = 12 it starts
      // at 3, and for i below 10 it starts at 0.
      for (std::size_t k = i + 1 > 10 ? i + 1 - 10 : 0; k <= i; ++k)
        e.push_back((*measured[k])["error"][cut].get<double>());
      double mean = 0, squares = 0;
      for (double v : e) mean += v / static_cast<double>(e.size());
      for (double v : e) squares += (v - mean) * (v - mean);
      // A single error has no spread, so its standard error is 0 and low, mean and high coincide.
      // Errors of 0.1 and 0.3 have the mean 0.2 and squares of 0.02, which gives sqrt(0.02 / 1 /
      // 2) = 0.1 and a range from 0 to 0.4.
      const double se = e.size() < 2 ? 0
                                     : std::sqrt(squares / static_cast<double>(e.size() - 1) /
                                                 static_cast<double>(e.size()));
      return std::pair{mean, se};
    };
    pins[d + "mean"] = [eachPoint, window] {
      eachPoint([&](const Json& p, std::size_t i) {
        EXPECT_NEAR(p["mean"].get<double>(), window(i).first, 1e-12);
      });
    };
    pins[d + "low"] = [eachPoint, window] {
      eachPoint([&](const Json& p, std::size_t i) {
        EXPECT_NEAR(p["low"].get<double>(), window(i).first - 2 * window(i).second, 1e-12);
      });
    };
    pins[d + "high"] = [eachPoint, window] {
      eachPoint([&](const Json& p, std::size_t i) {
        EXPECT_NEAR(p["high"].get<double>(), window(i).first + 2 * window(i).second, 1e-12);
      });
    };
  }
  expectEveryKeyPinned(doc, pins);
}

// korva band's JSON against its CSV of the same samples (the statistics
// recomputed from the rows by their stated rules), its report text and a
// run of the deck as written.
TEST(BandReadBack, EveryKeyIsTheRowsTheTextOrTheDeckAsWritten) {
  TempFolder dir;
  fs::copy_file(sourcePath("examples/slb1.inp"), dir.path / "slb1.inp");
  std::vector<std::string> args = {"band",      "slb1",
                                   "--vary",    "openContent=normal:2",
                                   "--vary",    "rho=uniform:6900:7100",
                                   "--samples", "64",
                                   "--margin",  "1",
                                   "--risk",    "0.05"};
  const CommandResult text = runKorvaCommand(dir.path, args);
  ASSERT_EQ(text.status, 0) << text.err;
  args.insert(args.end(), {"--json", "--force"});
  const CommandResult json = runKorvaCommand(dir.path, args);
  ASSERT_EQ(json.status, 0) << json.err;
  const Json doc = Json::parse(json.out);
  const std::string& t = text.out;
  // Read after both calls, so these are the rows that stand in the folder after the run that wrote
  // the JSON.
  const std::string csv = readFile(dir.path / "slb1-band.csv");
  ASSERT_EQ(runKorvaCommand(dir.path, {"run", "slb1", "-q"}).status, 0);
  const Json run = Json::parse(readFile(dir.path / "slb1.json"));

  // The columns of the rows that hold.
  std::map<std::string, std::vector<double>> column;
  const std::vector<std::string> rows = lines(csv);
  std::vector<std::string> head;
  // The loop tests the stream before reading and not after, so an empty field after the last comma
  // is kept: "a,b," gives three fields. The rows need this, as their size is compared with the
  // header's.
  for (std::stringstream in(rows.at(0)); in.good();) {
    std::string f;
    std::getline(in, f, ',');
    head.push_back(f);
  }
  const std::size_t status =
      static_cast<std::size_t>(std::find(head.begin(), head.end(), "status") - head.begin());
  ASSERT_LT(status, head.size());
  int notOk = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::vector<std::string> f;
    for (std::stringstream in(rows[i]); in.good();) {
      std::string x;
      std::getline(in, x, ',');
      f.push_back(x);
    }
    ASSERT_EQ(f.size(), head.size()) << rows[i];
    // A row whose answer does not hold is counted and left out of the columns, so the statistics
    // below cover the rows that hold, as the document's own do.
    if (f[status] != "ok") {
      ++notOk;
      continue;
    }
    // Starts at 1 to pass over the first column, which stands before the inputs, and skips the
    // status, which is not a number. Anything else in a row that holds has to be a number, or
    // std::stod throws.
    for (std::size_t k = 1; k < f.size(); ++k) {
      if (k != status) column[head[k]].push_back(std::stod(f[k]));
    }
  }
  // The p point by linear interpolation between order statistics, and its
  // error as half the span between p -/+ sqrt(p (1 - p) / n).
  auto point = [](std::vector<double> v, double p) {
    // The vector is a copy, so sorting does not disturb the columns, whose rows must stay aligned
    // for the correlations. It must not be empty.
    std::sort(v.begin(), v.end());
    // The point lies at p times the last index. With 64 values, p = 0.05 gives 3.15: 15 percent of
    // the way from the fourth smallest value to the fifth. The clamp is for pointError, which can
    // ask for less than 0 or more than 1.
    const double at = std::clamp(p, 0.0, 1.0) * static_cast<double>(v.size() - 1);
    const std::size_t k = static_cast<std::size_t>(at);
    return k + 1 >= v.size() ? v.back() : v[k] + (at - static_cast<double>(k)) * (v[k + 1] - v[k]);
  };
  auto pointError = [&point](const std::vector<double>& v, double p) {
    // For p = 0.05 and 64 values this is sqrt(0.0475 / 64) = 0.027, so the error is half the
    // distance between the points at 0.023 and 0.077.
    const double s = std::sqrt(p * (1 - p) / static_cast<double>(v.size()));
    return 0.5 * (point(v, p + s) - point(v, p - s));
  };
  auto near = [](const Json& written, double expected, const std::string& what) {
    // Partly absolute and partly relative, so that values near zero and large ones get a sensible
    // allowance: about 1e-5 around 0 and 1.1e-4 around 10.
    EXPECT_NEAR(written.get<double>(), expected, 1e-5 * (1 + std::fabs(expected))) << what;
  };
  const std::string sel = R"(\(selected\):\n.*\n)";
  std::map<std::string, std::function<void()>> pins = {
      {"format", [&] { EXPECT_EQ(doc["format"], 1); }},
      {"job", textPin(doc, "/job", t, R"(Band of job '(\S+)')")},
      {"samples", [&] { EXPECT_EQ(doc["samples"], static_cast<int>(rows.size()) - 1); }},
      {"seed", [&] { EXPECT_EQ(doc["seed"].get<int>(), std::stoi(match(t, R"(seed (\d+)\))"))); }},
      {"design", [&] { EXPECT_EQ(doc["design"], "latin hypercube"); }},
      {"run_date", [&] { EXPECT_EQ(doc["run_date"], run["run_date"]); }},
      {"not_holding",
       [&] {
         EXPECT_EQ(doc["not_holding"], notOk);
         EXPECT_EQ(doc["not_holding"].get<int>(), std::stoi(match(t, R"(does not hold: (\d+))")));
       }},
      {"inputs[].name",
       [&] {
         // The inputs stand in the order of the --vary options, and their columns follow the first
         // one of the CSV in the same order.
         ASSERT_EQ(doc["inputs"].size(), 2u);
         EXPECT_EQ(doc["inputs"][0]["name"], head[1]);
         EXPECT_EQ(doc["inputs"][1]["name"], head[2]);
       }},
      {"inputs[].distribution",
       [&] {
         EXPECT_EQ(doc["inputs"][0]["distribution"], "normal:2");
         EXPECT_EQ(doc["inputs"][1]["distribution"], "uniform:6900:7100");
       }},
      {"inputs[].deck",
       [&] {
         EXPECT_TRUE(samePrinted(doc["inputs"][0]["deck"], match(t, R"(normal:2, deck (\S+),)")));
         EXPECT_EQ(doc["inputs"][1]["deck"].get<double>(),
                   run["case"]["density_kg_per_m3"].get<double>());
       }},
      {"inputs[].low",
       [&] {
         EXPECT_TRUE(
             samePrinted(doc["inputs"][0]["low"], match(t, R"(normal:2, deck \S+, above (\S+))")));
         EXPECT_TRUE(
             samePrinted(doc["inputs"][1]["low"], match(t, R"(7100, deck \S+, from (\S+))")));
       }},
      {"inputs[].high",
       [&] {
         // A normal distribution as given here has no upper end, so null is expected; its lower
         // end is printed after "above", while the uniform one prints both ends.
         EXPECT_TRUE(doc["inputs"][0]["high"].is_null());
         EXPECT_TRUE(samePrinted(doc["inputs"][1]["high"], match(t, R"(from \S+ to (\S+))")));
       }},
      {"deterministic.holds",
       [&] { EXPECT_EQ(doc["deterministic"]["holds"], run["verdict"]["holds"]); }},
      {"deterministic.tonnes",
       [&] {
         near(doc["deterministic"]["tonnes"], run["downgraded"]["tonnes"].get<double>(), "tonnes");
       }},
  };
  for (const char* key : {"dold", "dnew", "total"}) {
    pins["deterministic." + std::string(key)] = [&, key] {
      near(doc["deterministic"][key], run["selected"][key].get<double>(), key);
    };
  }
  // The selected criterion's, at the top and in its place among every
  // criterion's.
  const int selected = run["selected"]["criterion"].get<int>();
  // Adds the pins of one criterion's statistics under the given prefix. The prefix and the
  // criterion are copied into the pins, since the prefix is a temporary string of the call. The
  // columns of the samples are used by reference.
  auto pinCriterion = [&](const std::string& at, const Json& c) {
    pins[at + "criterion"] = [&, c, at] {
      EXPECT_EQ(c["criterion"], run["selected"]["label"]);
      if (at == "selected.") {
        EXPECT_EQ(c["criterion"].get<std::string>(), match(t, R"(Criterion (\S+) \(selected\))"));
      }
    };
    const std::pair<const char*, const char*> spreads[] = {
        {"dold", "old cut"}, {"dnew", "new cut"}, {"total", "intermixed"}, {"tonnes", "tonnes"}};
    for (const auto& [key, words] : spreads) {
      // The row of the table has five figures after its name: mean, standard deviation and the
      // points at 5, 50 and 95 percent, in groups 1 to 5. Each is checked twice, against the
      // recomputed value and against the printed digits.
      const std::string k = key,
                        line = std::string(words) + R"( +(\S+) +(\S+) +(\S+) +(\S+) +(\S+)\n)";
      const std::vector<double>& v = column[k];
      const std::string p = at + k + ".";
      pins[p + "mean"] = [&, c, k, line] {
        double sum = 0;
        for (double x : v) sum += x;
        near(c[k]["mean"], sum / static_cast<double>(v.size()), k);
        EXPECT_TRUE(samePrinted(c[k]["mean"], match(t, line, 1)));
      };
      pins[p + "sd"] = [&, c, k, line] {
        double sum = 0, sq = 0;
        for (double x : v) sum += x;
        for (double x : v) sq += (x - sum / v.size()) * (x - sum / v.size());
        // Divides by n - 1, the estimate from a sample, so at least two rows have to hold.
        near(c[k]["sd"], std::sqrt(sq / static_cast<double>(v.size() - 1)), k);
        EXPECT_TRUE(samePrinted(c[k]["sd"], match(t, line, 2)));
      };
      const std::pair<const char*, double> points[] = {{"p5", 0.05}, {"p50", 0.5}, {"p95", 0.95}};
      for (int i = 0; i < 3; ++i) {
        const auto [name, q] = points[i];
        pins[p + name] = [&, c, k, line, name, q, i] {
          near(c[k][name], point(v, q), k + name);
          EXPECT_TRUE(samePrinted(c[k][name], match(t, line, 3 + i)));
        };
      }
      pins[p + "p5_error"] = [&, k] { near(c[k]["p5_error"], pointError(v, 0.05), k); };
      pins[p + "p95_error"] = [&, k] { near(c[k]["p95_error"], pointError(v, 0.95), k); };
    }
    // The tonnes for one metre on all strands together, taken from the run as written, whose
    // intermixed length must not be zero. It turns a length into tonnes for the cuts at risk.
    const double perMetre =
        run["downgraded"]["tonnes"].get<double>() / run["selected"]["total"].get<double>();
    const std::string risk =
        R"(Cut at risk (\S+): old cut (\S+) \+/- (\S+), new cut (\S+) \+/- (\S+), intermixed (\S+) m, (\S+) t)";
    const std::string margin =
        R"(Margin (\S+) m: old cut (\S+), new cut (\S+), intermixed (\S+) m, (\S+) t, risk (\S+) old, (\S+) new)";
    // For the selected criterion the document repeats the block at the top level, so its pins are
    // made for both places from one loop. With another prefix the two names would be the same and
    // the second pass would only overwrite the first.
    for (const std::string& r :
         {at + "risk.", at == "selected." ? std::string("risk.") : at + "risk."}) {
      const Json& j = r == "risk." ? doc["risk"] : c["risk"];
      pins[r + "alpha"] = [&, j, risk] { EXPECT_TRUE(samePrinted(j["alpha"], match(t, risk, 1))); };
      pins[r + "dold"] = [&, j, risk] {
        // A risk of 0.05 puts the old cut at the 5 percent point and, below, the new cut at the 95
        // percent point, so both move outwards. These figures and the --risk argument have to be
        // changed together.
        near(j["dold"], point(column["dold"], 0.05), "risk dold");
        EXPECT_TRUE(samePrinted(j["dold"], match(t, risk, 2)));
      };
      pins[r + "dold_error"] = [&, j, risk] {
        near(j["dold_error"], pointError(column["dold"], 0.05), "risk dold error");
        EXPECT_TRUE(samePrinted(j["dold_error"], match(t, risk, 3)));
      };
      pins[r + "dnew"] = [&, j, risk] {
        near(j["dnew"], point(column["dnew"], 0.95), "risk dnew");
        EXPECT_TRUE(samePrinted(j["dnew"], match(t, risk, 4)));
      };
      pins[r + "dnew_error"] = [&, j, risk] {
        near(j["dnew_error"], pointError(column["dnew"], 0.95), "risk dnew error");
        EXPECT_TRUE(samePrinted(j["dnew_error"], match(t, risk, 5)));
      };
      pins[r + "total"] = [&, j, risk] { EXPECT_TRUE(samePrinted(j["total"], match(t, risk, 6))); };
      pins[r + "tonnes"] = [&, j, risk, perMetre] {
        near(j["tonnes"], j["total"].get<double>() * perMetre, "risk tonnes");
        EXPECT_TRUE(samePrinted(j["tonnes"], match(t, risk, 7)));
      };
    }
    for (const std::string& m : {at + "margin.", std::string("margin.")}) {
      const Json& j = m == "margin." ? doc["margin"] : c["margin"];
      // The order is that of the figures in the report's line, so key i is group i + 1: the margin
      // itself is group 1 and the new side's risk group 7.
      const char* keys[] = {"m", "dold", "dnew", "total", "tonnes", "risk_old", "risk_new"};
      for (int i = 0; i < 7; ++i) {
        pins[m + keys[i]] = [&, j, margin, i, key = std::string(keys[i])] {
          EXPECT_TRUE(samePrinted(j[key], match(t, margin, i + 1))) << key;
        };
      }
    }
  };
  pinCriterion("selected.", doc["selected"]);
  // Each input's rank correlation with the cuts, from its column and the
  // cuts' columns, and as the text prints it.
  auto rankOf = [](const std::vector<double>& v) {
    std::vector<double> r(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      // Equal values share the mean of the ranks they take up. For 3, 1, 3 the smallest gets rank
      // 1, and each 3 has one value below it and two equal ones, itself included: 1 + 3 / 2 = 2.5.
      double below = 0, same = 0;
      for (double w : v) {
        below += w < v[i] ? 1 : 0;
        same += w == v[i] ? 1 : 0;
      }
      r[i] = below + (same + 1) / 2;
    }
    return r;
  };
  auto correlation = [&rankOf](const std::vector<double>& x, const std::vector<double>& y) {
    const std::vector<double> a = rankOf(x), b = rankOf(y);
    // Ranks with shared means still add up to n(n + 1) / 2, so their mean is (n + 1) / 2 whatever
    // the ties. The result is the usual correlation of the two rank lists; a column of one
    // constant value would divide by zero.
    const double m = (static_cast<double>(a.size()) + 1) / 2;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      ab += (a[i] - m) * (b[i] - m);
      aa += (a[i] - m) * (a[i] - m);
      bb += (b[i] - m) * (b[i] - m);
    }
    return ab / std::sqrt(aa * bb);
  };
  const std::string driver = R"( +(\S+) \+/- (\S+), (\S+) \+/- (\S+)\n)";
  pins["drivers[].name"] = [&] {
    ASSERT_EQ(doc["drivers"].size(), 2u);
    for (int d = 0; d < 2; ++d) EXPECT_EQ(doc["drivers"][d]["name"], head[1 + d]);
  };
  const char* const driverKeys[] = {"dold", "dold_error", "dnew", "dnew_error"};
  for (int k = 0; k < 4; ++k) {
    pins["drivers[]." + std::string(driverKeys[k])] = [&, k, key = std::string(driverKeys[k])] {
      ASSERT_EQ(doc["drivers"].size(), 2u);
      for (std::size_t d = 0; d < 2; ++d) {
        const Json& j = doc["drivers"][d];
        EXPECT_TRUE(samePrinted(j[key], match(t, "\n  " + head[1 + d] + driver, k + 1))) << key;
        // The first four letters of the key are the cut's name, also for the keys that end in
        // "_error", so value and error are worked out from the same pair of columns.
        const double r = correlation(column[head[1 + d]], column[key.substr(0, 4)]);
        const double n = static_cast<double>(column["dold"].size());
        // The error shrinks as the correlation grows. With 64 rows that hold, 1.06 / sqrt(61) is
        // 0.136, and a correlation of 0.8 leaves (1 - 0.64) of it, about 0.049. More than three
        // rows are needed.
        near(j[key], key.ends_with("_error") ? (1 - r * r) * 1.06 / std::sqrt(n - 3) : r, key);
      }
    };
  }
  // The deck's fingerprint as a sweep of the same deck states it.
  pins["deck_fingerprint"] = [&] {
    // The sweep varies rho over the single value 7000, which is enough to have its JSON written.
    // It runs inside the pin, so the folder has to exist until the pins are done.
    const CommandResult sweep =
        runKorvaCommand(dir.path, {"sweep", "slb1", "--vary", "rho=7000:7000:1", "--force"});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    EXPECT_EQ(doc["deck_fingerprint"],
              Json::parse(readFile(dir.path / "slb1-sweep.json"))["deck_fingerprint"]);
  };
  // The deciding profiles: the positions, elements, limits and the deck's
  // own profiles are the run's; the percent points at each position lie in
  // their order, within the two heats' compositions (a bin of the
  // composition step either side). Band.PercentPoints... holds them to
  // the decks typed at the input's own percent points.
  const Json& profiles = doc["profiles"];
  pins["profiles.criterion"] = [&] { EXPECT_EQ(profiles["criterion"], run["selected"]["label"]); };
  pins["profiles.samples"] = [&] {
    // The percent points are made from the rows that hold, so the others are taken off the number
    // of samples.
    EXPECT_EQ(profiles["samples"].get<int>(), static_cast<int>(rows.size()) - 1 - notOk);
  };
  pins["profiles.positions"] = [&] { EXPECT_EQ(profiles["positions"], run["profiles"]["ds_m"]); };
  // Hands the check three views of one element: the band's entry, the deck's values as the run
  // repeats them, and the run's profiles. They are matched by index, and the pin of the names
  // confirms that the order agrees.
  auto eachElement = [&](const std::function<void(const Json&, const Json&, const Json&)>& f) {
    ASSERT_EQ(profiles["elements"].size(), run["case"]["elements"].size());
    for (std::size_t e = 0; e < profiles["elements"].size(); ++e) {
      f(profiles["elements"][e], run["case"]["elements"][e], run["profiles"]["elements"][e]);
    }
  };
  pins["profiles.elements[].name"] = [&] {
    eachElement([](const Json& b, const Json& c, const Json&) { EXPECT_EQ(b["name"], c["name"]); });
  };
  for (const char* key : {"old_min", "old_max", "new_min", "new_max"}) {
    pins["profiles.elements[]." + std::string(key)] = [&, key] {
      eachElement([&](const Json& b, const Json& c, const Json&) {
        near(b[key], c[key].get<double>(), key);
      });
    };
  }
  pins["profiles.elements[].profiles[].profile"] = [&] {
    // The criterion's profile is a name such as "avg16", or "surface_and_centreline" for the one
    // that looks at two; the joining word tells how many profiles each element must have, and each
    // name has to occur in it.
    const std::string deciding =
        run["criteria"][static_cast<std::size_t>(selected - 1)]["profile"].get<std::string>();
    eachElement([&](const Json& b, const Json&, const Json&) {
      EXPECT_EQ(b["profiles"].size(), deciding.find("_and_") != std::string::npos ? 2u : 1u);
      for (const Json& p : b["profiles"]) {
        EXPECT_NE(deciding.find(p["profile"].get<std::string>()), std::string::npos) << deciding;
      }
    });
  };
  pins["profiles.elements[].profiles[].deck"] = [&] {
    eachElement([](const Json& b, const Json&, const Json& ran) {
      for (const Json& p : b["profiles"])
        EXPECT_EQ(p["deck"], ran[p["profile"].get<std::string>()]);
    });
  };
  for (const char* key : {"p5", "p50", "p95", "low", "high"}) {
    // The five keys share one check that looks at all of them together, so it says nothing about a
    // single key; the failure's message names the one that breaks the order.
    pins["profiles.elements[].profiles[]." + std::string(key)] = [&] {
      eachElement([&](const Json& b, const Json& c, const Json&) {
        // One two-thousandth of the way between the two heats, with 1e-6 for rounding: for heats
        // of 0.180 and 0.060 that is 0.00006 + 0.000001.
        const double bin =
            std::fabs(c["new_heat"].get<double>() - c["old_heat"].get<double>()) / 2000 + 1e-6;
        for (const Json& p : b["profiles"]) {
          const std::size_t n = p["deck"].size();
          for (std::size_t i = 0; i < n; ++i) {
            // Starts far below any composition, so the first comparison passes; after that each
            // value must not be smaller than the one before it, in the order low, p5, p50, p95,
            // high.
            double last = -1e300;
            for (const char* k : {"low", "p5", "p50", "p95", "high"}) {
              EXPECT_GE(p[k][i].get<double>(), last - 1e-6) << k << " at " << i;
              last = p[k][i].get<double>();
            }
          }
          // The new heat can be the lower one, so the two are sorted before they serve as bounds.
          const double lo = std::min(c["old_heat"].get<double>(), c["new_heat"].get<double>());
          const double hi = std::max(c["old_heat"].get<double>(), c["new_heat"].get<double>());
          for (std::size_t i = 0; i < n; ++i) {
            EXPECT_GE(p["low"][i].get<double>(), lo - bin) << i;
            EXPECT_LE(p["high"][i].get<double>(), hi + bin) << i;
          }
        }
      });
    };
  }
  // The other criteria are only in the JSON: each is held to the selected
  // one's shape, and the selected one's place to the selected one itself.
  std::set<std::string> ofCriteria;
  // Takes the paths from the selected criterion but writes them under "criteria[]". A criterion
  // with a field that the selected one does not have then has a path without a pin, and fails.
  leafPaths(doc["selected"], "criteria[]", ofCriteria);
  for (const std::string& path : ofCriteria) {
    pins[path] = [&, path] {
      ASSERT_EQ(doc["criteria"].size(), 5u);
      // The list is in the order of the criterion numbers, so the selected one is found at its
      // number less one and must be equal to the separate copy in every value.
      EXPECT_EQ(doc["criteria"][static_cast<std::size_t>(selected - 1)], doc["selected"]);
      for (const Json& c : doc["criteria"]) {
        EXPECT_LE(c["dold"]["p5"].get<double>(), c["dold"]["p95"].get<double>());
        // The cuts at risk may not lie inside the 5 and 95 percent points of the same criterion.
        // This is a check of order only, since the report does not print these criteria.
        EXPECT_LE(c["risk"]["dold"].get<double>(), c["dold"]["p5"].get<double>());
        EXPECT_GE(c["risk"]["dnew"].get<double>(), c["dnew"]["p95"].get<double>());
      }
    };
  }
  expectEveryKeyPinned(doc, pins);
}

// The same as for the sweep's parameter: failures then name the case by its job and ending instead
// of showing the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << caseName(c); }

INSTANTIATE_TEST_SUITE_P(Decks, ReadBack, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
}  // namespace korva::testing
