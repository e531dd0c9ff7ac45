// The JOB argument of `korva run` and `korva check`: a four-character job
// identifier (the deck JOB.inp in the folder) or the path of a deck
// (ending in ".inp", or holding a "/"), whose folder is the job's folder and
// whose stem is the identifier.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

struct JobLocation {
  std::filesystem::path folder;  // the job's folder (empty: the current one)
  std::string jobId;             // exactly four characters
};

// Where the job of `argument` lives, relative to `base` (the -C folder,
// empty for the current one). An identifier of one to three characters is
// filled with blanks to four ("ab" is the job of "ab  .inp"). Refuses, with
// *error set to a message naming the argument: an empty identifier, a
// longer one, a deck stem that is not exactly four characters, one holding
// a control character, a path whose name does not end in ".inp".
std::optional<JobLocation> locateJob(std::string_view argument,
                                     const std::filesystem::path& base, std::string* error);

// The path of a file of the job: folder / (jobId + extension).
std::filesystem::path jobFile(const JobLocation& job, std::string_view extension);

}  // namespace korva
