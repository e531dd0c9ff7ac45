#include "slab/intermix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "run/cut_levels.h"
#include "slab_fixture.h"

namespace korva {
namespace {

using testing::linesOf;
using testing::MemoryStreams;

// 0 up to point 20, a ramp of 0.05 per point, 1 from point 40.
float ramp(int i) { return std::clamp(0.05f * static_cast<float>(i - 20), 0.0f, 1.0f); }

void setElement(CaseStore& s, int e, const char* name, float cOld, float oldMin, float oldMax,
                float cNew, float newMin, float newMax) {
  ElementSpec& el = s.elements(e);
  el.name.set(name);
  el.cOld = cOld;
  el.oldMin = oldMin;
  el.oldMax = oldMax;
  el.cNew = cNew;
  el.newMin = newMin;
  el.newMax = newMax;
}

// DS from -10 m in steps of 0.5 m; the surface leads the centreline by three
// points. Carbon rises (its new grade starts at 0.7, the highest new-grade
// level), manganese falls (its old grade ends at 0.2, the lowest old-grade
// level), chromium is the same in both heats and inside both grades.
std::unique_ptr<CaseStore> reportStore() {
  auto s = newCaseStore();
  for (int i = 1; i <= 60; ++i) {
    s->DS(i) = -10.0f + 0.5f * static_cast<float>(i - 1);
    s->cCenterline(i) = ramp(i);
    s->cSurface(i) = ramp(i + 3);
    s->cAVGCS(i) = (s->cCenterline(i) + s->cSurface(i)) * 0.5f;
    s->cAVG16(i) = ramp(i + 1);
  }
  s->elementCount = 3;
  setElement(*s, 1, "C", 0.10f, 0.08f, 0.13f, 0.20f, 0.17f, 0.23f);
  setElement(*s, 2, "Mn", 1.0f, 0.9f, 1.1f, 0.5f, 0.4f, 0.7f);
  setElement(*s, 3, "Cr", 0.3f, 0.2f, 0.4f, 0.3f, 0.2f, 0.4f);
  computeCutLevels(*s);
  s->criterionChoice = 1;
  return s;
}

struct TableRow {
  std::string name;
  float dold, dnew, dist;
  std::string tag;
};

// The rows of criterion k's table in the .dst text: one per element, then
// the summary row.
std::vector<TableRow> criterionTable(const std::string& dst, int k, int elements) {
  const auto lines = linesOf(dst);
  const std::string head = "Criterion " + std::to_string(k) + " (";
  auto it = std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.rfind(head, 0) == 0; });
  EXPECT_NE(it, lines.end()) << head;
  std::vector<TableRow> rows;
  if (it == lines.end()) return rows;
  it += 2;  // the column header
  for (int r = 0; r <= elements && it != lines.end(); ++r, ++it) {
    const std::string& l = *it;
    EXPECT_GE(l.size(), 54u) << l;
    if (l.size() < 54) break;
    rows.push_back({l.substr(0, 6), std::strtof(l.substr(12, 8).c_str(), nullptr),
                    std::strtof(l.substr(26, 8).c_str(), nullptr),
                    std::strtof(l.substr(40, 8).c_str(), nullptr),
                    l.size() >= 60 ? l.substr(54, 6) : std::string()});
  }
  return rows;
}

TEST(IntermixReport, CriticalElementsCarryTheOverallCutsInEveryTable) {
  auto s = reportStore();
  ASSERT_EQ(s->oldCritIndex, 2);
  ASSERT_EQ(s->newCritIndex, 1);
  MemoryStreams m;
  intermixReport(*s, m.rs);
  const char* labels[] = {"   A16", "   Acs", "   Ccs", "   Csf", "   Cct"};
  for (int k = 1; k <= 5; ++k) {
    const auto rows = criterionTable(m.dst(), k, 3);
    ASSERT_EQ(rows.size(), 4u) << k;
    EXPECT_EQ(rows[0].name, "C     ");
    EXPECT_EQ(rows[0].tag, "e     ");
    EXPECT_EQ(rows[1].tag, "s     ");
    EXPECT_EQ(rows[2].tag, "none  ");
    EXPECT_EQ(rows[3].name, labels[k - 1]) << k;
    EXPECT_EQ(rows[3].tag, "");
    EXPECT_EQ(rows[1].dold, rows[3].dold) << k;  // Mn sets the old cut
    EXPECT_EQ(rows[0].dnew, rows[3].dnew) << k;  // C sets the new cut
    EXPECT_NEAR(rows[3].dist, rows[3].dnew - rows[3].dold, 2e-3f);
    // Chromium lies inside both grades: it causes no intermixed length.
    EXPECT_EQ(rows[2].dist, 0.0f) << k;
  }
  // The left-behind levels are those of the cut levels.
  EXPECT_EQ(s->elements(2).oldLimitDimless, s->oldCutLevel);
  EXPECT_EQ(s->elements(1).newLimitDimless, s->newCutLevel);
}

