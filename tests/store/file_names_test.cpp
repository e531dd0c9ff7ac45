// The names of decks a run takes, and the names suggested for the decks a
// command writes.
#include "store/file_names.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(DeckName, ARunTakesFourSafeCharactersAndInp) {
  const struct {
    const char* name;
    const char* problem;  // "" when a run takes it
  } cases[] = {
      {"slbf.inp", ""},
      {"ab c.inp", ""},
      {"slb1fit.inp", "'slb1fit' has 7 characters"},
      {"a.inp", "'a' has 1 character"},
      {".inp", "'' has 0 characters"},
      {"slbf.INP", "'slbf.INP' does not end in .inp"},
      {"slbf", "'slbf' does not end in .inp"},
      {".abc.inp", "'.abc' is not a name a job identifier may have"},
      {"a\tbc.inp", "'a\\x09bc' is not a name a job identifier may have"},
  };
  for (const auto& c : cases) EXPECT_EQ(deckNameProblem(c.name), c.problem) << c.name;
}

TEST(DeckName, SuggestionIsRunnableAndNotTheJobsOwn) {
  EXPECT_EQ(suggestedDeckName("slb1", 'f'), "slbf.inp");
  EXPECT_EQ(suggestedDeckName("slbf", 'f'), "slbF.inp");
  EXPECT_EQ(suggestedDeckName("ab  ", 'c'), "ab c.inp");
  EXPECT_EQ(suggestedDeckName("x", 'c'), "x__c.inp");
  for (const char* id : {"slb1", "slbf", "ab  ", "x"}) {
    EXPECT_EQ(deckNameProblem(suggestedDeckName(id, 'f')), "") << id;
  }
  EXPECT_EQ(deckOutputProblem("out/slbf.inp", "slb1", 'f'), "");
  EXPECT_EQ(deckOutputProblem("out/fit.inp", "slb1", 'f'),
            "-o out/fit.inp writes a deck, and korva run takes a deck only by its 4-character "
            "job identifier and .inp ('fit' has 3 characters): name it out/slbf.inp, for example");
}

}  // namespace
}  // namespace korva
