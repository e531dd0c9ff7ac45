// The run streams: the console and every file of a run, reached through one
// struct so that a stage runs in a test against memory buffers or a
// temporary folder.
//
// The files of a job, their streams and when a run writes them:
// store/job_files.h.
// A stream pointer left null (file not open yet) swallows what is written to
// it, so a message issued before the result files exist reaches the console
// alone.
//
// Every write is checked: a write, flush or close that fails stops the run
// with "Error: NAME: reason" ("slb1.av1: No space left on device") on the
// console and on standard error, and status 1. The files the run creates are
// checked files (checked_file.h); the stored tundish result is replaced only
// once its new content is complete (replaceFile). A run that has started to
// replace the job's files removes, when it stops or ends, the earlier run's
// files that it would have replaced but did not reach (unreached), so that
// no result of an earlier run stands beside this run's.
//
// Warnings and the fatal message are also kept as text: every warning is
// written with warnRecord/warnLine/warnText, which write it like
// writeRecord/writeLine/writeText and add it to rs.warnings; the lines of a
// fatal message before its last are written with errorLine, and the stop
// keeps the whole message in rs.stopMessage. Warnings also go to
// rs.diagnostics when it is set (standard error of a run without the
// dialogue); the run sequence adds the fatal message there.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/checked_file.h"
#include "store/input_files.h"
#include "store/message_codes.h"
#include "store/signal_cleanup.h"
#include "textio/layout.h"
#include "textio/reader.h"
#include "textio/value.h"

namespace korva {

// A message the run kept (a warning or a note, by its code's row in
// store/message_codes.h): its text without the frame of rules and bars it
// was written in (lines joined by line ends), the input line it is about
// ("slb1.inp line 10"), empty when it is about no one line, and its code.
struct RunWarning {
  std::string text;
  std::string where;
  MessageCode code = MessageCode::MixingPastDomain;

  MessageKind kind() const { return messageKind(code); }
  bool isNote() const { return kind() == MessageKind::Note; }
  std::string_view codeName() const { return messageCodeName(code); }
};

struct RunStreams {
  std::istream* consoleIn = nullptr;
  std::ostream* console = nullptr;
  // Where a failed write is reported besides the console (null: nowhere).
  std::ostream* standardError = nullptr;

  std::ostream* av1 = nullptr;
  std::ostream* av2 = nullptr;
  std::ostream* cct = nullptr;
  std::ostream* csf = nullptr;
  std::ostream* cob = nullptr;
  std::ostream* dst = nullptr;
  std::ostream* rcb = nullptr;
  std::ostream* out = nullptr;
  std::ostream* tun = nullptr;
  std::ostream* minFile = nullptr;
  std::ostream* maxFile = nullptr;
  std::ostream* json = nullptr;
  std::ostream* html = nullptr;
  std::ostream* csv = nullptr;

  // Readers of the console answers, the deck, the second data file and a
  // stored tundish result.
  TextSource consoleSource;
  TextSource deck;
  TextSource dataFile;
  TextSource tunIn;

  // Folder of the job's files; empty means the current folder.
  std::filesystem::path folder;

  // The job's deck, locked for the whole run (lockJob); let go of after every
  // file of the run is closed.
  JobLock jobLock;

  // Streams this run opened itself; they live until the run ends.
  std::vector<std::unique_ptr<std::ios>> owned;
  // The output files among them, closed (and checked) when the run ends.
  std::vector<CheckedStream*> files;

  // Files of an earlier run this run replaces but has not reached yet.
  RemovalList unreached;
  // Set once the fatal stop has begun: failures found while closing are
  // reported, the stop goes on.
  bool stopping = false;

  // Every message kept so far (warnings and notes), in order.
  std::vector<RunWarning> warnings;
  // The fatal message, once the run has stopped (empty for a complete run);
  // pendingError holds its lines written so far with errorLine.
  std::string stopMessage;
  std::string pendingError;
  // The input line the run was reading when it stopped ("slb1.inp line 25"),
  // empty when it stopped after the deck was read.
  std::string stopWhere;
  // Where warnings and the fatal message also go; null: nowhere else.
  std::ostream* diagnostics = nullptr;

  // With inMemory set, createFile keeps every file it is asked for in
  // memoryFiles instead of the folder, so that a whole run writes no file.
  bool inMemory = false;
  std::map<std::string, std::unique_ptr<std::ostringstream>> memoryFiles;
  // Files given as text: openForReading takes a name found here from the
  // text instead of the folder.
  std::map<std::string, std::string> givenFiles;