TEST(IntermixReport, SelectedCriterionIsReturned) {
  // Worked out on the ramps of reportStore (DS = -10 + 0.5 (i - 1), levels
  // 0.2 and 0.7): cAVG16 = 0.05 (i - 19) reaches 0.2 at point 23 and 0.7 at
  // point 33; cAVGCS = 0.05 (i - 18.5) reaches them half-way after points 22
  // and 32; the centreline 0.05 (i - 20) at points 24 and 34, and for
  // criterion 3 it is the lower curve; the surface 0.05 (i - 17) at points
  // 21 and 31.
  struct Case {
    float dold, dnew;
  } cases[] = {{1.0f, 6.0f}, {0.75f, 5.75f}, {1.5f, 6.5f}, {0.0f, 5.0f}, {1.5f, 6.5f}};
  for (int k = 1; k <= 5; ++k) {
    auto s = reportStore();
    s->criterionChoice = k;
    MemoryStreams m;
    intermixReport(*s, m.rs);
    EXPECT_NEAR(s->dold, cases[k - 1].dold, 1e-4f) << k;
    EXPECT_NEAR(s->dnew, cases[k - 1].dnew, 1e-4f) << k;
    const auto rows = criterionTable(m.dst(), k, 3);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NEAR(rows[3].dold, cases[k - 1].dold, 5e-4f) << k;
    EXPECT_NEAR(rows[3].dnew, cases[k - 1].dnew, 5e-4f) << k;
    EXPECT_NEAR(rows[3].dist, cases[k - 1].dnew - cases[k - 1].dold, 5e-4f) << k;
  }
}

TEST(IntermixReport, ElementRowsWorkedOutByHand) {
  // Criterion 1 on cAVG16 = 0.05 (i - 19): carbon leaves its old grade at
  // 0.3 (point 25, DS 2 m) and meets its new grade at 0.7 (6 m); manganese
  // at 0.2 (1 m) and 0.6 (5 m); chromium never leaves its old grade (the end
  // of the domain, 19.5 m) and always meets its new one (the start, -10 m).
  auto s = reportStore();
  MemoryStreams m;
  intermixReport(*s, m.rs);
  const auto rows = criterionTable(m.dst(), 1, 3);
  ASSERT_EQ(rows.size(), 4u);
  const TableRow want[] = {{"C     ", 2.0f, 6.0f, 4.0f, "e     "},
                           {"Mn    ", 1.0f, 5.0f, 4.0f, "s     "},
                           {"Cr    ", 19.5f, -10.0f, 0.0f, "none  "},
                           {"   A16", 1.0f, 6.0f, 5.0f, ""}};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(rows[r].name, want[r].name);
    EXPECT_NEAR(rows[r].dold, want[r].dold, 5e-4f) << want[r].name;
    EXPECT_NEAR(rows[r].dnew, want[r].dnew, 5e-4f) << want[r].name;
    EXPECT_NEAR(rows[r].dist, want[r].dist, 5e-4f) << want[r].name;
    EXPECT_EQ(rows[r].tag, want[r].tag);
  }
}

