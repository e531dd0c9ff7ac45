#include "slab/profiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "slab_fixture.h"

namespace korva {
namespace {

using testing::linesOf;
using testing::MemoryStreams;

// n elements; element e goes from 0.1 e to 0.1 e + 0.05, except element 2
// whose composition is the same in both heats. Profiles: cAVG16 rises from 0
// at point 1 to 1 at point 60, the others are constants.
std::unique_ptr<CaseStore> profileStore(int n) {
  auto s = newCaseStore();
  s->elementCount = n;
  for (int e = 1; e <= n; ++e) {
    ElementSpec& el = s->elements(e);
    el.name.set("El" + std::to_string(e));
    el.cOld = 0.1f * static_cast<float>(e);
    el.cNew = e == 2 ? el.cOld : el.cOld + 0.05f;
  }
  for (int i = 1; i <= 60; ++i) {
    s->DS(i) = -8.0f + 0.25f * static_cast<float>(i - 1);
    s->cAVG16(i) = static_cast<float>(i - 1) / 59.0f;
    s->cAVGCS(i) = 0.5f;
    s->cCenterline(i) = 0.0f;
    s->cSurface(i) = 1.0f;
  }
  return s;
}

TEST(ProfileFiles, DescriptionColumnsAndRowsOfOneLine) {
  auto s = profileStore(3);
  MemoryStreams m;
  writeProfileFiles(*s, m.rs);
  const auto av1 = linesOf(m.av1());
  ASSERT_EQ(av1.size(), 5u + 1u + 60u);
  EXPECT_EQ(av1[1], "#The composition profiles are obtained by averaging 16");
  EXPECT_EQ(av1[3], "#\"DS\" means \"Distance down Slab\".");
  // Names are six characters, blank-padded.
  EXPECT_EQ(av1[5], "#DS (m)      El1       El2       El3       ");
  // Point 1: cAVG16 = 0 gives the old compositions; point 60: 1, the new.
  EXPECT_EQ(av1[6], "  -8.00000    .10000    .20000    .30000");
  EXPECT_EQ(av1[65], "   6.75000    .15000    .20000    .35000");

  const auto cct = linesOf(m.cct());
  const auto csf = linesOf(m.csf());
  const auto av2 = linesOf(m.av2());
  ASSERT_EQ(cct.size(), 4u + 1u + 60u);
  ASSERT_EQ(csf.size(), 4u + 1u + 60u);
  ASSERT_EQ(av2.size(), 5u + 1u + 60u);
  EXPECT_EQ(cct[1], "#Composition profiles along slab/bloom centerline.");
  EXPECT_EQ(csf[1], "#Composition profiles along slab/bloom surface.");
  EXPECT_EQ(cct[5 + 20], "  -3.00000    .10000    .20000    .30000");
  EXPECT_EQ(csf[5 + 20], "  -3.00000    .15000    .20000    .35000");
  EXPECT_EQ(av2[6 + 20], "  -3.00000    .12500    .20000    .32500");
}

TEST(ProfileFiles, EqualCompositionsGiveOneValueInEveryRow) {
  auto s = profileStore(3);
  MemoryStreams m;
  writeProfileFiles(*s, m.rs);
  for (const std::string& text : {m.av1(), m.av2(), m.cct(), m.csf()}) {
    const auto lines = linesOf(text);
    int rows = 0;
    for (const std::string& line : lines) {
      if (line.empty() || line[0] == '#') continue;
      ASSERT_EQ(line.size(), 40u);
      EXPECT_EQ(line.substr(20, 10), "    .20000");
      ++rows;
    }
    EXPECT_EQ(rows, 60);
  }
}

TEST(ProfileFiles, MoreThanNineElementsContinueOnFurtherLines) {
  auto s = profileStore(10);
  MemoryStreams m;
  writeProfileFiles(*s, m.rs);
  const auto cct = linesOf(m.cct());
  // Ten names fit the column record; every row takes two lines (10 + 1).
  ASSERT_EQ(cct.size(), 4u + 1u + 120u);
  EXPECT_EQ(cct[4].size(), 9u + 100u);
  EXPECT_EQ(cct[4].substr(0, 9), "#DS (m)  ");
  EXPECT_EQ(cct[5].size(), 100u);
  EXPECT_EQ(cct[5].substr(0, 10), "  -8.00000");
  EXPECT_EQ(cct[6], "   1.00000");

  auto s11 = profileStore(11);
  MemoryStreams m11;
  writeProfileFiles(*s11, m11.rs);
  const auto csf = linesOf(m11.csf());
  ASSERT_EQ(csf.size(), 4u + 2u + 120u);
  EXPECT_EQ(csf[5], "    El11      ");  // (4X,A6) again, without "#DS (m)"
  EXPECT_EQ(csf[7], "   1.05000   1.15000");
}

}  // namespace
}  // namespace korva
