#include "textio/reader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <sstream>
#include <string>

namespace korva {
namespace {

// A source over an in-memory deck named t.inp.
struct Deck {
  std::istringstream in;
  TextSource src;
  std::string err;
  explicit Deck(const std::string& text) : in(text) {
    src.in = &in;
    src.name = "t.inp";
  }
  bool read(std::initializer_list<ReadTarget> targets) { return readStatement(src, targets, &err); }
};

TEST(Reader, RealForms) {
  struct Case {
    const char* text;
    float value;
  } cases[] = {
      {"12", 12.0f},       {"-3", -3.0f},         {"1.5", 1.5f},        {".5", 0.5f},
      {"5.", 5.0f},        {"1e3", 1000.0f},      {"1.5E+03", 1500.0f}, {"2.0d0", 2.0f},
      {"+5", 5.0f},        {"-.25D-1", -0.025f},  {"0.1", 0.1f},        {"3.4028235e38", FLT_MAX},
      {"1e-50", 0.0f},     {"1.17549435E-38", FLT_MIN},
  };
  for (const Case& c : cases) {
    Deck d(std::string(c.text) + "\n");
    float x = -1;
    ASSERT_TRUE(d.read({x})) << c.text << ": " << d.err;
    EXPECT_EQ(x, c.value) << c.text;
  }
}

TEST(Reader, IntegerForms) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"12", 12}, {"-3", -3}, {"+5", 5}, {"007", 7}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}};
  for (const Case& c : cases) {
    Deck d(std::string(c.text) + "\n");
    int i = -1;
    ASSERT_TRUE(d.read({i})) << c.text << ": " << d.err;
    EXPECT_EQ(i, c.value) << c.text;
  }
}

TEST(Reader, BadValuesNameFileLineAndText) {
  struct Case {
    bool integer;
    const char* text;
    const char* message;
  } cases[] = {
      {true, "1.5", "Error: t.inp line 2: expected an integer, found '1.5'"},
      {true, "1e3", "Error: t.inp line 2: expected an integer, found '1e3'"},
      {true, "abc", "Error: t.inp line 2: expected a number, found 'abc'"},
      {true, "'12'", "Error: t.inp line 2: expected a number, found ''12''"},
      {true, "2147483648", "Error: t.inp line 2: integer out of range, found '2147483648'"},
      {true, "-99999999999999999999", "Error: t.inp line 2: integer out of range, found '-99999999999999999999'"},
      {true, "NaN", "Error: t.inp line 2: expected a number, found 'NaN'"},
      {true, "-inf", "Error: t.inp line 2: expected a number, found '-inf'"},
      {true, "Infinity", "Error: t.inp line 2: expected a number, found 'Infinity'"},
      {true, "1e99", "Error: t.inp line 2: expected an integer, found '1e99'"},
      {false, "abc", "Error: t.inp line 2: expected a number, found 'abc'"},
      {false, "nan(0x1)", "Error: t.inp line 2: expected a number, found 'nan(0x1)'"},
      {false, "+Inf", "Error: t.inp line 2: expected a number, found '+Inf'"},
      {false, "0x1p3", "Error: t.inp line 2: expected a number, found '0x1p3'"},
      {false, "1e99", "Error: t.inp line 2: real out of range, found '1e99'"},
      {false, "-3.5e38", "Error: t.inp line 2: real out of range, found '-3.5e38'"},
      {false, "NaN", "Error: t.inp line 2: expected a number, found 'NaN'"},
      {false, "inf", "Error: t.inp line 2: expected a number, found 'inf'"},
      {false, "-Infinity", "Error: t.inp line 2: expected a number, found '-Infinity'"},
      {false, "1e39", "Error: t.inp line 2: real out of range, found '1e39'"},
      {false, "-1d99999", "Error: t.inp line 2: real out of range, found '-1d99999'"},
      {false, "1.5.2", "Error: t.inp line 2: expected a number, found '1.5.2'"},
      {false, "1e", "Error: t.inp line 2: expected a number, found '1e'"},
      {false, ".", "Error: t.inp line 2: expected a number, found '.'"},
      {false, "-", "Error: t.inp line 2: expected a number, found '-'"},
      {false, "0x10", "Error: t.inp line 2: expected a number, found '0x10'"},
      {false, "0*5", "Error: t.inp line 2: expected a repeat count of at least 1, found '0*'"},
      {false, "12345678901*5", "Error: t.inp line 2: repeat count out of range, found '12345678901*'"},
      {false, "'ab'c", "Error: t.inp line 2: expected a blank, comma or slash after 'ab', found 'c'"},
  };
  for (const Case& c : cases) {
    Deck d(std::string("first line\n 1, ") + c.text + "\n");
    int i = 0;
    float x = 0;
    ASSERT_TRUE(d.read({}));
    bool ok = c.integer ? d.read({i, i}) : d.read({x, x});
    EXPECT_FALSE(ok) << c.text;
    EXPECT_EQ(d.err, c.message);
  }
}

