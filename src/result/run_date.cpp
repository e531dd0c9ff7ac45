/*
 * Converts epoch seconds to a calendar day with the std::chrono calendar types, without the local
 * time zone, and checks dates read as text. currentRunDate ties the pieces together: a valid pin
 * from the environment wins, otherwise the system clock is used.
 */
#include "result/run_date.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace korva {

namespace {

// 9999-12-31T23:59:59Z, the last second of a four-digit year.
constexpr std::int64_t kLastSecond = 253402300799;

}  // namespace

std::string utcDateText(std::int64_t seconds) {
  using namespace std::chrono;
  // Floors to a whole day: plain division truncates toward zero, which would put -1 on 1970-01-01;
  // (-1 - 86399) / 86400 is -1, the day 1969-12-31.
  const sys_days day{days{seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400}};
  const year_month_day ymd{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

std::optional<std::int64_t> sourceDateEpoch(std::string_view text) {
  // Twelve digits, the length of kLastSecond, keep the sum below far from the 64-bit limit, so the
  // loop needs no overflow check.
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::int64_t seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds > kLastSecond) return std::nullopt;
  return seconds;
}

std::string currentRunDate() {
  if (const char* pinned = std::getenv(kSourceDateEpoch)) {
    if (const std::optional<std::int64_t> seconds = sourceDateEpoch(pinned))
      return utcDateText(*seconds);
  }
  const auto now = std::chrono::system_clock::now();
  return utcDateText(
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

bool isRunDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  auto digits = [&](std::size_t at, std::size_t n) {
    unsigned v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + static_cast<unsigned>(text[i] - '0');
    return v;
  };
  using namespace std::chrono;
  // ok() refuses days that do not exist, so 2023-02-29 fails here though its shape is right.
  return year_month_day{year{static_cast<int>(digits(0, 4))}, month{digits(5, 2)},
                        day{digits(8, 2)}}
      .ok();
}

}  // namespace korva
