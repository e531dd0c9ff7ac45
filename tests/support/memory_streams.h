// Run streams over memory, for the tests, the benchmarks and the fuzz
// targets: every output of RunStreams open on a string buffer of its own,
// the console answers, the case deck and a stored tundish result read from
// strings. A stage runs against `rs` as it would against the job's files;
// the accessors give the text written to each stream so far.
//
// A test that needs a stream absent (a run that opens its own files, a
// message issued before the files exist) sets its pointer in `rs` to null.
// `rs` points into the object, which is therefore neither copied nor moved.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "store/run_streams.h"

namespace korva::testing {

// What the run reads: the text of each input and the name a message gives it.
// (Every member has an initializer, so that a designated initializer may
// name only the inputs a test is about.)
struct MemoryInput {
  std::string deck{};
  std::string answers{};  // console answers, one to a line
  std::string tundishResult{};
  std::string deckName = "test.inp";
  std::string tundishName = "test.tun";
};

class MemoryStreams {
 public:
  explicit MemoryStreams(const MemoryInput& input = {})
      : consoleIn_(input.answers), deckIn_(input.deck), tunIn_(input.tundishResult) {
    rs.consoleIn = &consoleIn_;
    rs.consoleSource = {&consoleIn_, "console", 0};
    rs.deck = {&deckIn_, input.deckName, 0};
    rs.tunIn = {&tunIn_, input.tundishName, 0};
    rs.console = &console_;
    rs.av1 = &av1_;
    rs.av2 = &av2_;
    rs.cct = &cct_;
    rs.csf = &csf_;
    rs.cob = &cob_;
    rs.dst = &dst_;
    rs.rcb = &rcb_;
    rs.out = &out_;
    rs.tun = &tun_;
    rs.minFile = &min_;
    rs.maxFile = &max_;
  }
  MemoryStreams(const MemoryStreams&) = delete;
  MemoryStreams& operator=(const MemoryStreams&) = delete;

  RunStreams rs;

  // The text written so far to each stream's own buffer (what reached a
  // stream the run opened itself in place of it is not here).
  std::string console() const { return console_.str(); }
  std::string av1() const { return av1_.str(); }
  std::string av2() const { return av2_.str(); }
  std::string cct() const { return cct_.str(); }
  std::string csf() const { return csf_.str(); }
  std::string cob() const { return cob_.str(); }
  std::string dst() const { return dst_.str(); }
  std::string rcb() const { return rcb_.str(); }
  std::string out() const { return out_.str(); }
  std::string tun() const { return tun_.str(); }
  std::string minFile() const { return min_.str(); }
  std::string maxFile() const { return max_.str(); }

  // Empties every output buffer: a test looks at what one stage wrote after
  // an earlier one, a benchmark repeats a stage without the text piling up.
  void clear() {
    for (std::ostringstream* s :
         {&console_, &av1_, &av2_, &cct_, &csf_, &cob_, &dst_, &rcb_, &out_, &tun_, &min_, &max_}) {
      s->str("");
      s->clear();
    }
  }

 private:
  std::istringstream consoleIn_, deckIn_, tunIn_;
  std::ostringstream console_, av1_, av2_, cct_, csf_, cob_, dst_, rcb_, out_, tun_, min_, max_;
};

// The whole text of a file (empty when it cannot be read), to give an example
// deck to the memory streams.
inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace korva::testing
