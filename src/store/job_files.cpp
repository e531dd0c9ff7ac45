/*
 * Answers questions about a job's files from the rows of kJobFiles, and tells from the deck's
 * data-file name where the model section is.
 */
#include "store/job_files.h"

#include <stdexcept>

namespace korva {

std::span<const JobFile> jobFiles() { return kJobFiles; }

const JobFile& jobFileOf(Dest d) {
  for (const JobFile& f : kJobFiles) {
    // Rows without a stream carry Dest::Console as a filler, so they are passed over; asking for
    // the console therefore throws.
    if (f.slot != nullptr && f.dest == d) return f;
  }
  throw std::logic_error("no job file is written through this destination");
}

bool guardedByRun(const JobFile& f) {
  return f.written == Written::AtSetUp || f.written == Written::Later;
}

bool leftOnlyByCompleteRun(const JobFile& f) { return f.written == Written::Later; }

bool ownFileOfRun(const JobFile& f) {
  return f.written == Written::Read || f.written == Written::AtSetUp || f.written == Written::Later;
}

bool modelSectionInDeck(const CaseStore& s) {
  return s.dataFileName == decltype(s.dataFileName)("no");
}

std::string modelSectionFile(const CaseStore& s) {
  return modelSectionInDeck(s) ? std::string() : std::string(s.dataFileName.trimmed());
}

}  // namespace korva
