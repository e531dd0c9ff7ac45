/*
 * Splits a job argument into folder and identifier, and joins the two again into file names.
 * locateJob tells a path from an identifier by the form of the text, without looking at the disk,
 * and both branches end in the same identifier check.
 */
#include "cli/job_argument.h"

#include "store/file_names.h"

namespace korva {

std::optional<JobLocation> locateJob(std::string_view argument,
                                     const std::filesystem::path& base, std::string* error) {
  const std::string arg(argument);
  const bool isPath = arg.find('/') != std::string::npos ||
                      (arg.size() > 4 && std::string_view(arg).ends_with(".inp"));
  JobLocation job;
  if (isPath) {
    const std::filesystem::path deck = base / std::filesystem::path(arg);
    if (deck.extension() != ".inp") {
      *error = "'" + arg + "' is not a case deck: its name must be the job identifier and .inp";
      return std::nullopt;
    }
    job.folder = deck.parent_path();
    job.jobId = deck.stem().string();
  } else {
    // A shorter identifier is filled with blanks, as the dialogue fills it.
    job.folder = base;
    job.jobId = arg;
    // The argument ab gets two blanks. An empty one stays empty, so that the length check below
    // refuses it; a deck stem is not filled, so ab.inp is refused.
    if (!arg.empty() && arg.size() < kJobIdLength) job.jobId.resize(kJobIdLength, ' ');
  }
  if (job.jobId.size() != kJobIdLength || firstControlByte(job.jobId) >= 0) {
    std::string text = "'";
    text.append(shownText(arg))
        .append("': the job identifier '")
        .append(shownText(job.jobId))
        .append("' must be exactly four characters (printable ones)");
    *error = std::move(text);
    return std::nullopt;
  }
  return job;
}

std::filesystem::path jobFile(const JobLocation& job, std::string_view extension) {
  const std::string name = job.jobId + std::string(extension);
  return job.folder.empty() ? std::filesystem::path(name) : job.folder / name;
}

}  // namespace korva