TEST(Reader, EndOfFileInsideAStatement) {
  struct Case {
    const char* deck;
    int targets;
    const char* message;
  } cases[] = {
      {"", 1, "Error: t.inp line 1: end of file inside a read statement"},
      {"1 2\n", 3, "Error: t.inp line 2: end of file inside a read statement"},
      {"1\n\n  \n", 2, "Error: t.inp line 4: end of file inside a read statement"},
      {"'open text\n", 1, "Error: t.inp line 2: end of file inside a read statement"},
      {"", 0, "Error: t.inp line 1: end of file inside a read statement"},  // a skip
  };
  for (const Case& c : cases) {
    Deck d(c.deck);
    float a = 0, b = 0, e = 0;
    bool ok = c.targets == 0   ? d.read({})
              : c.targets == 1 ? d.read({a})
              : c.targets == 2 ? d.read({a, b})
                               : d.read({a, b, e});
    EXPECT_FALSE(ok) << c.deck;
    EXPECT_EQ(d.err, c.message) << c.deck;
  }
}

TEST(Reader, SeparatorsNullValuesAndSlash) {
  struct Case {
    const char* line;
    int expected[4];  // what the four targets, all 9 before, hold after
  } cases[] = {
      {"1,2 3 , 4", {1, 2, 3, 4}},
      {"1\t2,\t3   4 trailing words", {1, 2, 3, 4}},
      {"1,,3,4", {1, 9, 3, 4}},     // two commas leave a value unchanged
      {",2,3,4", {9, 2, 3, 4}},     // so does a comma first
      {"1, ,3 ,, 4", {1, 9, 3, 9}},
      {"3*7 8", {7, 7, 7, 8}},
      {"1,2*,4", {1, 9, 9, 4}},     // r* stands for r null values
      {"2* 5 6", {9, 9, 5, 6}},
      {"5*1", {1, 1, 1, 1}},        // a repeat beyond the last target is dropped
      {"1 /", {1, 9, 9, 9}},        // a slash leaves the rest unchanged
      {"1,2/3 4", {1, 2, 9, 9}},
      {"/", {9, 9, 9, 9}},
      {", /", {9, 9, 9, 9}},
      {"1 2*/", {1, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    Deck d(std::string(c.line) + "\nnext\n");
    int v[4] = {9, 9, 9, 9};
    ASSERT_TRUE(d.read({v[0], v[1], v[2], v[3]})) << c.line << ": " << d.err;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k], c.expected[k]) << c.line << " target " << k + 1;
    std::string rest;
    ASSERT_TRUE(readRawLine(d.src, &rest));
    EXPECT_EQ(rest, "next") << c.line;  // the statement took exactly one line
  }
}

