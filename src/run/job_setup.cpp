#include "run/job_setup.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "run/console_answer.h"
#include "store/checked_file.h"
#include "store/file_names.h"
#include "store/job_files.h"
#include "textio/layout.h"
#include "textio/reader.h"

namespace korva {

namespace {

bool fileExists(const RunStreams& rs, const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(jobPath(rs, name), ec);
}

// A missing deck stops the run before any file is created; then the job
// lock on it (one run per job), except for a run in memory, which neither
// writes nor locks. A job given without the dialogue says which name was
// looked for when blanks filled its identifier.
void requireDeckAndLock(const CaseStore& store, RunStreams& rs, bool given) {
  const std::string deckName = jobFileName(store, ".inp");
  if (rs.inMemory && rs.givenFiles.contains(deckName)) return;
  if (!fileExists(rs, deckName)) {
    if (given && store.jobId.view().ends_with(' ')) {
      stopWith(rs, {Dest::Console},
               {"Error: Can not find input file '" + deckName +
                "': a job identifier shorter than four characters is filled with blanks"});
    }
    stopWith(rs, {Dest::Console}, {"Error: Can not find input file " + deckName});
  }
  if (rs.inMemory) return;
  // One run per job: the deck stays locked from here to the end of the run.
  std::string refused;
  if (!lockJob(jobPath(rs, deckName), deckName, &rs.jobLock, &refused)) {
    if (refused.empty()) refused = "Error: Can not open input file " + deckName;
    stopWith(rs, {Dest::Console}, {refused});
  }
}

// Reads the identifier; the end of the console input here ends the run, and
// so does an identifier that would name anything but a file of the run's
// folder. A longer one is cut to four characters, and the console says so.
void readJobId(CaseStore& store, RunStreams& rs) {
  std::string err;
  // A null value keeps the identifier as it was.
  std::string typed(store.jobId.view());
  if (!readStatement(rs.consoleSource, {typed}, &err)) {
    inputError(rs, err + (rs.consoleSource.lineTooLong ? "" : " (no job identifier given)"));
  }
  const std::string refused = checkJobId(typed);
  if (!refused.empty()) stopWith(rs, {Dest::Console}, {refused});
  store.jobId.set(typed);
  const std::size_t kept = static_cast<std::size_t>(store.jobId.size());
  if (typed.size() > kept && typed.find_first_not_of(' ', kept) != std::string::npos) {
    writeLine(
        rs, {Dest::Console},
        {"job identifier '" + typed + "' is taken as '" + std::string(store.jobId.view()) + "'"});
  }
}

// The job dialogue: identifier, deck test, overwrite question; repeats after
// a no. Returns once the files may be opened.
void runDialogue(CaseStore& store, RunStreams& rs) {
  static const Layout kExistingName = parseLayout(R"((20X,A))");
  for (;;) {
    writeLine(rs, {Dest::Console}, {"  "});
    writeLine(rs, {Dest::Console}, {" KORVA Version 2.3d: Enter a Job-identifier:"});
    writeLine(rs, {Dest::Console}, {" (exactly 4-characters)"});
    writeLine(rs, {Dest::Console}, {" (in quote marks if on a unix system)"});
    writeLine(rs, {Dest::Console}, {"  "});
    writeLine(rs, {Dest::Console}, {"  "});
    flushConsole(rs);
    readJobId(store, rs);

    requireDeckAndLock(store, rs, false);

    // The files the question lists, in the table's order.
    std::vector<std::string> existing;
    for (const JobFile& f : jobFiles()) {
      const std::string name = jobFileName(store, f.extension);
      if (f.asked && fileExists(rs, name)) existing.push_back(name);
    }
    if (existing.empty()) return;

    writeLine(rs, {Dest::Console}, {"The following output file(s) EXIST(S)"});
    for (const std::string& name : existing)
      writeRecord(rs, {Dest::Console}, kExistingName, {name});
    // Only a clear yes replaces the earlier results; a no asks for another
    // job, anything else asks again.
    constexpr std::string_view kQuestion = "Do you want to overwrite this(these) file(s) (y/n)";
    writeLine(rs, {Dest::Console}, {kQuestion});
    if (askYesNo(rs, kQuestion,
                 "Error: " + rs.consoleSource.name +
                     ": end of input before the answer to the overwrite question")) {
      return;
    }
    rs.jobLock.release();
  }
}

// Reads the deck whole (keeping its first line as the case's title) and
// creates the eight result files; from then on the earlier run's files that
// this run writes only later are removed if it stops before them.
void openJobFiles(CaseStore& store, RunStreams& rs) {
  // The whole deck is read here, within the input bounds, so that a deck
  // refused by them stops the run before any result file is created. A run
  // in memory takes it from the given text (or the folder) without a lock.
  const std::string deckName = jobFileName(store, ".inp");
  std::istream* deck = rs.jobLock.held() ? readLockedDeck(rs) : openForReading(rs, deckName);
  if (!deck) inputError(rs, "Error: Can not open input file " + deckName);
  std::getline(*deck, store.deckTitle);
  if (!store.deckTitle.empty() && store.deckTitle.back() == '\r') store.deckTitle.pop_back();
  deck->clear();
  deck->seekg(0);
  rs.deck.in = deck;
  rs.deck.name = deckName;
  rs.deck.lineNo = 0;

  for (const JobFile& f : jobFiles()) {
    if (f.written == Written::AtSetUp) createJobFile(store, rs, f.dest);
  }
  // From here on the job's files are being replaced: the earlier run's files
  // this run writes only later are removed if the run stops before them.
  for (const JobFile& r : jobFiles()) {
    if (r.written == Written::Later) replacesLater(rs, {jobFileName(store, r.extension)});
  }
}

}  // namespace

std::string jobFileName(const CaseStore& store, std::string_view extension) {
  std::string name(store.jobId.view());
  name += extension;
  return name;
}

void createJobFile(const CaseStore& store, RunStreams& rs, Dest d) {
  const JobFile& f = jobFileOf(d);
  const std::string name = jobFileName(store, f.extension);
  int err = 0;
  rs.*f.slot = createFile(rs, name, &err);
  if (rs.*f.slot == nullptr) {
    inputError(rs, "Error: Can not create output file " + name + ": " + reasonOf(err));
  }
}

void setUpJob(CaseStore& store, RunStreams& rs) {
  runDialogue(store, rs);
  openJobFiles(store, rs);
}

void setUpGivenJob(CaseStore& store, RunStreams& rs, std::string_view jobId) {
  const std::string refused = checkJobId(std::string(jobId));
  if (!refused.empty()) stopWith(rs, {Dest::Console}, {refused});
  store.jobId.set(jobId);
  requireDeckAndLock(store, rs, true);
  openJobFiles(store, rs);
}

void writeHeaderLines(const CaseStore& store, RunStreams& rs) {
  static const Layout kDst = parseLayout(R"((A5,' Intermixing Range and Locations',/))");
  static const Layout kAv1 =
      parseLayout(R"(('#',A5,' Average of 16 Points across Slab Thickness',/))");
  static const Layout kAv2 = parseLayout(R"(('#',A5,' Average of Slab Centerline and Surface',/))");
  static const Layout kCct = parseLayout(R"(('#',A5,' Slab Centerline Compositions',/))");
  static const Layout kCsf = parseLayout(R"(('#',A5,'Slab Surface Compositions',/))");
  static const Layout kCobTundish =
      parseLayout(R"(('#',A5,' Intermediate Results of Tundish Composition',/))");
  static const Layout kCobBox =
      parseLayout(R"(('#',A5,' Intermediate Reults from Backmixing Model',/))");

  writeRecord(rs, {Dest::Dst}, kDst, {store.runTag});
  writeRecord(rs, {Dest::Av1}, kAv1, {store.runTag});
  writeRecord(rs, {Dest::Av2}, kAv2, {store.runTag});
  writeRecord(rs, {Dest::Cct}, kCct, {store.runTag});
  writeRecord(rs, {Dest::Csf}, kCsf, {store.runTag});
  writeRecord(rs, {Dest::Cob}, kCobTundish, {store.runTag});
  writeRecord(rs, {Dest::Cob}, kCobBox, {store.runTag});
}

}  // namespace korva
