// The files a command writes together (a sweep's CSV, JSON and page; a
// fit's deck copy and page; a calibration's deck and page), replaced as one
// set: the old set or the whole new one, never a mix.
//
// Each output gets its temporary (".NAME.XXXXXX", a Replacement of
// checked_file.h) when it is added, before the command's work begins, so
// that a folder that cannot be written, or a target that is no regular
// file, is found before any variant runs or any fit starts. The texts are
// written to the temporaries at the end; only once every one is complete
// and on disk does commit put them in place:
//   1. with the stopping signals held back (signal_cleanup.h), the journal
//      ".FIRST.set" beside the first output is written whole (itself through
//      a temporary): every temporary and its final path, in the order the
//      outputs were added. From here on the new set is the one that counts.
//   2. each temporary is renamed over its final path, in that order;
//   3. the journal is removed.
// A failure before the journal is in place removes every temporary and
// leaves the old set. A kill between two renames (SIGKILL, a lost machine:
// the other signals wait for the renames) leaves the outputs before it new
// and those after it old, with their temporaries and the journal; the next
// command that takes the job lock finishes the set (finishResultSet): every
// temporary the journal names that is still there is renamed into place,
// then the journal is removed.
//
// A command holding the job lock also removes the job's stale temporaries
// (removeStaleTemporaries): a temporary older than the lock was left by a
// command that was killed before it could remove it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/checked_file.h"
#include "store/input_files.h"

namespace korva {

class ResultSet {
 public:
  // A set journalled beside its first output (resultSetJournal).
  ResultSet() = default;
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;

  // Adds an output at path (`name` in messages) and creates its temporary.
  // False, with *message naming it and the reason, when the path names
  // something other than a regular file or the temporary cannot be created
  // ("slb1-sweep.csv: Read-only file system").
  bool add(const std::filesystem::path& path, std::string name, std::string* message);
  // The whole new text of the i-th output added. False, with *message, when
  // the write fails ("slb1-sweep.json: No space left on device").
  bool write(std::size_t i, std::string_view text, std::string* message);
  // A piece of the i-th output's new text, for an output written a piece at
  // a time; `write` then gives the last piece (or none) and puts it on disk.
  // False, with *message, when the write fails.
  bool append(std::size_t i, std::string_view text, std::string* message);
  // The i-th output is left as it is: its temporary is removed and commit
  // passes it by.
  void leaveOut(std::size_t i);
  // Puts every output written in place, as the file's head says. False, with
  // *message, when the set could not be put in place: before the journal,
  // the old set stays; after it (a rename that fails), the journal stays for
  // the next command to finish.
  bool commit(std::string* message);

 private:
  struct Output {
    std::filesystem::path path;
    std::string name;
    std::unique_ptr<Replacement> temporary;
    bool written = false;
  };
  std::vector<Output> outputs_;
};

// The journal of the set whose first output is `firstOutput`: ".NAME.set"
// beside it ("examples/.slb1-sweep.csv.set").
std::filesystem::path resultSetJournal(const std::filesystem::path& firstOutput);

// Finishes the set a stopped command left half-renamed, if the journal is
// there: renames each temporary it names that is still there into place, in
// the journal's order, and removes the journal. *finished gets the final
// names put in place. False, with *message, when the journal cannot be read
// or a rename fails (the journal then stays).
bool finishResultSet(const std::filesystem::path& journal, std::vector<std::string>* finished,
                     std::string* message);

// Removes the temporaries of `folder` whose names are "." + a name starting
// with `prefix`, then "." and six letters or digits (".slb1-sweep.csv.k3x9qa"
// for the prefix "slb1"), that are regular files last changed before
// `since`. Returns the names removed.
std::vector<std::string> removeStaleTemporaries(const std::filesystem::path& folder,
                                                std::string_view prefix,
                                                std::filesystem::file_time_type since);

// What a command that writes a result set does first: takes the job lock on
// `lockedFile` (lockJob, shared for a sweep's shard), finishes a set a
// stopped command left half renamed, and removes stale temporaries: a
// shared holder only those of its own set (`outputs`, the first naming its
// journal), an exclusive one also every journal and temporary of the job
// beside the locked file (".STEM*"). *notes gets one line for each thing
// done. A locked file that is missing or outside the input bounds is left to
// its reader: true, with no lock held. False with *message when another
// command holds the lock ("slb1.inp is in use: ...") or a journal cannot be
// finished.
bool lockJobForResults(const std::filesystem::path& lockedFile, std::string lockedName,
                       const std::vector<std::filesystem::path>& outputs, bool shared,
                       JobLock* lock, std::vector<std::string>* notes, std::string* message);

}  // namespace korva
