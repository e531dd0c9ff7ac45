// What a typed name may be: the job identifier and a file name typed at the
// console name a file of the run's folder, nothing else.
//
// Allowed are printable ASCII characters (blanks included: a shorter
// identifier is padded with them); refused are a slash or a backslash (a
// path), a control character, a NUL or any byte outside printable ASCII, and
// a first character "." or "-" (a hidden file, the folder itself or its
// parent, a name read as an option).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korva {

// Whether the text may name a file of the run's folder, by the rules above.
bool isSafeName(std::string_view text);

// The message refusing a job identifier typed as `typed`, or empty when it is
// allowed: "Error: job identifier '../x' refused: ...".
std::string checkJobId(std::string_view typed);

// The message refusing a file name typed as `typed` (the new name of the
// stored tundish result), or empty when it is allowed.
std::string checkFileName(std::string_view typed);

// The characters of a job identifier; a deck is named by one and ".inp".
inline constexpr std::size_t kJobIdLength = 4;

// Why a run could not take a deck written under `fileName` (the name
// without its folder), or empty when it could: a run takes a deck named by
// a job identifier of exactly kJobIdLength characters that checkJobId
// allows, and ".inp". "'slb1fit' has 7 characters".
std::string deckNameProblem(std::string_view fileName);

// A deck name a run takes for a copy of job `jobId` made by a command: the
// job's first three characters (filled with '_' when it has fewer) and
// `mark` ("slb1", 'f': "slbf.inp"), the mark in upper case when that would
// be the job's own name.
std::string suggestedDeckName(std::string_view jobId, char mark);

// The message refusing `output` (a path as typed) for a deck that a command
// writes as a copy of job `jobId`, or empty when a run could take it: what
// is wrong and a name that would do, in the same folder
// ("-o slb1fit.inp writes a deck, ...: name it slbf.inp, for example").
std::string deckOutputProblem(std::string_view output, std::string_view jobId, char mark);

// The text as a message shows it: printable ASCII as it is, any other byte as
// \xNN, cut after 40 characters with "...".
std::string shownText(std::string_view text);

// The first control character of the text (a byte below 0x20, or DEL 0x7f),
// or -1 when it holds none.
int firstControlByte(std::string_view text);

// The message refusing a path given on the command line (a deck, a curve, a
// table of samples, an output, a folder) that holds a control character, or
// empty when it holds none: "'tr\x01.csv' holds the control character \x01,
// which no name given to korva may hold". Other bytes are the path's own
// (a name in UTF-8 stays allowed).
std::string controlByteProblem(std::string_view typed);

}  // namespace korva
