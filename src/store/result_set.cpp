/*
 * Replaces several output files as one set, so that a stop halfway can be completed later. Each
 * output is written to a temporary, and commit records all temporary and final paths in a journal
 * before it renames the first one; the journal goes only after the last rename. A later command
 * calls lockJobForResults, which takes the job's lock, finishes the journals it finds through
 * finishResultSet and then removes leftover temporaries. Adding, writing and committing must come
 * in that order.
 */
#include "store/result_set.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "store/signal_cleanup.h"
#include "store/whole_file.h"

namespace korva {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournalHead = "korva result set\n";

// A path in the journal: its length in bytes, a colon, the path and a line
// end, so that any name (one with a line end in it too) reads back whole.
void putPath(std::string* text, const fs::path& p) {
  const std::string s = p.string();
  *text += std::to_string(s.size()) + ":" + s + "\n";
}

// Reads one path at *at and moves *at past it; both stay unchanged on failure. In "5:a.csv\n" the
// colon is at 1, the path starts at 2, the line end is at 7 and *at becomes 8.
bool takePath(std::string_view text, std::size_t* at, fs::path* p) {
  const std::size_t colon = text.find(':', *at);
  if (colon == std::string_view::npos || colon == *at) return false;
  std::size_t length = 0;
  for (std::size_t i = *at; i < colon; ++i) {
    const char c = text[i];
    // Stopping once length exceeds the whole text also keeps the multiplication below from
    // overflowing on a long row of digits.
    if (c < '0' || c > '9' || length > text.size()) return false;
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  const std::size_t start = colon + 1;
  // The path must be followed by its line end, so a journal cut short in its last path is refused.
  if (length > text.size() - start || start + length >= text.size() ||
      text[start + length] != '\n') {
    return false;
  }
  *p = fs::path(std::string(text.substr(start, length)));
  *at = start + length + 1;
  return true;
}

struct JournalEntry {
  fs::path temporary;
  fs::path final;
};

bool readJournal(std::string_view text, std::vector<JournalEntry>* entries) {
  if (text.substr(0, kJournalHead.size()) != kJournalHead) return false;
  std::size_t at = kJournalHead.size();
  while (at < text.size()) {
    JournalEntry e;
    if (!takePath(text, &at, &e.temporary) || !takePath(text, &at, &e.final)) return false;
    entries->push_back(std::move(e));
  }
  return true;
}

// ".NAME" + tail, built in steps (GCC's optimiser warns wrongly of an
// overlap in "." + name + tail).
std::string hiddenName(std::string_view name, std::string_view tail = {}) {
  std::string hidden(1, '.');
  hidden.append(name);
  hidden.append(tail);
  return hidden;
}

// Matches any name that begins with the prefix, not just the prefix itself: ".slb1.csv.k3x9qa"
// fits "slb1", with its last dot at 16 - 7 = 9 and six characters after it.
bool isTemporaryName(std::string_view name, std::string_view prefix) {
  constexpr std::size_t kSuffix = 7;  // "." and six letters or digits
  if (name.size() < 1 + prefix.size() + kSuffix || name[0] != '.' ||
      name.substr(1, prefix.size()) != prefix || name[name.size() - kSuffix] != '.') {
    return false;
  }
  for (char c : name.substr(name.size() - kSuffix + 1)) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

// An output's index is its place among the successful calls; a refused one takes no index.
bool ResultSet::add(const fs::path& path, std::string name, std::string* message) {
  if (std::string problem = replaceProblem(path, name); !problem.empty()) {
    *message = std::move(problem);
    return false;
  }
  int err = 0;
  Output o{path, name, Replacement::begin(path, name, &err)};
  if (!o.temporary) {
    *message = name + ": " + reasonOf(err);
    return false;
  }
  outputs_.push_back(std::move(o));
  return true;
}

// Leaves the temporary unsealed and the output unwritten, so a last call of write, if only with an
// empty text, is needed before commit accepts it.
bool ResultSet::append(std::size_t i, std::string_view text, std::string* message) {
  Output& o = outputs_.at(i);
  CheckedStream& s = o.temporary->stream();
  s << text;
  if (!s) {
    *message = o.name + ": " + reasonOf(s.error());
    return false;
  }
  return true;
}

bool ResultSet::write(std::size_t i, std::string_view text, std::string* message) {
  Output& o = outputs_.at(i);
  CheckedStream& s = o.temporary->stream();
  s << text;
  int err = 0;
  // A stream that has already failed is not sealed; err is then still 0 and the stream's own error
  // is reported.
  if (!s || !o.temporary->seal(&err)) {
    *message = o.name + ": " + reasonOf(err != 0 ? err : s.error());
    return false;
  }
  o.written = true;
  return true;
}

// The entry stays with a null temporary so that later indexes do not shift. It must not be
// appended to or written afterwards; commit passes over it.
void ResultSet::leaveOut(std::size_t i) { outputs_.at(i).temporary.reset(); }

bool ResultSet::commit(std::string* message) {
  std::string journal(kJournalHead);
  for (const Output& o : outputs_) {
    if (!o.temporary) continue;
    // Checked for the whole set before anything is renamed, so one unwritten output leaves all the
    // old files in place.
    if (!o.written) {
      *message = o.name + " was never written; the set stays as it was";
      return false;
    }
    // Absolute, because the command that finishes the set may run from another folder.
    putPath(&journal, fs::absolute(o.temporary->temporaryPath()));
    putPath(&journal, fs::absolute(o.path));
  }
  if (outputs_.empty()) return true;
  // Named after the first output even if that one was left out. lockJobForResults looks for it
  // under its own first output, so both must be given the same one first.
  const fs::path journalPath = resultSetJournal(outputs_.front().path);
  const StopSignalsHeld held;
  if (!writeWholeFile(journalPath, journalPath.string(), journal, message)) return false;
  // The journal holds the new set from here: no temporary is removed any
  // more, whatever ends the program.
  for (Output& o : outputs_) {
    if (o.temporary) o.temporary->keepTemporary();
  }
  for (const Output& o : outputs_) {
    if (!o.temporary) continue;
    // A failure here leaves the journal and the remaining temporaries, which is all
    // finishResultSet needs to go on.
    if (::rename(o.temporary->temporaryPath().c_str(), o.path.c_str()) != 0) {
      *message = o.name + ": " + reasonOf(errno) + " (the set is finished by the next command of " +
                 "this job, from " + journalPath.string() + ")";
      return false;
    }
    syncFolder(o.path.parent_path());
  }
  ::unlink(journalPath.c_str());
  syncFolder(journalPath.parent_path());
  return true;
}

fs::path resultSetJournal(const fs::path& firstOutput) {
  return firstOutput.parent_path() / hiddenName(firstOutput.filename().string(), ".set");
}

// A journal that does not exist counts as success. *finished receives only the files renamed by
// this call, also when a later rename fails.
bool finishResultSet(const fs::path& journal, std::vector<std::string>* finished,
                     std::string* message) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(journal, ec))) return true;
  std::string text;
  const std::string name = journal.string();
  if (!readWholeFile(journal, name, &text, message)) return false;
  std::vector<JournalEntry> entries;
  if (!readJournal(text, &entries)) {
    *message = name + " is no journal of a result set korva wrote; look at it and remove it";
    return false;
  }
  // Held back as in commit: a signal does not stop the renames halfway.
  const StopSignalsHeld held;
  for (const JournalEntry& e : entries) {
    // A temporary that is gone was already renamed before the stop, so it is skipped; this lets
    // the same journal be worked through again after a failure.
    if (!fs::is_regular_file(fs::symlink_status(e.temporary, ec))) continue;
    if (::rename(e.temporary.c_str(), e.final.c_str()) != 0) {
      *message = e.final.string() + ": " + reasonOf(errno) + " (finishing the set of " + name + ")";
      return false;
    }
    syncFolder(e.final.parent_path());
    finished->push_back(e.final.filename().string());
  }
  ::unlink(journal.c_str());
  syncFolder(journal.parent_path());
  return true;
}

