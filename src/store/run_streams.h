// The run streams: the console and every file of a run, reached through one
// struct so that a stage runs in a test against memory buffers or a
// temporary folder.
//
// The file set of a job (stem = the four-character job identifier):
//   .inp  case deck, read                      .av1  profile, 16-point average
//   .av2  profile, centreline/surface average  .cct  centreline compositions
//   .csf  surface compositions                 .cob  intermediate results
//   .dst  intermixing report and messages      .rcb  dimensionless profiles
//   .out  run log of messages                  .tun  stored tundish history
//   .min  lower limit line for plotting        .max  upper limit line
//   .ech .ckb .thc  take part in the overwrite question only
//   .chk  formed and never used
// A stream pointer left null (file not open yet) swallows what is written to
// it, so a message issued before the result files exist reaches the console
// alone.
//
// A run held in memory (a sweep's variant) names a MemoryFiles: it then reads
// its input files from it and writes its result files into it, and touches no
// file of its folder.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <sstream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "textio/layout.h"
#include "textio/reader.h"
#include "textio/value.h"

namespace korva {

// File texts by name.
using FileTexts = std::map<std::string, std::string, std::less<>>;

// The files of a run held in memory.
struct MemoryFiles {
  // What the run may read, by name; shared, read only. Null: the run reads
  // its inputs from its folder and keeps a copy of each in `read`, so that
  // later runs of the same case can take them from there.
  const FileTexts* inputs = nullptr;
  FileTexts read;
  // What the run wrote, by file name. With `keepWritten` false what the run
  // writes to its files is dropped as it is written.
  bool keepWritten = true;
  std::map<std::string, std::unique_ptr<std::ostringstream>, std::less<>> written;
};

struct RunStreams {
  std::istream* consoleIn = nullptr;
  std::ostream* console = nullptr;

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

  // Readers of the console answers, the deck, the second data file and a
  // stored tundish result.
  TextSource consoleSource;
  TextSource deck;
  TextSource dataFile;
  TextSource tunIn;

  // Folder of the job's files; empty means the current folder.
  std::filesystem::path folder;

  // Streams this run opened itself; they live until the run ends.
  std::vector<std::unique_ptr<std::ios>> owned;

  // Set for a run held in memory.
  MemoryFiles* memory = nullptr;
};

// Where a record goes: the console or one file of the run.
enum class Dest { Console, Dst, Out, Cob, Av1, Av2, Cct, Csf, Rcb, Tun, Min, Max };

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

// The path of a job file in the run's folder.
std::filesystem::path jobPath(const RunStreams& rs, std::string_view name);

// Creates, or replaces, a file in the run's folder for writing. Returns null
// when it cannot be created. In memory: a buffer of rs.memory->written.
std::ostream* createFile(RunStreams& rs, std::string_view name);

// Opens an existing file of the run's folder for reading. Returns null when
// it cannot be opened. In memory: the text of that name among the inputs.
std::istream* openForReading(RunStreams& rs, std::string_view name);

// Whether an input file of that name is there to be read.
bool inputFileExists(const RunStreams& rs, std::string_view name);

// Whether creating a result file of that name would replace one. In memory
// only the files this run wrote count: a run held in memory starts with no
// results and never asks before it writes.
bool resultFileExists(const RunStreams& rs, std::string_view name);

// Thrown by stopRun once the stop has been written; the program entry turns
// it into the exit status. `message` is the text of the message that caused
// the stop, as written (empty for a stop without one).
struct FatalStop : std::runtime_error {
  int status;
  std::string message;
  explicit FatalStop(int s, std::string m = {})
      : std::runtime_error("run stopped"), status(s), message(std::move(m)) {}
};

// The fatal stop: writes "Stop - Program terminated." on the console, flushes
// every file so that what it received stays in it, and ends the run with
// status 1 (by throwing FatalStop, which the entry turns into the exit
// status). Messages are written by the caller before, with stopWith.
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

// Flushes the console and every open file.
void flushAll(RunStreams& rs);

}  // namespace korva
