#include "slab/slab_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

#include "kinematics/kinematics.h"
#include "run/case_input_support.h"
#include "run/curves.h"
#include "run/cut_levels.h"
#include "run/deck.h"
#include "run/job_setup.h"
#include "slab_fixture.h"
#include "support/temp_folder.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::linesOf;
using testing::MemoryStreams;

// The example deck slb1 read and set up as the run sequence does up to the
// slab stage, without its tundish stage; the slab stage then writes to
// memory buffers.
struct ExampleCase {
  testing::TempFolder tmp;
  testing::MemoryRun m{{.answers = "'slb1'\n"}};
  MemoryStreams mem;
  CaseStore& s = *m.store;

  ExampleCase() {
    fs::copy_file(testing::sourcePath("examples/slb1.inp"), tmp.path / "slb1.inp");
    m.rs.folder = tmp.path;
    setUpJob(s, m.rs);
    readCaseDeck(s, m.rs);
    setUpSpeedCurve(s, m.rs);
    buildCastLengthTable(s);
    setUpTundishCurve(s);
    computeCutLevels(s);
    s.tundishFlag = 0;
    s.heatb = 0;
  }
};

std::size_t at(const std::string& text, const std::string& what) {
  const std::size_t p = text.find(what);
  EXPECT_NE(p, std::string::npos) << what;
  return p;
}

TEST(SlabModel, BannersPrecedeTheirStagesAndProfilesRiseTowardsTheNewGrade) {
  ExampleCase c;
  runSlabAndIntermix(c.s, c.mem.rs);
  const std::string console = c.mem.console();
  const std::string banner = "\n =================================================\n";
  EXPECT_EQ(console.rfind(" \n" + banner + " Backmixing box model running" + banner, 0), 0u);
  EXPECT_LT(at(console, " Backmixing box model running"), at(console, " Strand1d running"));
  EXPECT_LT(at(console, " Strand1d running"), at(console, " Slab model running"));

  // The speed echo opens the stage's .cob records; no inlet history without
  // a tundish stage.
  const std::string cob = c.mem.cob();
  EXPECT_EQ(cob.rfind(" \n uofil -- speed(i,1),speed(i,2)\n", 0), 0u);
  EXPECT_EQ(cob.find("tundv"), std::string::npos);
  EXPECT_LT(at(cob, " uofil"), at(cob, "xbm(i),i=1,nxabm"));

  EXPECT_NEAR(c.s.DS(1), -c.s.domainLeadLength, 1e-4f);
  EXPECT_NEAR(c.s.DS(60), c.s.domainLength - c.s.domainLeadLength, 1e-4f);
  // The surface of the first point froze in the mould before ladle open;
  // its centre, later, took up some new steel.
  EXPECT_EQ(c.s.cSurface(1), 0.0f);
  EXPECT_LT(c.s.cAVG16(1), 0.1f);
  EXPECT_GT(c.s.cAVG16(60), 0.9f);
  for (int i = 2; i <= 60; ++i) {
    EXPECT_GE(c.s.cAVG16(i), c.s.cAVG16(i - 1) - 1e-4f) << i;
    EXPECT_GE(c.s.cCenterline(i), c.s.cCenterline(i - 1) - 1e-4f) << i;
  }
  EXPECT_LT(c.s.dold, c.s.dnew);
  EXPECT_EQ(linesOf(c.mem.rcb()).size(), 7u + 60u);
  EXPECT_EQ(linesOf(c.mem.csf()).size(), 4u + 1u + 60u);
}

TEST(SlabModel, TheInletHistoryKeepsItsOwnRowCount) {
  // A tundish outlet history of 40 rows that delays the new steel: the box
  // model must see those rows and no rows of zeros after them.
  ExampleCase plain;
  runSlabAndIntermix(plain.s, plain.mem.rs);

  ExampleCase c;
  c.s.tundishFlag = 1;
  c.s.ntds = 40;
  for (int i = 1; i <= 40; ++i) {
    const float t = 50.0f * static_cast<float>(i - 1);
    c.s.ctund0(i, 1) = t;
    c.s.ctund0(i, 2) = 1.0f - std::exp(-t / 400.0f);
  }
  runSlabAndIntermix(c.s, c.mem.rs);
  EXPECT_EQ(c.s.ntds, 40);
  EXPECT_EQ(c.s.tundv.count, 40);
  EXPECT_EQ(c.s.tundv(40, 1), c.s.ctund0(40, 1));
  EXPECT_EQ(c.s.tundv(40, 2), c.s.ctund0(40, 2));
  EXPECT_EQ(c.s.tundv(41, 1), 0.0f);
  const std::string cob = c.mem.cob();
  const std::size_t echo = at(cob, " uofil -- tundv(i,1),tundv(i,2)\n");
  const auto rows = linesOf(cob.substr(echo));
  EXPECT_EQ(rows[40].substr(0, 12), "          40");
  EXPECT_EQ(rows[41], " ");
  // The mixing in the tundish moves both cuts towards the new grade.
  EXPECT_GT(c.s.dold, plain.s.dold + 1.0f);
  EXPECT_GT(c.s.dnew, plain.s.dnew + 1.0f);
}

TEST(SlabModel, BoxRegionBeyondTheMetallurgicalLengthStopsBeforeTheBanners) {
  ExampleCase c;
  c.s.boxLen1 = 60.0f;
  EXPECT_THROW(runSlabAndIntermix(c.s, c.mem.rs), FatalStop);
  const std::string console = c.mem.console();
  EXPECT_EQ(console.rfind("\n ==========================================================\n"
                          " |ERROR:   Box model region exceeds metallurgical length! |\n",
                          0),
            0u);
  EXPECT_EQ(console.find("running"), std::string::npos);
  EXPECT_NE(console.find("Stop - Program terminated.\n"), std::string::npos);
  EXPECT_NE(c.mem.out().find("|ERROR:"), std::string::npos);
  EXPECT_NE(c.mem.dst().find("|ERROR:"), std::string::npos);
  EXPECT_EQ(c.mem.rcb(), "");
  EXPECT_EQ(c.mem.cob().find("xbm"), std::string::npos);
}

TEST(SlabModel, ProfilesThatAreNotNumbersStopTheRunBeforeTheReport) {
  // A density of 0 with the heat boundary computed from the tundish content
  // spreads that content over strands of no weight: the heat boundary, and
  // with it every distance from it, is infinite.
  ExampleCase c;
  c.s.heatb = std::numeric_limits<float>::infinity();
  EXPECT_THROW(runSlabAndIntermix(c.s, c.mem.rs), FatalStop);
  const std::string console = c.mem.console();
  EXPECT_NE(console.find(" Error: the composition profiles hold values that are not numbers"),
            std::string::npos)
      << console;
  EXPECT_NE(c.mem.dst().find("are not numbers"), std::string::npos);
  EXPECT_NE(c.mem.out().find("are not numbers"), std::string::npos);
  EXPECT_EQ(c.mem.dst().find("Mixing length is"), std::string::npos);
  EXPECT_NE(console.find("Stop - Program terminated.\n"), std::string::npos);

  // The example itself passes the check.
  ExampleCase ok;
  runSlabModel(ok.s, ok.mem.rs);
  checkProfilesAreNumbers(ok.s, ok.mem.rs);
}

}  // namespace
}  // namespace korva
