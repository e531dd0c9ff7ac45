// The names of decks a run takes, and the names suggested for the decks a
// command writes.
#include "store/file_names.h"

#include <gtest/gtest.h>

#include <string>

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

// A control character (a byte below 0x20, or DEL) in a typed name is refused
// wherever the name comes from, and every message shows it as \xNN, never
// raw; the printable edges around it stay allowed.
TEST(TypedName, ControlCharactersAreRefusedAndShownEscaped) {
  const struct {
    char byte;
    const char* shown;
  } refused[] = {{'\x01', "\\x01"}, {'\t', "\\x09"},   {'\r', "\\x0d"},
                 {'\x1b', "\\x1b"}, {'\x1f', "\\x1f"}, {'\x7f', "\\x7f"}};
  for (const auto& r : refused) {
    const std::string typed = std::string("a") + r.byte + "b";
    const std::string shown = std::string("'a") + r.shown + "b'";
    SCOPED_TRACE(shown);
    EXPECT_EQ(firstControlByte(typed), static_cast<unsigned char>(r.byte));
    const std::string messages[] = {checkJobId(typed), checkFileName(typed),
                                    controlByteProblem(typed), deckNameProblem(typed + "c.inp"),
                                    deckOutputProblem("out/" + typed + ".inp", "slb1", 'f')};
    for (const std::string& m : messages) {
      EXPECT_NE(m.find(r.shown), std::string::npos) << m;
      EXPECT_EQ(firstControlByte(m), -1) << m;
    }
    EXPECT_EQ(controlByteProblem(typed), shown + " holds the control character " + r.shown +
                                             ", which no name given to korva may hold");
    EXPECT_EQ(checkJobId(typed).rfind("Error: job identifier " + shown + " refused: ", 0), 0u);
    EXPECT_EQ(checkFileName(typed).rfind("Error: file name " + shown + " refused: ", 0), 0u);
  }
  // The printable edges pass; a byte beyond ASCII is a path's own on the
  // command line, but no name of the run's folder.
  for (const char* kept : {"a b", "a~b", "caf\xc3\xa9", ""}) {
    EXPECT_EQ(firstControlByte(kept), -1) << kept;
    EXPECT_EQ(controlByteProblem(kept), "") << kept;
  }
  EXPECT_EQ(checkJobId("a~b "), "");
  EXPECT_NE(checkJobId("caf\xc3\xa9"), "");
}

}  // namespace
}  // namespace korva
