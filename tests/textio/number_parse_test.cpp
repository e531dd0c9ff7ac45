// The one number rule for option values and CSV cells: decimal, finite,
// the whole text; every refusal quotes the text.
#include "textio/number_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace korva {
namespace {

// The table covers an optional sign, a point with digits on one side only, either case of the
// exponent letter, and the largest finite double.
TEST(NumberRule, ReadsDecimalNumbersWhole) {
  const struct {
    const char* text;
    double value;
  } read[] = {
      {"12", 12},          {"-3", -3},
      {"+1.5", 1.5},       {".5", 0.5},
      {"5.", 5},           {"1e3", 1000},
      {"1.5E-03", 0.0015}, {"-0", -0.0},
      {"0.1", 0.1},        {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1e-400", 0.0},     {"-1e-400", -0.0},  // too small for a double: that near zero
  };
  for (const auto& r : read) {
    SCOPED_TRACE(r.text);
    const Result<double> v = readDecimal(r.text);
    // Stops here on a refusal, because the lines below take the value out of the result.
    ASSERT_TRUE(v.ok()) << v.error().text();
    EXPECT_EQ(*v, r.value);
    // Equality alone cannot tell -0.0 from 0.0, so the sign bit is compared too; it is what checks
    // "-0" and "-1e-400".
    EXPECT_EQ(std::signbit(*v), std::signbit(r.value));
  }
}

// Each kind of refusal has its own wording: hexadecimal, not finite, out of range, and everything
// else. NaN(1) counts as a non-number written in full, while nanx is just bad text. Blanks around
// a number are refused too, so a caller has to trim first.
TEST(NumberRule, RefusesWhatIsNotADecimalNumberQuotingIt) {
  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"0x1p2", "'0x1p2' is not a decimal number (hexadecimal is not read)"},
      {"-0X10", "'-0X10' is not a decimal number (hexadecimal is not read)"},
      {"inf", "'inf' is not a finite number"},
      {"-Infinity", "'-Infinity' is not a finite number"},
      {"nan", "'nan' is not a finite number"},
      {"NaN(1)", "'NaN(1)' is not a finite number"},
      {"nanx", "'nanx' is not a decimal number"},
      {"1e999", "'1e999' is beyond the range of a number"},
      {"-2e308", "'-2e308' is beyond the range of a number"},
      {"1e+400", "'1e+400' is beyond the range of a number"},
      {"", "'' is not a decimal number"},
      {" 1", "' 1' is not a decimal number"},
      {"1 ", "'1 ' is not a decimal number"},
      {"1.5m", "'1.5m' is not a decimal number"},
      {"1,5", "'1,5' is not a decimal number"},
      {"+-1", "'+-1' is not a decimal number"},
      {"1e", "'1e' is not a decimal number"},
      {".", "'.' is not a decimal number"},
      {"1.2.3", "'1.2.3' is not a decimal number"},
  };
  for (const auto& r : refused) {
    const Result<double> v = readDecimal(r.text);
    ASSERT_FALSE(v.ok()) << r.text;
    EXPECT_EQ(v.error().text(), r.message);
  }
}

// Beyond the range of a double is told from below it by the leading digit's
// power of ten, not by the exponent's sign alone.
TEST(NumberRule, ValuesBeyondADoubleAreRefusedAndValuesBelowItAreZero) {
  // With 400 zeros, 1 followed by them and e-5 is 1e395, too large despite the negative exponent.
  // A point, the zeros and a 1 is 1e-401, which becomes zero, yet the same digits with e300 give
  // 1e-101, an ordinary double.
  const std::string zeros(400, '0');
  EXPECT_EQ(readDecimal("1" + zeros + "e-5").error().text(),
            "'1" + zeros + "e-5' is beyond the range of a number");
  EXPECT_FALSE(readDecimal("-1" + zeros).ok());
  EXPECT_EQ(*readDecimal("0." + zeros + "1"), 0.0);
  EXPECT_EQ(*readDecimal("0." + zeros + "1e300"), 1e-101);
  EXPECT_EQ(*readDecimal("0.1e-400"), 0.0);
}

// Only an optional sign and digits are taken, so 1e3 is refused although its value is whole. The
// lowest 64-bit value is accepted, which a reader that parsed the digits as a positive number and
// then negated them would miss.
TEST(NumberRule, WholeNumbersAreDigitsWithinSixtyFourBits) {
  EXPECT_EQ(*readWhole("42"), 42);
  EXPECT_EQ(*readWhole("+7"), 7);
  EXPECT_EQ(*readWhole("-9223372036854775808"), INT64_MIN);
  for (const char* bad : {"", "2.5", "1e3", "0x10", " 3", "-", "12a"}) {
    const auto v = readWhole(bad);
    ASSERT_FALSE(v.ok()) << bad;
    EXPECT_EQ(v.error().text(), "'" + std::string(bad) + "' is not a whole number");
  }
  // One more than the largest signed 64-bit value. The text is well formed, so the message speaks
  // of range and not of a bad number.
  EXPECT_EQ(readWhole("9223372036854775808").error().text(),
            "'9223372036854775808' is beyond the range of a whole number");
}

}  // namespace
}  // namespace korva
