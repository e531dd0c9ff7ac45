// Whole files read and written by a command outside a run: the inputs it
// takes (a deck, a table of samples, a tracer curve) and the files it
// writes (a page, an edited copy of a deck, a table of results).
//
// A file read is held to the input bounds of input_files.h (a regular file
// of at most kMaxInputBytes, lines within the reader's bound). A file
// written goes through a Replacement (checked_file.h): a full disk, a
// failed write or a stop leaves either the file as it was or the whole new
// text, never a part of it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "store/input_files.h"

namespace korva {

// Reads the file at path whole into *text. False, with *message naming the
// file (by `name`) and the reason, when it cannot be opened, is no regular
// file, is larger than the bound or cannot be read.
bool readWholeFile(const std::filesystem::path& path, std::string_view name, std::string* text,
                   std::string* message);

// Opens the file at path as readWholeFile does, for a reader of its own
// (input_stream.h opens without the size bound). False, with *message naming
// the file and the reason, when it cannot be opened or is refused.
bool openInputFile(const std::filesystem::path& path, std::string_view name, InputFile* file,
                   std::string* message, bool sizeBounded = true);

class JobLock;

// Reads the deck a job lock holds (input_files.h) whole into *text, as
// readWholeFile reads a file.
bool readLockedText(const JobLock& lock, std::string* text, std::string* message);

// Replaces the file at path with text. False, with *message naming the file
// and the reason ("slb1-sweep.csv: No space left on device"), when any part
// of the write fails, or when the path names something other than a regular
// file (a device, a pipe, a folder); the path is then as it was.
bool writeWholeFile(const std::filesystem::path& path, std::string_view name,
                    std::string_view text, std::string* message);

// Why the path may not be replaced: "NAME is not a regular file; only a
// regular file is replaced" when it names a device, a pipe or a folder;
// empty for a regular file or a name not yet taken.
std::string replaceProblem(const std::filesystem::path& path, std::string_view name);

// A file named on a command line, in the -C folder (name as it is when the
// folder is empty or the name absolute).
std::filesystem::path inFolder(const std::filesystem::path& folder,
                               const std::filesystem::path& name);

// Whether both paths exist and are the same file (through links too): an
// output a command is asked to write that is one of its inputs.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace korva
