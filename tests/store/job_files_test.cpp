// The table of a job's files: what is written to a destination reaches its
// own file's stream and no other; the model section's file is named without
// the padding of its field.
#include "store/job_files.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "store/case_store.h"

namespace korva {
namespace {

TEST(JobFiles, EachDestinationReachesItsOwnFileAndNoOther) {
  RunStreams rs;
  std::ostringstream console;
  rs.console = &console;
  std::map<std::string_view, std::unique_ptr<std::ostringstream>> streams;
  std::set<Dest> dests;
  for (const JobFile& f : jobFiles()) {
    if (f.slot == nullptr) {
      EXPECT_EQ(f.dest, Dest::Console) << f.extension;
      continue;
    }
    EXPECT_TRUE(dests.insert(f.dest).second) << f.extension << ": a destination given twice";
    streams[f.extension] = std::make_unique<std::ostringstream>();
    rs.*f.slot = streams[f.extension].get();
  }
  EXPECT_EQ(dests.size(), 14u);  // every destination but the console
  for (const JobFile& f : jobFiles()) {
    if (f.slot != nullptr) writeText(rs, {f.dest}, f.extension);
  }
  writeText(rs, {Dest::Console}, "console");
  for (const auto& [extension, stream] : streams) EXPECT_EQ(stream->str(), extension);
  EXPECT_EQ(console.str(), "console");
}

TEST(JobFiles, ModelSectionFileIsTheNameWithoutItsPadding) {
  const struct {
    const char* field;
    bool inDeck;
    const char* file;
  } cases[] = {
      {"no", true, ""},
      {"slb2model.dat", false, "slb2model.dat"},
      {"No", false, "No"},  // only "no" keeps the model section in the deck
      {"no.dat", false, "no.dat"},
      {" no", false, " no"},  // a leading blank is part of the name
      {"", false, ""},        // no name at all: the deck reader refuses it
      {"a b", false, "a b"},
      {"abcdefghijklmnopqrstuvwxyz", false, "abcdefghijklmnopqrst"},  // the field's 20 characters
  };
  auto s = newCaseStore();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    s->dataFileName.set(c.field);
    EXPECT_EQ(modelSectionInDeck(*s), c.inDeck);
    EXPECT_EQ(modelSectionFile(*s), c.file);
  }
}

}  // namespace
}  // namespace korva
