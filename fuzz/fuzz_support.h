// Shared set-up of the fuzz targets: a fresh case store per input, and an
// empty folder of its own so that a deck naming a second data file finds
// nothing it could read. The run streams of an input are memory streams
// (memory_streams.h) working in that folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "memory_streams.h"
#include "store/case_store.h"
#include "temp_folder.h"

namespace korva {

// Made at the first input and removed when the target ends.
inline const std::filesystem::path& fuzzFolder() {
  static const testing::TempFolder folder;
  return folder.path;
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

}  // namespace korva
