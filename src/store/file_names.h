// What a typed name may be: the job identifier and a file name typed at the
// console name a file of the run's folder, nothing else.
//
// Allowed are printable ASCII characters (blanks included: a shorter
// identifier is padded with them); refused are a slash or a backslash (a
// path), a control character, a NUL or any byte outside printable ASCII, and
// a first character "." or "-" (a hidden file, the folder itself or its
// parent, a name read as an option).
#pragma once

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

// The text as a message shows it: printable ASCII as it is, any other byte as
// \xNN, cut after 40 characters with "...".
std::string shownText(std::string_view text);

}  // namespace korva