std::vector<std::string> removeStaleTemporaries(const fs::path& folder, std::string_view prefix,
                                                fs::file_time_type since) {
  std::vector<std::string> removed;
  std::error_code ec;
  // A bare file name has an empty parent path, which stands for the current folder. A folder that
  // cannot be listed just ends the search.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!isTemporaryName(name, prefix)) continue;
    std::error_code statEc;
    if (!fs::is_regular_file(it->symlink_status(statEc))) continue;
    const fs::file_time_type changed = fs::last_write_time(it->path(), statEc);
    // A file whose time cannot be read, or that changed at or after `since`, is kept.
    if (statEc || changed >= since) continue;
    if (::unlink(it->path().c_str()) == 0) removed.push_back(name);
  }
  return removed;
}

// True does not mean the lock is held: for a missing or refused file it returns true without a
// lock, and nothing is finished or removed. False means the lock is taken elsewhere or a journal
// could not be finished.
bool lockJobForResults(const fs::path& lockedFile, std::string lockedName,
                       const std::vector<fs::path>& outputs, bool shared, JobLock* lock,
                       std::vector<std::string>* notes, std::string* message) {
  if (!lockJob(lockedFile, lockedName, lock, message, shared)) {
    // A file that is missing or outside the input bounds is for its reader
    // to refuse; only a lock held by another command stops here.
    InputFile probe;
    std::string why;
    // lockJob returns false for several reasons. An empty message means a missing file; otherwise,
    // if the file opens within the bounds, only the lock can have been refused.
    if (message->empty() || probe.open(lockedFile, lockedName, &why) != InputFile::Opened::Ok) {
      message->clear();
      return true;
    }
    constexpr std::string_view kLead = "Error: ";
    if (message->rfind(kLead, 0) == 0) message->erase(0, kLead.size());
    return false;
  }
  // Taken once the lock is held, so that temporaries written from now on are not mistaken for
  // leftovers.
  const fs::file_time_type since = fs::file_time_type::clock::now();
  // The journals to finish and the temporaries to remove: a shared holder
  // (a shard) touches only those of its own set, since other shards may be
  // writing theirs; an exclusive one also every journal and temporary of
  // the job ("slb1*" beside the deck; a journal's temporary is
  // "..slb1-sweep.csv.set.k3x9qa").
  std::vector<fs::path> journals;
  std::vector<std::pair<fs::path, std::string>> places;
  if (!outputs.empty()) journals.push_back(resultSetJournal(outputs.front()));
  for (const fs::path& o : outputs) {
    places.emplace_back(o.parent_path(), o.filename().string());
    places.emplace_back(o.parent_path(), hiddenName(o.filename().string(), ".set"));
  }
  if (!shared) {
    const fs::path folder = lockedFile.parent_path();
    const std::string stem = lockedFile.stem().string();
    places.emplace_back(folder, stem);
    places.emplace_back(folder, hiddenName(stem));
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // "." + stem + ".set" is stem.size() + 5 long, so something must stand between stem and
      // ending: for "slb1" the limit is 9 and ".slb1-sweep.csv.set" has 19. The length test also
      // keeps compare within the name.
      if (name.size() > stem.size() + 5 && name.compare(1, stem.size(), stem) == 0 &&
          name[0] == '.' && name.ends_with(".set")) {
        journals.push_back(folder / name);
      }
    }
  }
  // Journals come before the removal below, because the temporaries they list hold the new
  // contents and would otherwise be deleted as leftovers. A journal listed twice does no harm: the
  // second time it is gone and gives no note.
  for (const fs::path& journal : journals) {
    std::vector<std::string> finished;
    if (!finishResultSet(journal, &finished, message)) return false;
    if (finished.empty()) continue;
    std::string line =
        "note: finished putting in place the set of files a stopped command had begun to "
        "replace:";
    for (const std::string& f : finished) {
      line += ' ';
      line += f;
    }
    notes->push_back(line);
  }
  for (const auto& [folder, prefix] : places) {
    for (const std::string& name : removeStaleTemporaries(folder, prefix, since)) {
      notes->push_back("note: removed " + name +
                       ", a temporary left by a command of this job that was killed");
    }
  }
  return true;
}

}  // namespace korva
