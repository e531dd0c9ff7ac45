// Shared set-up of the fuzz targets: a fresh case store per input, every run
// stream pointed at one memory sink, and an empty folder of its own so that a
// deck naming a second data file finds nothing it could read.
#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "store/case_store.h"
#include "store/run_streams.h"

namespace korva {

inline const std::filesystem::path& fuzzFolder() {
  static const std::filesystem::path folder = [] {
    auto p = std::filesystem::temp_directory_path() /
             ("korva-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

// A case store as the program creates it at start, for one input. The store is
// large; allocating it anew for every input would spend most of the run
// mapping and zeroing pages, so one block is kept and value-initialized again.
inline CaseStore& freshStore() {
  static CaseStore* const store = new CaseStore();
  std::destroy_at(store);
  std::construct_at(store);
  return *store;
}

inline void pointAllStreamsAt(RunStreams& rs, std::ostream& sink) {
  rs.console = &sink;
  rs.av1 = rs.av2 = rs.cct = rs.csf = rs.cob = rs.dst = rs.rcb = rs.out = &sink;
  rs.folder = fuzzFolder();
}

}  // namespace korva