TEST(IntermixReport, DomainWarningAtTheEndsOfTheDomain) {
  // Criterion 1's cuts against the ends of the domain, DS(1) = -10 m and
  // DS(60) = 19.5 m: a cut at an end warns, one just inside does not.
  struct Case {
    const char* name;
    void (*shape)(CaseStore&);
    bool warns;
  } cases[] = {
      {"old level met at the first point",
       [](CaseStore& s) { s.cAVG16(1) = s.oldCutLevel; }, true},
      {"old level met between the first two points",
       [](CaseStore& s) {
         s.cAVG16(1) = s.oldCutLevel - 0.01f;
         s.cAVG16(2) = s.oldCutLevel + 0.01f;
       },
       false},
      {"new level never met",
       [](CaseStore& s) {
         for (int i = 1; i <= 60; ++i) s.cAVG16(i) = std::min(s.cAVG16(i), 0.6f);
       },
       true},
      {"new level met between the last two points",
       [](CaseStore& s) {
         for (int i = 1; i <= 60; ++i) s.cAVG16(i) = i <= 50 ? 0.0f : 0.3f;
         s.cAVG16(59) = 0.65f;
         s.cAVG16(60) = 0.75f;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = reportStore();
    c.shape(*s);
    MemoryStreams m;
    intermixReport(*s, m.rs);
    if (std::string(c.name) == "old level met at the first point") {
      EXPECT_EQ(s->dold, s->DS(1));
    }
    const char* warning = "WARNING: Mixing range exceeds simulation domain!";
    EXPECT_EQ(m.console().find(warning) != std::string::npos, c.warns) << m.console();
    EXPECT_EQ(m.out().find(warning) != std::string::npos, c.warns);
    EXPECT_EQ(m.dst().find(warning) != std::string::npos, c.warns);
  }
}

TEST(IntermixReport, BoxesRelativeToTheMeniscusAtLadleOpen) {
  auto s = reportStore();
  MemoryStreams m;
  intermixReport(*s, m.rs);
  // Criterion 1: the 16-point average reaches 0.2 at DS = 1 m and 0.7 at 6 m.
  const std::string dstBox =
      "\n"
      "===========================================================\n"
      "| Mixing length is        From old cut=    1.00 m         |\n"
      "|   5.000 m (total)         To new cut=    6.00 m         |\n"
      "|                                                         |\n"
      "| Relative to transition point (meniscus at ladle open)   |\n"
      "|                                                         |\n"
      "| Mn     is critical at old cut (dold)                    |\n"
      "| C      is critical at new cut (dnew)                    |\n"
      "===========================================================\n";
  const std::string diagramStart = "\n           Old cut      New cut\n";
  EXPECT_EQ(m.dst().rfind(dstBox + diagramStart, 0), 0u);
  EXPECT_EQ(m.dst().find("Relative to meniscus at ladle open"), std::string::npos);
  const std::string outBox =
      "|    5.00 m (total)         To new cut=    6.00 m         |\n";
  EXPECT_NE(m.out().find(outBox), std::string::npos);
  EXPECT_NE(m.out().find(" See .dst file for more info     \n"), std::string::npos);
  EXPECT_EQ(m.out().find("Criterion"), std::string::npos);
  // Nothing outside the domain: no warning, nothing on the console.
  EXPECT_EQ(m.console(), "");
  EXPECT_EQ(m.out().find("WARNING"), std::string::npos);
}

TEST(IntermixReport, HeatBoundaryShiftsTheSecondBox) {
  auto s = reportStore();
  s->heatb = 2.5f;
  s->tperm = 1.75f;
  MemoryStreams m;
  intermixReport(*s, m.rs);
  const std::string dst = m.dst();
  EXPECT_NE(dst.find("| Relative to transition point (heat boundary)            |\n"),
            std::string::npos);
  const std::string meniscusBox =
      "\n"
      "==========================================================\n"
      "| Mixing length is        From old cut=    3.50 m         |\n"
      "|                           To new cut=    8.50 m         |\n"
      "|                                                         |\n"
      "| Relative to meniscus at ladle open                      |\n"
      "|                                                         |\n"
      "|    Strand weight, tperm,                                |\n"
      "|          (per unit cast length):    1.75 tonnes/m       |\n"
      "|    Heat boundary offset distance, heatb                 |\n"
      "|          (above meniscus at ladle open):    2.50 m      |\n"
      "==========================================================\n"
      "\n"
      "dold:  end of old grade (start of intermixed slab/bloom)\n";
  EXPECT_NE(dst.find(" See .dst file for more info     \n" + meniscusBox), std::string::npos);
  EXPECT_EQ(m.out().find("Relative to meniscus"), std::string::npos);
}

TEST(IntermixReport, NewCutBeforeOldCutGivesANegativeTotal) {
  auto s = std::make_unique<CaseStore>(*reportStore());
  // One rising element whose new grade (from 0.2) starts before its old
  // grade ends (0.8).
  s->elementCount = 1;
  setElement(*s, 1, "Si", 0.10f, 0.0f, 0.18f, 0.20f, 0.12f, 0.3f);
  computeCutLevels(*s);
  ASSERT_LT(s->newCutLevel, s->oldCutLevel);
  MemoryStreams m;
  intermixReport(*s, m.rs);
  EXPECT_LT(s->dnew, s->dold);
  // cAVG16 reaches 0.2 at DS = 1 m and 0.8 at 7 m.
  EXPECT_NE(m.dst().find("|  -6.000 m (total)         To new cut=    1.00 m         |\n"),
            std::string::npos);
  EXPECT_NE(m.out().find("|   -6.00 m (total)"), std::string::npos);
  const auto rows = criterionTable(m.dst(), 1, 1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].tag, "s&e   ");
  EXPECT_EQ(rows[0].dist, 0.0f);  // the element's own row
  EXPECT_EQ(rows[1].dist, 0.0f);
}

TEST(IntermixReport, CutsOutsideTheDomainWarnInEveryLog) {
  auto s = reportStore();
  for (int i = 1; i <= 60; ++i) s->cAVG16(i) = std::min(ramp(i), 0.6f);  // never reaches 0.7
  MemoryStreams m;
  intermixReport(*s, m.rs);
  EXPECT_FLOAT_EQ(s->dnew, s->DS(60));
  const std::string warning =
      "\n"
      " ==========================================================\n"
      " |WARNING: Mixing range exceeds simulation domain!,       |\n"
      " |         Please check the input data carefully!         |\n"
      " |         (especially the simulated domain length)       |\n"
      " |                                                        |\n"
      " |The simulated length is from  -10.000 m to   19.500 m   |\n"
      " |The mixing range is from        1.500 m to   19.500 m   |\n"
      " ==========================================================\n";
  EXPECT_EQ(m.console(), warning);
  EXPECT_EQ(m.out().rfind(warning, 0), 0u);
  EXPECT_EQ(m.dst().rfind(warning, 0), 0u);
}

TEST(IntermixReport, ProfileFilesCloseTheReport) {
  auto s = reportStore();
  MemoryStreams m;
  intermixReport(*s, m.rs);
  EXPECT_EQ(linesOf(m.av1()).size(), 5u + 1u + 60u);
  EXPECT_EQ(linesOf(m.csf()).size(), 4u + 1u + 60u);
}

}  // namespace
}  // namespace korva
