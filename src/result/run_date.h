// The date of a run, kept in JOB.json so that a page drawn again from it
// shows the day the run was made, not the day it was drawn.
//
// The date is the UTC calendar day, YYYY-MM-DD. SOURCE_DATE_EPOCH (seconds
// since 1970-01-01 UTC, the reproducible-builds convention) pins it, so that
// two runs of one deck write the same bytes whatever the clock says; a value
// that is not a whole number of seconds is not used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

// The UTC day of `seconds` since 1970-01-01 as YYYY-MM-DD.
std::string utcDateText(std::int64_t seconds);

// The variable of the environment that pins the date.
inline constexpr const char* kSourceDateEpoch = "SOURCE_DATE_EPOCH";

// The seconds SOURCE_DATE_EPOCH gives in `text`: decimal digits only, within
// the range of a calendar date of four digits.
std::optional<std::int64_t> sourceDateEpoch(std::string_view text);

// The date of a run made now: SOURCE_DATE_EPOCH when set and valid, else the
// clock.
std::string currentRunDate();

// Whether `text` is a date as utcDateText writes it.
bool isRunDate(std::string_view text);

}  // namespace korva