TEST(Reader, SeparatorsAcrossLines) {
  struct Case {
    const char* deck;
    int expected[3];
  } cases[] = {
      {"1\n,2\n3", {1, 2, 3}},  // a line end then a comma is one separator
      {"1,\n,2 3", {1, 9, 2}},   // a comma at each end: a null value between
      {"1,\n2,3", {1, 2, 3}},
      {"1 2\n/", {1, 2, 9}},
      {"1,\n\n,3", {1, 9, 3}},  // a blank line between two commas is no value
      {"2*\n3", {9, 9, 3}},
  };
  for (const Case& c : cases) {
    Deck d(c.deck);
    int v[3] = {9, 9, 9};
    ASSERT_TRUE(d.read({v[0], v[1], v[2]})) << c.deck << ": " << d.err;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], c.expected[k]) << c.deck << " target " << k + 1;
  }
}

TEST(Reader, StatementsTakeWholeLines) {
  Deck d("1 2\n3 4 commentary\n\n  5\nskipped\n6 7\n");
  int a = 0, b = 0, c = 0, e = 0;
  ASSERT_TRUE(d.read({a, b, c}));  // spills over to the second line, discards its rest
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d.src.lineNo, 2);
  ASSERT_TRUE(d.read({e}));  // blank lines are passed over
  EXPECT_EQ(e, 5);
  EXPECT_EQ(d.src.lineNo, 4);
  ASSERT_TRUE(d.read({}));  // skips exactly one line
  ASSERT_TRUE(d.read({a}));
  EXPECT_EQ(a, 6);
  EXPECT_EQ(d.src.lineNo, 6);
}

TEST(Reader, Texts) {
  struct Case {
    const char* line;
    const char* first;  // a field of 6 characters
    const char* second;
  } cases[] = {
      {"Mn Si", "Mn    ", "Si    "},
      {"'a b, c' x", "a b, c", "x     "},   // blanks and commas inside delimiters
      {"\"a/b\",y", "a/b   ", "y     "},
      {"'it''s' \"q\"\"\"", "it's  ", "q\"    "},  // a doubled delimiter is one
      {"'say \"hi\"' /", "say \"h", "??????"},
      {"Chromium,Ni", "Chromi", "Ni    "},    // cut to the field
      {"Mn/x", "Mn    ", "??????"},           // an undelimited text ends at a slash
      {"a'b c", "a'b   ", "c     "},
      {"'' x", "      ", "x     "},           // an empty text
      {"2*'C '", "C     ", "C     "},
      {"'run\non'/", "runon ", "??????"},       // runs on to the next line
      {"12 -3.5", "12    ", "-3.5  "},
  };
  for (const Case& c : cases) {
    Deck d(std::string(c.line) + "\n");
    FixedText<6> a("??????"), b("??????");
    ASSERT_TRUE(d.read({a, b})) << c.line << ": " << d.err;
    EXPECT_EQ(a.view(), c.first) << c.line;
    EXPECT_EQ(b.view(), c.second) << c.line;
  }
}

TEST(Reader, MixedStatementOfADeck) {
  Deck d("sl2s  'heat 12, tail'  0.5 2*1.5E+03 7 ! comment\r\nab\r\nnext\r\n");
  FixedText<4> job("????"), id("????");
  FixedText<12> title;
  float x = 0, y = 0, z = 0;
  int n = 0;
  ASSERT_TRUE(d.read({job, title, x, y, z, n})) << d.err;
  EXPECT_EQ(job.view(), "sl2s");
  EXPECT_EQ(title.view(), "heat 12, tai");
  EXPECT_EQ(x, 0.5f);
  EXPECT_EQ(y, 1500.0f);
  EXPECT_EQ(z, 1500.0f);
  EXPECT_EQ(n, 7);
  ASSERT_TRUE(d.read({id}));
  EXPECT_EQ(id.view(), "ab  ");  // a two-character identifier, padded; no '\r' kept
  std::string line;
  ASSERT_TRUE(readRawLine(d.src, &line));
  EXPECT_EQ(line, "next");
}

TEST(Reader, LongFileNameIsCutAndAnswerIsOneCharacter) {
  Deck d("abcdefghij0123456789.tun\nno thanks\n");
  FixedText<20> name;
  char answer = '?';
  ASSERT_TRUE(d.read({name}));
  EXPECT_EQ(name.view(), "abcdefghij0123456789");
  ASSERT_TRUE(d.read({answer}));
  EXPECT_EQ(answer, 'n');
}