  // The dialogue asks before a stored tundish result is replaced; a run
  // without the dialogue (false) replaces it without asking.
  bool askBeforeReplacing = true;
  // A stored tundish result reused (tundishMode positive) must be the
  // history the deck itself gives: korva run (without --force) and korva
  // check compute it as well and refuse one that differs. The dialogue
  // reuses it as it stands.
  bool storedTundishMustFit = false;
};

// Where a record goes: the console or one file of the run.
enum class Dest { Console, Dst, Out, Cob, Av1, Av2, Cct, Csf, Rcb, Tun, Min, Max, Json, Csv, Html };

// The stream of a destination (may be null).
std::ostream* streamOf(RunStreams& rs, Dest d);

// The one way to write to a run stream. Each writes the same text to every
// destination in the order given; a destination whose stream is absent is
// skipped.
//   writeRecord: a record through a layout (rendered once);
//   writeLine:   one free-format line of the values;
//   writeText:   text already rendered, with its line ends.
void writeRecord(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
                 std::initializer_list<Value> values = {});
void writeRecord(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
                 std::span<const Value> values);
void writeLine(RunStreams& rs, std::initializer_list<Dest> to,
               std::initializer_list<Value> values = {});
void writeText(RunStreams& rs, std::initializer_list<Dest> to, std::string_view text);

// A warning or a note, as its code says: written as writeRecord, writeLine
// or writeText would write it, and kept in rs.warnings (and written to
// rs.diagnostics, led by "warning: " or "note: ") as text. `where` is the
// input line the message is about, empty when none. A message that repeats
// the one before it (same text, same line) is written but kept once.
void warnRecord(RunStreams& rs, MessageCode code, std::initializer_list<Dest> to,
                const Layout& layout, std::initializer_list<Value> values,
                std::string_view where = {});
void warnLine(RunStreams& rs, MessageCode code, std::initializer_list<Dest> to,
              std::initializer_list<Value> values, std::string_view where = {});
void warnText(RunStreams& rs, MessageCode code, std::initializer_list<Dest> to,
              std::string_view text, std::string_view where = {});
// Keeps a message already written in words of the run's own files, in the
// words given here (plain text, lines joined by line ends), as warnText
// keeps it.
void keepMessage(RunStreams& rs, MessageCode code, std::string text, std::string_view where);

// A line (record) of a fatal message that has more lines after it: written
// as writeLine (writeRecord) writes it, and kept for the message of the stop that follows.
void errorLine(RunStreams& rs, std::initializer_list<Dest> to, std::initializer_list<Value> values);
void errorRecord(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
                 std::initializer_list<Value> values = {});

// The text of a rendered message without its frame: each line trimmed, the
// bars at its ends dropped, rule lines ("=====") and empty lines dropped,
// the rest joined by line ends.
std::string messageText(std::string_view rendered);

// The path of a job file in the run's folder.
std::filesystem::path jobPath(const RunStreams& rs, std::string_view name);

// Creates, or replaces, a file in the run's folder for writing. Returns null
// when it cannot be created (*errorNumber says why). The file is taken off
// the unreached list.
std::ostream* createFile(RunStreams& rs, std::string_view name, int* errorNumber = nullptr);

// Writes `text` as the new content of a file in the run's folder, replacing
// the file of that name only once the whole text is written, on disk and
// closed (a temporary in the same folder until then). A write that fails
// stops the run (checked writes; the earlier file stays as it was). Returns
// false, with *errorNumber set, when the temporary cannot be created.
bool replaceFile(RunStreams& rs, std::string_view name, std::string_view text, int* errorNumber);

// Opens an existing file of the run's folder for reading, read whole within
// the input bounds (input_files.h). Returns null when it cannot be opened;
// a file refused by the bounds stops the run with its message (inputError).
std::istream* openForReading(RunStreams& rs, std::string_view name);

// The deck locked in rs.jobLock, read whole within the input bounds; a
// refused deck stops the run with its message. The reader is named by the
// deck's name.
std::istream* readLockedDeck(RunStreams& rs);

// Puts the files of the run's folder named in `names` on the unreached list.
void replacesLater(RunStreams& rs, std::initializer_list<std::string> names);

// The end of a complete run's files: closes every file the run opened,
// checked (a failure stops the run), and removes the unreached files. Called
// again after more files are created, it closes those.
void finishFiles(RunStreams& rs);

// Checks a stream after a write: a failed one stops the run with
// "Error: NAME: reason" (during the stop, the failure is only reported).
void checkWritten(RunStreams& rs, std::ostream& s);

// Thrown by stopRun once the stop has been written; the program entry turns
// it into the exit status.
struct FatalStop : std::runtime_error {
  int status;
  explicit FatalStop(int s) : std::runtime_error("run stopped"), status(s) {}
};

// The fatal stop: closes every file, checked, so that what it received stays
// in it (a failure is reported, the stop goes on); removes the unreached
// files when the run had begun to replace the job's files; writes
// "Stop - Program terminated." on the console and ends the run with status 1
// (by throwing FatalStop, which the entry turns into the exit status).
// Messages are written by the caller before, with stopWith.
[[noreturn]] void stopRun(RunStreams& rs);

// The one way to stop with a message: the message to every destination in
// the order given (absent ones skipped), then the fatal stop. The message is
// one free-format line of the values, a record through a layout, or text
// already rendered.
[[noreturn]] void stopWith(RunStreams& rs, std::initializer_list<Dest> to,
                           std::initializer_list<Value> values);
[[noreturn]] void stopWith(RunStreams& rs, std::initializer_list<Dest> to, const Layout& layout,
                           std::initializer_list<Value> values);
[[noreturn]] void stopWithText(RunStreams& rs, std::initializer_list<Dest> to,
                               std::string_view text);

// An input error: the message as one free-format line to the console, .dst
// and .out (those that are open), then the fatal stop.
[[noreturn]] void inputError(RunStreams& rs, std::string_view message);
[[noreturn]] void inputError(RunStreams& rs, std::initializer_list<Value> message);

// Flushes the console, so that a question is seen before the answer is read.
void flushConsole(RunStreams& rs);

// Flushes the console and every open file, checked.
void flushAll(RunStreams& rs);

}  // namespace korva
