// The shipped decks with one line deleted or one line duplicated, every line
// in turn: the deck is read by position, so each such deck is refused with a
// message about the line where the shift is (within three lines of it) or
// one that says a line is missing or added above, or it gives the results
// of the deck as shipped. None runs to another answer.
//
// Deleting a row inside the element, casting-speed or tundish-content list
// (a ">" row) leaves a valid deck with another answer; those variants are
// left out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/korva_process.h"

namespace korva::testing {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The blank deck with every <...> filled in turn from the words below, the
// values of examples/slb1.inp; "=" leaves a comment's placeholder as it
// stands.
std::string filledTemplate() {
  const char* const kValues[] = {
      "Filled-in-template =",
      "C 0.180 0.160 0.200 0.060 0.040 0.080",
      "Mn 0.750 0.650 0.900 1.450 1.350 1.550",
      "Si 0.250 0.150 0.350 0.020 0.000 0.050",
      "Cr 0.050 0.000 0.300 0.250 0.150 0.350",
      "1000 1.10 1024 1.10 1028 1.00 1040 1.00 1046 1.10 1130 1.10",
      "1030 55 1034 45 1038 35 1044 45 1050 55 1100 55",
      "2 0.23 1.32 = -1 0 0.0 3",
      "3000.0 2 5 1 4 3 6 -1",
      "0.0 0.40 0.15 0.15 0.05 0.15 0.10",
      "1.5 2.0 0.003 0.5 0.5 0.7 5.0 25.0 0.001 7000.0 -1",
  };
  std::vector<std::string> values;
  for (const char* line : kValues) {
    std::istringstream words(line);
    for (std::string w; words >> w;) values.push_back(w);
  }
  const std::string blank = readFile(sourcePath("docs/deck-template.inp"));
  const std::regex placeholder("<[^>]*>");
  std::string out;
  std::size_t k = 0;
  auto at = blank.cbegin();
  for (std::sregex_iterator m(blank.begin(), blank.end(), placeholder), end; m != end; ++m, ++k) {
    out.append(at, (*m)[0].first);
    EXPECT_LT(k, values.size());
    out += k < values.size() && values[k] != "=" ? values[k] : m->str();
    at = (*m)[0].second;
  }
  out.append(at, blank.cend());
  EXPECT_EQ(k, values.size()) << "the template's placeholders changed";
  return out;
}

struct Deck {
  std::string job;
  std::vector<std::pair<std::string, std::string>> files;  // name, text
};

struct Variant {
  const Deck* deck;
  std::size_t file;  // which file of the deck changes
  int line;          // 1-based
  bool duplicated;   // or deleted
};

std::string describe(const Variant& v) {
  return v.deck->files[v.file].first + " line " + std::to_string(v.line) +
         (v.duplicated ? " duplicated" : " deleted");
}

void writeDeck(const fs::path& dir, const Deck& d, const Variant* v) {
  for (std::size_t f = 0; f < d.files.size(); ++f) {
    std::string text = d.files[f].second;
    if (v != nullptr && v->file == f) {
      std::vector<std::string> lines = linesOf(text);
      const auto at = lines.begin() + (v->line - 1);
      if (v->duplicated) {
        lines.insert(at, *at);
      } else {
        lines.erase(at);
      }
      text = joined(lines);
    }
    writeFile(dir / d.files[f].first, text);
  }
}

// The results a complete run leaves that its answer lives in.
std::string results(const fs::path& dir, const std::string& job) {
  return readFile(dir / (job + ".dst")) + readFile(dir / (job + ".csv"));
}

// Empty when the variant is refused at a line near its change or with a
// shift message, or runs to the deck's own results; else what went wrong.
std::string verdict(const Variant& v, const std::string& expected) {
  TempFolder dir;
  writeDeck(dir.path, *v.deck, &v);
  const CommandResult c = runKorvaCommand(dir.path, {"check", "-q", v.deck->job});
  if (c.status == 0) {
    const CommandResult r = runKorvaCommand(dir.path, {"run", "-q", v.deck->job});
    if (r.status != 0) return "check passes but run ends with " + std::to_string(r.status);
    if (results(dir.path, v.deck->job) != expected) return "runs to another answer";
    return {};
  }
  if (c.status != 1) return "status " + std::to_string(c.status) + "\n" + c.err;
  std::string error;
  for (const std::string& l : linesOf(c.err)) {
    if (l.find("rror") != std::string::npos) {
      error = l;
      break;
    }
  }
  if (error.empty()) return "no error line:\n" + c.err;
  if (error.find("missing or added above") != std::string::npos ||
      error.find("may have been added") != std::string::npos) {
    return {};
  }
  const std::string& name = v.deck->files[v.file].first;
  const std::regex where(R"((\S+) line (\d+))");
  for (std::sregex_iterator m(error.begin(), error.end(), where), end; m != end; ++m) {
    if ((*m)[1].str() == name && std::abs(std::stoi((*m)[2].str()) - v.line) <= 3) return {};
  }
  return "refused far from the change: " + error;
}

TEST(LineShift, EveryDeletedOrDuplicatedLineIsCaughtOrChangesNothing) {
  auto example = [](const std::string& name) { return readFile(sourcePath("examples/" + name)); };
  const std::vector<Deck> decks = {
      {"slb1", {{"slb1.inp", example("slb1.inp")}}},
      {"slb2", {{"slb2.inp", example("slb2.inp")}, {"slb2model.dat", example("slb2model.dat")}}},
      {"blm1", {{"blm1.inp", example("blm1.inp")}}},
      {"tmpl", {{"tmpl.inp", filledTemplate()}}},
  };
  std::vector<std::string> expected;
  std::vector<Variant> variants;
  for (const Deck& d : decks) {
    TempFolder dir;
    writeDeck(dir.path, d, nullptr);
    const CommandResult r = runKorvaCommand(dir.path, {"run", "-q", d.job});
    ASSERT_EQ(r.status, 0) << d.job << "\n" << r.err;
    expected.push_back(results(dir.path, d.job));
    for (std::size_t f = 0; f < d.files.size(); ++f) {
      const std::vector<std::string> lines = linesOf(d.files[f].second);
      for (int n = 1; n <= static_cast<int>(lines.size()); ++n) {
        const std::string& l = lines[n - 1];
        const bool listRow =
            l.find_first_not_of(' ') != std::string::npos && l[l.find_first_not_of(' ')] == '>';
        if (!listRow) variants.push_back({&d, f, n, false});
        variants.push_back({&d, f, n, true});
      }
    }
  }
  // Each deck's every line, twice but for the list rows: none was lost.
  ASSERT_GT(variants.size(), 700u);
  std::vector<std::string> faults(variants.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < variants.size(); i = next++) {
        const Variant& v = variants[i];
        faults[i] = verdict(v, expected[static_cast<std::size_t>(v.deck - decks.data())]);
      }
    });
  }
  for (std::thread& t : workers) t.join();
  for (std::size_t i = 0; i < variants.size(); ++i) {
    EXPECT_EQ(faults[i], "") << describe(variants[i]);
  }
}

}  // namespace
}  // namespace korva::testing
