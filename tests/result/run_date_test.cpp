#include "result/run_date.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korva {
namespace {

// The UTC day of a count of seconds, around the edges of days, years and
// leap days, and SOURCE_DATE_EPOCH read as the convention has it.
TEST(RunDate, DayOfSecondsAndThePinnedEpoch) {
  EXPECT_EQ(utcDateText(0), "1970-01-01");
  EXPECT_EQ(utcDateText(86399), "1970-01-01");
  EXPECT_EQ(utcDateText(86400), "1970-01-02");
  EXPECT_EQ(utcDateText(1767225599), "2025-12-31");
  EXPECT_EQ(utcDateText(1767225600), "2026-01-01");
  EXPECT_EQ(utcDateText(951782400), "2000-02-29");
  EXPECT_EQ(utcDateText(-1), "1969-12-31");

  EXPECT_EQ(sourceDateEpoch("1767225600"), 1767225600);
  EXPECT_EQ(sourceDateEpoch("0"), 0);
  for (const char* bad : {"", "-5", "1.5", "12x", " 1", "253402300800", "9999999999999"})
    EXPECT_FALSE(sourceDateEpoch(bad).has_value()) << bad;

  ::setenv("SOURCE_DATE_EPOCH", "1767225600", 1);
  EXPECT_EQ(currentRunDate(), "2026-01-01");
  ::setenv("SOURCE_DATE_EPOCH", "soon", 1);  // not used: the clock's day
  EXPECT_TRUE(isRunDate(currentRunDate())) << currentRunDate();
  ::unsetenv("SOURCE_DATE_EPOCH");

  for (const char* good : {"2026-01-01", "2024-02-29", "9999-12-31"}) EXPECT_TRUE(isRunDate(good));
  for (const char* bad : {"2026-1-01", "2026-13-01", "2025-02-29", "2026-04-31", "2026/01/01",
                          "2026-01-01 ", "20260101"})
    EXPECT_FALSE(isRunDate(bad)) << bad;
}

}  // namespace
}  // namespace korva