TEST(Reader, RawLines) {
  Deck d("abc\r\n\n  d e \nlast");
  std::string line = "x";
  const char* expected[] = {"abc", "", "  d e ", "last"};
  for (const char* e : expected) {
    ASSERT_TRUE(readRawLine(d.src, &line));
    EXPECT_EQ(line, e);
  }
  EXPECT_FALSE(readRawLine(d.src, &line));
  EXPECT_EQ(d.src.lineNo, 4);
}

// A line is taken up to 64 KiB (its line end aside); a longer one is refused
// as a line too long, not read on, and a statement says where.
TEST(Reader, LineLongerThanTheBoundIsRefused) {
  const std::string atBound(kMaxLineLength, 'x');
  for (const std::string& end : {std::string("\n"), std::string("\r\n"), std::string()}) {
    Deck d(atBound + end + (end.empty() ? "" : "next\n"));  // the last line without an end
    std::string line;
    ASSERT_TRUE(readRawLine(d.src, &line));
    EXPECT_EQ(line.size(), kMaxLineLength);
    EXPECT_FALSE(d.src.lineTooLong);
  }
  Deck raw(atBound + "y\r\nnext\n");
  std::string line;
  EXPECT_FALSE(readRawLine(raw.src, &line));
  EXPECT_TRUE(raw.src.lineTooLong);
  EXPECT_LE(line.size(), kMaxLineLength + 1);

  Deck d("1\n" + atBound + "yy 2\n");
  int a = 0, b = 0;
  ASSERT_TRUE(d.read({a}));
  EXPECT_FALSE(d.read({b}));
  EXPECT_EQ(d.err, "Error: t.inp line 2: line longer than 65536 characters (64 KiB)");
}

// A whole-text target keeps the value as typed, however long, so that a
// caller can tell what a field cut.
TEST(Reader, WholeTextKeepsTheValueAsTyped) {
  Deck d("'slb1x' rest\n,\n");
  std::string typed = "kept";
  ASSERT_TRUE(d.read({typed}));
  EXPECT_EQ(typed, "slb1x");
  ASSERT_TRUE(d.read({typed}));  // a null value leaves it
  EXPECT_EQ(typed, "slb1x");
}

// Arbitrary bytes never crash the reader: each statement either succeeds or
// gives a message naming the source.
TEST(Reader, ArbitraryBytes) {
  const char alphabet[] = "0123456789.,/*'\" eEdD+-\n\r\tNaIf\x01\xff";
  unsigned seed = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int len = static_cast<int>(seed % 40);
    for (int k = 0; k < len; ++k) {
      seed = seed * 1103515245u + 12345u;
      text += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    seed = seed * 1103515245u + 12345u;
    Deck d(text);
    int i = 0;
    float x = 0;
    FixedText<4> t;
    char c = ' ';
    for (int s = 0; s < 4; ++s) {
      if (!d.read({i, x, t, c, x})) {
        EXPECT_EQ(d.err.rfind("Error: t.inp line ", 0), 0u) << d.err;
        break;
      }
    }
  }
}

