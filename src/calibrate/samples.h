// Plant samples of a past transition: compositions analysed at known
// positions along the cast product, read from a CSV file.
//
// The file has a header row naming its columns and one row per analysis:
//   position_m  the position along the product, in metres, relative to the
//               transition point as korva reports positions for the deck as
//               written
//   element     a name of the deck's element list
//   where       which profile the sample stands for: avg16, avgcs,
//               centreline or surface
//   value       the composition, in the deck's unit
// Columns may come in any order; further columns are ignored. The file is
// read as textio/csv.h reads CSV: commas with double-quoted fields, or
// semicolons with decimal commas, as the header row has it; a byte-order
// mark, blank lines and '#' lines are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textio/error.h"

namespace korva {

// The four profiles of the product a sample can stand for.
enum class ProfileKind { Avg16, AvgCS, Centreline, Surface };

// The profile named in a `where` field, or false when the name is none of
// avg16, avgcs, centreline, surface.
bool profileKindNamed(std::string_view name, ProfileKind& kind);
const char* profileKindName(ProfileKind kind);

struct Sample {
  int line = 0;  // line of the file, for messages
  double position = 0;
  std::string element;
  ProfileKind where = ProfileKind::Avg16;
  double value = 0;
};

// Reads the samples from the text of a file named `name` (for messages); the
// error names the file and the line.
Result<std::vector<Sample>> readSamples(std::string_view text, const std::string& name);

}  // namespace korva
