// Input files read with bounds, and the lock that keeps a job to one run at
// a time.
//
// An input (the case deck, its model-section file, a stored tundish result)
// must be a regular file of at most kMaxInputBytes whose lines hold at most
// kMaxLineLength characters each (textio/reader.h); anything else is refused
// with a message naming the file and the bound, before any of it is used.
// The file is read whole into memory, so that a file that grows while it is
// read cannot take more than the bound.
//
// The job lock is an exclusive flock on the job's deck, held from the moment
// the identifier is known until the run ends (the descriptor is closed):
// a second run of the job in the same folder finds it held and stops at once.
// The kernel releases the lock with the process, so no lock file is left
// behind, whatever ends the run.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace korva {

constexpr std::size_t kMaxInputBytes = 16u * 1024 * 1024;

// An input file open for reading, checked to be a regular file within the
// size bound. Moves, closes on destruction.
class InputFile {
 public:
  enum class Opened { Ok, Missing, Refused };

  InputFile() = default;
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens path (named `name` in messages). Missing: the file cannot be
  // opened (it does not exist, or may not be read). Refused: it is not a
  // regular file or is larger than the bound; *message says so. A reader
  // that bounds what it keeps itself (input_stream.h) opens with
  // `sizeBounded` false.
  Opened open(const std::filesystem::path& path, std::string name, std::string* message,
              bool sizeBounded = true);

  // Reads at most `size` bytes at offset `at` into `buffer`: the count read,
  // 0 at the end, -1 with errno set when the read fails.
  long readAt(char* buffer, std::size_t size, long long at) const;

  // Reads the whole file into *text. False when it turns out larger than the
  // bound, a line is longer than the line bound, or the read fails; *message
  // then names the file, the line and the bound.
  bool readAll(std::string* text, std::string* message) const;

  bool isOpen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  void close();

 private:
  friend bool lockJob(const std::filesystem::path&, std::string, class JobLock*, std::string*,
                      bool);
  int fd_ = -1;
  std::string name_;
};

// The lock of one job: its deck, open and exclusively locked.
class JobLock {
 public:
  bool held() const { return deck_.isOpen(); }
  // The locked deck, to be read with readAll.
  const InputFile& deck() const { return deck_; }
  // Ends the lock (the dialogue lets go of a job the user turned away from).
  void release() { deck_.close(); }

 private:
  friend bool lockJob(const std::filesystem::path&, std::string, JobLock*, std::string*, bool);
  InputFile deck_;
};

// Opens the job's deck at deckPath with the input bounds and takes the job
// lock on it without waiting. False, with *message set, when the deck is
// missing, is refused by the bounds ("Error: slb1.inp is not a regular
// file") or is locked by another run ("Error: job slb1.inp is being run ...").
// A missing deck leaves *message empty: the caller gives its own message.
// With `shared`, the lock is one that other shared holders may hold at the
// same time (the shards of one sweep, each writing files of its own), and
// that an exclusive holder excludes.
bool lockJob(const std::filesystem::path& deckPath, std::string deckName, JobLock* lock,
             std::string* message, bool shared = false);

}  // namespace korva