// A decimal comma: refused where it shifted the values (a number left over
// on the last line, or values taken from a later line), accepted where the
// line holds exactly the statement's values, and read as a separator by a
// source that does not refuse it.
TEST(Reader, DecimalComma) {
  struct Case {
    bool refuse;
    const char* text;
    int targets;
    const char* message;  // empty: accepted
  } cases[] = {
      {true, "0,180 0.160\n", 1,
       "Error: t.inp line 1: '0,180' reads as two values, since a comma separates values "
       "(reading x): write a decimal point (0.180) and separate values with blanks"},
      {true, "1028 1,00\n", 2,
       "Error: t.inp line 1: '1,00' reads as two values, since a comma separates values "
       "(reading y): write a decimal point (1.00) and separate values with blanks"},
      {true, "1,5\n2 3\n", 3,
       "Error: t.inp line 1: '1,5' reads as two values, since a comma separates values "
       "(reading x): write a decimal point (1.5) and separate values with blanks"},
      {true, "1,5\n2\n", 3,  // the next line's value taken, nothing left over
       "Error: t.inp line 1: '1,5' reads as two values, since a comma separates values "
       "(reading x): write a decimal point (1.5) and separate values with blanks"},
      {true, "1,5\nabc\n", 3,
       "Error: t.inp line 1: '1,5' reads as two values, since a comma separates values "
       "(reading x): write a decimal point (1.5) and separate values with blanks"},
      {true, "0.0,0.40,0.30\n", 3, ""},
      {true, "0.0,0.40,0.30 comment 5\n", 3, ""},
      {true, "0,23\n", 2, ""},         // exactly two values
      {true, "1, 5 7\n", 2, ""},       // a blank after the comma: a separator
      {true, "1 ,5 7\n", 2, ""},
      {true, "1,5/ 7\n", 3, ""},       // a slash ends the read
      {true, "1,5 'x'\n", 2, ""},      // a text left over
      {false, "0,180 0.160\n", 1, ""},
      {false, "1,5\n2 3\n", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Deck d(c.text);
    d.src.refuseDecimalComma = c.refuse;
    float a = 0, b = 0, e = 0;
    bool ok = c.targets == 1   ? d.read({{a, "x"}})
              : c.targets == 2 ? d.read({{a, "x"}, {b, "y"}})
                               : d.read({{a, "x"}, {b, "y"}, {e, "z"}});
    EXPECT_EQ(ok, *c.message == '\0') << d.err;
    if (!ok) {
      EXPECT_EQ(d.err, c.message);
    }
  }
}

// A target that names its quantity gets it into every message about it; a
// value missing on the statement's first line points back at that line.
TEST(Reader, NamedQuantities) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"> C 0.1 around\n",
       "Error: t.inp line 1: expected the old-heat composition (a number), found 'around'"},
      {"> C 0.1 2 2.5\n",
       "Error: t.inp line 1: expected the row count (an integer), found '2.5'"},
      {"> C 0.1 2 99999999999\n",
       "Error: t.inp line 1: expected the row count (an integer), found '99999999999', beyond the "
       "range of an integer"},
      {"> C 1e99\n",
       "Error: t.inp line 1: expected the cOld value (a number), found '1e99', beyond the range of "
       "a real"},
      {"> C 0.1\nnext heading\n",
       "Error: t.inp line 2: expected the old-heat composition (a number), found 'next'; this read "
       "began on line 1: does that line hold too few values?"},
      {"> C 0.1\n",
       "Error: t.inp line 2: end of file inside a read statement; expected the old-heat "
       "composition; this read began on line 1: does that line hold too few values?"},
      {"", "Error: t.inp line 1: end of file inside a read statement; expected the marker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Deck d(c.text);
    char marker = ' ';
    FixedText<6> name;
    float cOld = 0, around = 0;
    int count = 0;
    const bool real = std::string(c.text).find("1e99") != std::string::npos;
    bool ok = std::string(c.text).find(" 2 ") != std::string::npos
                  ? d.read({{marker, "the marker"}, {name, "the name"}, {cOld, "the cOld value"},
                            {count, "the row count"}, {count, "the row count"}})
              : real ? d.read({{marker, "the marker"}, {name, "the name"}, {cOld, "the cOld value"}})
                     : d.read({{marker, "the marker"}, {name, "the name"}, {cOld, "the cOld value"},
                               {around, "the old-heat composition"}});
    EXPECT_FALSE(ok);
    EXPECT_EQ(d.err, c.message);
  }
  Deck skipped("");
  EXPECT_FALSE(skipLine(skipped.src, "the 6 title lines", &skipped.err));
  EXPECT_EQ(skipped.err,
            "Error: t.inp line 1: end of file inside a read statement; expected the 6 title lines");
}

}  // namespace
}  // namespace korva
