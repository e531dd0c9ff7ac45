/*
 * Reads and writes whole files for commands, reporting failure as a false return with a message.
 * Reads go through an InputFile, opened by path or already held by a JobLock. Writes first check
 * what kind of file the target is, then fill a Replacement that counts as done only once its
 * commit succeeds.
 */
#include "store/whole_file.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "store/checked_file.h"
#include "store/input_files.h"

namespace korva {

namespace {

// The input bounds' messages are led by "Error: ", which a command's own
// prefix replaces.
std::string withoutLead(std::string message) {
  constexpr std::string_view kLead = "Error: ";
  // Searching back from position 0 tests only the start: "Error: x" becomes "x", while the same
  // words further in stay.
  if (message.rfind(kLead, 0) == 0) message.erase(0, kLead.size());
  return message;
}

}  // namespace

bool openInputFile(const std::filesystem::path& path, std::string_view name, InputFile* file,
                   std::string* message, bool sizeBounded) {
  std::string why;
  switch (file->open(path, std::string(name), &why, sizeBounded)) {
    // Here the reason is taken from errno; a refusal brings its own text in why.
    case InputFile::Opened::Missing:
      *message = std::string(name) + ": " + reasonOf(errno);
      return false;
    case InputFile::Opened::Refused:
      *message = withoutLead(why);
      return false;
    case InputFile::Opened::Ok:
      break;
  }
  return true;
}

bool readWholeFile(const std::filesystem::path& path, std::string_view name, std::string* text,
                   std::string* message) {
  InputFile f;
  if (!openInputFile(path, name, &f, message)) return false;
  std::string why;
  if (!f.readAll(text, &why)) {
    *message = withoutLead(why);
    return false;
  }
  return true;
}

bool readLockedText(const JobLock& lock, std::string* text, std::string* message) {
  std::string why;
  if (lock.deck().readAll(text, &why)) return true;
  *message = withoutLead(why);
  return false;
}

bool writeWholeFile(const std::filesystem::path& path, std::string_view name,
                    std::string_view text, std::string* message) {
  if (std::string problem = replaceProblem(path, name); !problem.empty()) {
    *message = std::move(problem);
    return false;
  }
  int err = 0;
  std::unique_ptr<Replacement> r = Replacement::begin(path, std::string(name), &err);
  if (r) {
    r->stream() << text;
    if (r->stream() && r->commit(&err)) return true;
    // A bad stream skips commit, so err can still be 0 here; the reason then comes from the
    // stream.
    if (err == 0) err = r->stream().error();
  }
  *message = std::string(name) + ": " + reasonOf(err);
  return false;
}

std::string replaceProblem(const std::filesystem::path& path, std::string_view name) {
  // Only a regular file is replaced: a device, a pipe or a folder of that
  // name stays what it is (a rename over /dev/null would put a file there).
  std::error_code ec;
  // status follows links, so a link to a regular file passes. When the status cannot be
  // determined, exists(st) is false and no problem is reported at this point.
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    return std::string(name) + " is not a regular file; only a regular file is replaced";
  }
  return {};
}

std::filesystem::path inFolder(const std::filesystem::path& folder,
                               const std::filesystem::path& name) {
  // With an absolute name, operator/ drops the folder: "out" and "/tmp/a" give "/tmp/a".
  return folder.empty() ? name : folder / name;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  // A path that is missing or cannot be examined gives false, through the error_code overloads
  // instead of a filesystem exception.
  return std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec) &&
         std::filesystem::equivalent(a, b, ec);
}

}  // namespace korva
