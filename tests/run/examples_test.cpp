// The shipped example decks read as their comments say.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kinematics/kinematics.h"
#include "run/case_input_support.h"
#include "run/curves.h"
#include "run/deck.h"
#include "run/job_setup.h"
#include "support/temp_folder.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::MemoryRun;
using testing::TempFolder;

struct ExampleRun {
  TempFolder tmp;
  MemoryRun m;
  explicit ExampleRun(const std::string& job) : m({.answers = "'" + job + "'\n"}) {
    for (const char* f : {"slb1.inp", "slb2.inp", "slb2model.dat", "blm1.inp"}) {
      fs::copy_file(testing::sourcePath(std::string("examples/") + f), tmp.path / f);
    }
    m.rs.folder = tmp.path;
    setUpJob(*m.store, m.rs);
    readCaseDeck(*m.store, m.rs);
    setUpSpeedCurve(*m.store, m.rs);
    buildCastLengthTable(*m.store);
    setUpTundishCurve(*m.store);
  }
};

TEST(Examples, Slb1ReadsTheCaseItDescribes) {
  ExampleRun r("slb1");
  const CaseStore& s = *r.m.store;
  EXPECT_EQ(s.elementCount, 4);
  EXPECT_EQ(s.elements(4).name, FixedText<6>("Cr"));
  EXPECT_EQ(s.nstrand, 2);
  EXPECT_FLOAT_EQ(s.sectionDim1, 0.23f);
  EXPECT_FLOAT_EQ(s.sectionDim2, 1.32f);
  EXPECT_EQ(s.tundishMode, -1);
  EXPECT_EQ(s.criterionChoice, 3);
  EXPECT_FLOAT_EQ(s.tendbm, 3000);
  EXPECT_EQ(s.vfRowCount, s.tundVolume.count);
  EXPECT_FLOAT_EQ(s.boxLen1, 1.5f);
  EXPECT_FLOAT_EQ(s.boxLen2, 2.0f);
  EXPECT_FLOAT_EQ(s.akshll, 0.003f);
  EXPECT_FLOAT_EQ(s.fracsh, 0.7f);
  EXPECT_FLOAT_EQ(s.domainLeadLength, 5);
  EXPECT_FLOAT_EQ(s.domainLength, 25);
  EXPECT_FLOAT_EQ(s.rho, 7000);
  EXPECT_FLOAT_EQ(s.heatBoundaryOption, -1);
  EXPECT_FLOAT_EQ(s.lastContentTonnes, 55);
  EXPECT_FLOAT_EQ(s.vcmax, 1.1f / 60);
  EXPECT_EQ(s.speedVaries, 0);
  EXPECT_FLOAT_EQ(s.speed(s.ladleOpenPoint, 1), 0.0f);
  // Full solidification at 0.003 t^0.5 for the half thickness of 0.115 m
  // takes about 1470 s: a metallurgical length of tens of metres, well
  // beyond the box region.
  const float tSolid = (0.115f / 0.003f) * (0.115f / 0.003f);
  EXPECT_GT(tSolid * s.vcmax, 20.0f);
  EXPECT_GT(tSolid * s.vcmax, s.boxLen1 + s.boxLen2);
  const std::string con = r.m.console();
  EXPECT_EQ(con.find("Input error"), std::string::npos) << con;
  EXPECT_EQ(con.find("ERROR"), std::string::npos);
}

TEST(Examples, Slb2KeepsTheSameModelSectionInItsDataFile) {
  ExampleRun a("slb1");
  ExampleRun b("slb2");
  const CaseStore& x = *a.m.store;
  const CaseStore& y = *b.m.store;
  EXPECT_EQ(b.m.rs.dataFile.name, "slb2model.dat");
  EXPECT_EQ(x.elementCount, y.elementCount);
  EXPECT_EQ(x.speed.row.v, y.speed.row.v);
  EXPECT_EQ(x.tundVolume.row.v, y.tundVolume.row.v);
  EXPECT_EQ(x.vf.v, y.vf.v);
  EXPECT_EQ(x.tendbm, y.tendbm);
  EXPECT_EQ(x.akshll, y.akshll);
  EXPECT_EQ(x.baseDispersion, y.baseDispersion);
  EXPECT_EQ(x.heatb, y.heatb);
}

// The bloom example: four strands, a section a tenth of the slab's, a
// smaller tundish (tests/e2e/examples_run_test.cpp runs it).
TEST(Examples, Blm1IsABloomCase) {
  ExampleRun r("blm1");
  const CaseStore& s = *r.m.store;
  EXPECT_EQ(s.elementCount, 4);
  EXPECT_EQ(s.elements(4).name, FixedText<6>("Mo"));
  EXPECT_EQ(s.nstrand, 4);
  EXPECT_FLOAT_EQ(s.sectionDim1, 0.25f);
  EXPECT_FLOAT_EQ(s.sectionDim2, 0.32f);
  EXPECT_FLOAT_EQ(s.lastContentTonnes, 28);
  EXPECT_FLOAT_EQ(s.vLast, 0.8f / 60);
}

// The blank deck in docs/ keeps every line where the example has it: a line
// without a placeholder is the example's own (the title aside), and both
// have the same number of lines.
TEST(Examples, TemplateKeepsTheLinesOfTheDeck) {
  auto lines = [](const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  };
  const auto deck = lines(testing::readFile(testing::sourcePath("examples/slb1.inp")));
  const auto blank = lines(testing::readFile(testing::sourcePath("docs/deck-template.inp")));
  ASSERT_EQ(blank.size(), deck.size());
  for (std::size_t i = 1; i < deck.size(); ++i) {
    if (blank[i].find('<') == std::string::npos) {
      EXPECT_EQ(blank[i], deck[i]) << "line " << i + 1;
    }
  }
}

}  // namespace
}  // namespace korva
