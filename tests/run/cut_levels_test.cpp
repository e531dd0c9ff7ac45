/*
 * Checks how grade limits become cut levels on a dimensionless scale, where 0 is the old heat's
 * composition and 1 the new heat's. Limits are worked out per element, then the elements of a case
 * are combined into one level for each side, with the element that set it. The last test starts
 * from levels already in the store and checks how they are reported and written as lines to the
 * job's .min and .max files.
 */
#include "run/cut_levels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/case_input_support.h"
#include "support/temp_folder.h"

namespace korva {
namespace {

using testing::MemoryRun;
using testing::readFile;
using testing::TempFolder;

// Arguments run old heat first, then new, each as composition, minimum, maximum.
ElementSpec element(const char* name, float cOld, float oldMin, float oldMax, float cNew,
                    float newMin, float newMax) {
  ElementSpec e;
  e.name.set(name);
  e.cOld = cOld, e.oldMin = oldMin, e.oldMax = oldMax;
  e.cNew = cNew, e.newMin = newMin, e.newMax = newMax;
  return e;
}

// A rising element is bounded by the old maximum and the new minimum: Mn gives (0.9 - 0.8) / 0.5 =
// 0.2 and (1.2 - 0.8) / 0.5 = 0.8. A falling one uses the opposite limits. Equal compositions
// would divide by zero, so plus or minus 1e20 stands for a limit that is met everywhere or
// nowhere.
TEST(DimlessLimits, RisingFallingAndEqualCompositions) {
  struct Case {
    const char* name;
    ElementSpec e;
    float oldLimit, newLimit;
  };
  const Case cases[] = {
      {"rising", element("Mn", 0.8f, 0.7f, 0.9f, 1.3f, 1.2f, 1.4f), 0.2f, 0.8f},
      {"falling", element("C", 0.18f, 0.16f, 0.20f, 0.08f, 0.06f, 0.10f), 0.2f, 0.8f},
      {"equal, inside both grades", element("Ni", 0.1f, 0.0f, 0.2f, 0.1f, 0.05f, 0.15f), 1e20f,
       -1e20f},
      {"equal, outside the old grade", element("Ni", 0.1f, 0.15f, 0.2f, 0.1f, 0.05f, 0.15f), -1e20f,
       -1e20f},
      {"equal, outside the new grade", element("Ni", 0.1f, 0.0f, 0.2f, 0.1f, 0.12f, 0.15f), 1e20f,
       1e20f},
      {"equal, on the limits", element("Ni", 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f), 1e20f, -1e20f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DimlessLimits l = elementDimlessLimits(c.e);
    // The tolerance grows with the expected value, because an absolute 1e-5 means nothing beside
    // 1e20.
    EXPECT_NEAR(l.oldLimit, c.oldLimit, 1e-5f * std::max(1.0f, std::fabs(c.oldLimit)));
    EXPECT_NEAR(l.newLimit, c.newLimit, 1e-5f * std::max(1.0f, std::fabs(c.newLimit)));
  }
}

struct LevelCase {
  const char* name;
  std::vector<ElementSpec> elements;
  float oldLevel, newLevel;
  int oldCrit, newCrit;
};

// The old level is the smallest old limit, starting from 1, and the new level the largest new
// limit, starting from 0. Cr, at 1.25 and -0.25, changes neither, so the critical index stays at
// 1. An old limit equal to the current level takes over, a new one does not, which is why two
// equal elements give 2 and 1.
TEST(CutLevels, LevelsAndCriticalElements) {
  const ElementSpec mn = element("Mn", 0.8f, 0.7f, 0.9f, 1.3f, 1.2f, 1.4f);      // 0.2 / 0.8
  const ElementSpec si = element("Si", 0.25f, 0.15f, 0.35f, 0.05f, 0.0f, 0.1f);  // 0.5 / 0.75
  const ElementSpec cr = element("Cr", 0.05f, 0.0f, 0.3f, 0.25f, 0.0f, 0.35f);   // 1.25 / -0.25
  const ElementSpec one = element("Cu", 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 2.0f);     // 1 / 0
  const ElementSpec same = element("Ni", 0.1f, 0.0f, 0.2f, 0.1f, 0.05f, 0.15f);
  const ElementSpec sameOut = element("Ni", 0.1f, 0.15f, 0.2f, 0.1f, 0.05f, 0.15f);
  const LevelCase cases[] = {
      {"single element", {si}, 0.5f, 0.75f, 1, 1},
      {"most demanding on each side", {si, mn}, 0.2f, 0.8f, 2, 2},
      {"old tie goes to the later, new tie to the earlier", {mn, mn}, 0.2f, 0.8f, 2, 1},
      {"old grade covering the transition leaves the level at 1", {cr, cr}, 1.0f, 0.0f, 1, 1},
      {"old limit exactly 1 is critical", {cr, one}, 1.0f, 0.0f, 2, 1},
      {"unchanged element inside its grades moves nothing", {si, same, mn}, 0.2f, 0.8f, 3, 3},
      {"unchanged element outside its old grade forces the old cut",
       {si, sameOut},
       -1e20f,
       0.75f,
       2,
       1},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    CaseStore s;
    s.elementCount = static_cast<int>(c.elements.size());
    for (int i = 1; i <= s.elementCount; ++i)
      s.elements(i) = c.elements[static_cast<size_t>(i - 1)];
    computeCutLevels(s);
    EXPECT_NEAR(s.oldCutLevel, c.oldLevel, 1e-5f * std::max(1.0f, std::fabs(c.oldLevel)));
    EXPECT_NEAR(s.newCutLevel, c.newLevel, 1e-5f);
    EXPECT_EQ(s.oldCritIndex, c.oldCrit);
    EXPECT_EQ(s.newCritIndex, c.newCrit);
    EXPECT_EQ(s.oldCritName, s.elements(c.oldCrit).name);
    EXPECT_EQ(s.newCritName, s.elements(c.newCrit).name);
  }
}

TEST(CutLevels, LimitLinesAndFilesReplacedWithoutAsking) {
  TempFolder tmp;
  testing::writeFile(tmp.path / "ab12.min", "old content that must go\n");
  MemoryRun m;
  m.rs.folder = tmp.path;
  CaseStore& s = *m.store;
  s.jobId.set("ab12");
  s.oldCutLevel = 0.25f;
  s.newCutLevel = 0.75f;
  // The first and last distances set the ends of the lines: .min runs from -12.5 to 0 at the old
  // level, .max from 0 to 30 at the new level.
  s.DS(1) = -12.5f;
  s.DS(60) = 30.0f;
  writeCutLevels(s, m.rs);
  const std::string lines =
      " Lower concentration limit for all elements is:    2.500000E-01\n"
      " Upper concentration limit for all elements is:    7.500000E-01\n";
  EXPECT_EQ(m.dst(), lines);
  EXPECT_EQ(m.console(), lines);
  // Both files are still open in the run streams, so they are flushed before being read back.
  m.rs.minFile->flush();
  m.rs.maxFile->flush();
  EXPECT_EQ(readFile(tmp.path / "ab12.min"),
            "# Lower concentration limit for elements\n"
            "      -12.500000   2.500000E-01\n"
            "      0.0          2.500000E-01\n");
  EXPECT_EQ(readFile(tmp.path / "ab12.max"),
            "# Upper concentration limit for elements\n"
            "      0.0          7.500000E-01\n"
            "       30.000000   7.500000E-01\n");
}

}  // namespace
}  // namespace korva
