/*
 * Pins the edge cases of the bounded strings and of the conversions between text and integers.
 * Text that does not fit is cut at the target's capacity, positions count from 1, and positions or
 * counts out of range are tolerated instead of failing. ParseInt reports failure through a flag
 * next to its value.
 */
#include "base/bounded_string.h"

#include <gtest/gtest.h>

#include <string>

namespace msgsieve {
namespace {

// Two strings of 200 make 400 characters; the 255 that fit are all of a and the first 55 of b.
TEST(BoundedStringTest, AssignCutsToCapacity) {
  BoundedString<6> s;
  Assign(s, "ABCDEFGH");
  EXPECT_EQ(s.View(), "ABCDEF");
  std::string a(200, 'a'), b(200, 'b');
  Text255 c = Concat(a, b);
  EXPECT_EQ(c.View(), a + std::string(55, 'b'));
}

struct CopyCase {
  const char* s;
  long index, count;
  const char* want;
};

// An index below 1 counts as 1 and does not shorten the count: index 0 with count 2 still gives
// "AB". A count past the end takes what is left, and a negative one takes nothing.
TEST(BoundedStringTest, CopyEdges) {
  const CopyCase cases[] = {
      {"ABC", 0, 2, "AB"}, {"ABC", 4, 1, ""},   {"ABC", 2, 10, "BC"},
      {"ABC", 3, -1, ""},  {"ABC", -5, 1, "A"}, {"", 1, 1, ""},
  };
  for (const CopyCase& c : cases) {
    EXPECT_EQ(Copy(c.s, c.index, c.count).View(), c.want)
        << c.s << " " << c.index << " " << c.count;
  }
}

// Find gives 0 for no match and also for an empty pattern. Insert moves a position outside the
// string to the nearest end.
TEST(BoundedStringTest, FindInsertRemove) {
  EXPECT_EQ(Find("", "ABC"), 0);
  EXPECT_EQ(Find("B", "ABCB"), 2);
  EXPECT_EQ(Find("B", ""), 0);
  EXPECT_EQ(Find("X", "ABC"), 0);

  // The insertion would give "AXYBC", and the fifth character is cut.
  BoundedString<4> four = Make<4>("ABC");
  Insert("XY", four, 2);
  EXPECT_EQ(four.View(), "AXYB");
  Text255 s = Make<255>("ABC");
  Insert("XY", s, 0);
  EXPECT_EQ(s.View(), "XYABC");
  s = Make<255>("ABC");
  Insert("XY", s, 9);
  EXPECT_EQ(s.View(), "ABCXY");

  Text255 r = Make<255>("ABCDEF");
  Remove(r, 5, 9);
  EXPECT_EQ(r.View(), "ABCD");
  r = Make<255>("ABC");
  Remove(r, 4, 1);
  EXPECT_EQ(r.View(), "ABC");
  Remove(r, 1, 0);
  EXPECT_EQ(r.View(), "ABC");
  Remove(r, 2, -3);
  EXPECT_EQ(r.View(), "ABC");
}

// The cut falls on the end of the result, whatever stands there: old characters when inserting in
// front, the new "Q" itself when inserting after the last one.
TEST(BoundedStringTest, InsertIntoAFullTargetCutsAtItsCapacity) {
  BoundedString<4> full = Make<4>("ABCD");
  Insert("X", full, 1);
  EXPECT_EQ(full.View(), "XABC");
  Insert("YZ", full, -3);
  EXPECT_EQ(full.View(), "YZXA");
  Insert("Q", full, 5);
  EXPECT_EQ(full.View(), "YZXA");
}

// The views carry their length, so a zero byte inside is compared like any other byte and does not
// end the text.
TEST(BoundedStringTest, EqualIsExact) {
  EXPECT_TRUE(Equal("QQ0AAA", "QQ0AAA"));
  EXPECT_FALSE(Equal("QQ0AAA", "qq0aaa"));
  EXPECT_FALSE(Equal("QQ0AAA", "QQ0AAA "));
  EXPECT_FALSE(Equal("", " "));
  EXPECT_TRUE(Equal(std::string_view("A\0B", 3), std::string_view("A\0B", 3)));
  EXPECT_FALSE(Equal(std::string_view("A\0B", 3), "A"));
}

// '{' directly follows 'z' in ASCII and so tests the upper end of the range.
TEST(BoundedStringTest, ToUpperTouchesOnlyAsciiLetters) {
  EXPECT_EQ(ToUpper('b'), 'B');
  EXPECT_EQ(ToUpper('z'), 'Z');
  EXPECT_EQ(ToUpper('B'), 'B');
  EXPECT_EQ(ToUpper('5'), '5');
  EXPECT_EQ(ToUpper('{'), '{');
  for (int c = 128; c < 256; ++c) EXPECT_EQ(ToUpper(static_cast<char>(c)), static_cast<char>(c));
}

// INT64_MIN has no positive counterpart in 64 bits, so it cannot simply be negated before its
// digits are made.
TEST(BoundedStringTest, FormatInt) {
  EXPECT_EQ(FormatInt(0).View(), "0");
  EXPECT_EQ(FormatInt(-5).View(), "-5");
  EXPECT_EQ(FormatInt(2147483647).View(), "2147483647");
  EXPECT_EQ(FormatInt(INT64_MIN).View(), "-9223372036854775808");
}

// A text that fails to parse must also give the value 0.
struct ParseCase {
  const char* text;
  std::int32_t value;
  bool ok;
};

// Leading spaces are skipped, but trailing spaces and tabs fail. A sign goes before the "$" of a
// hexadecimal number. Decimal values stop at 2147483647 either side of zero, so -2147483648 fails,
// while hexadecimal takes any 32-bit pattern: $FFFFFFFF is -1. Leading zeros do not count towards
// the length.
TEST(BoundedStringTest, ParseInt) {
  const ParseCase cases[] = {
      {"  123", 123, true},
      {"123 ", 0, false},
      {"", 0, false},
      {"   ", 0, false},
      {"-45", -45, true},
      {"+7", 7, true},
      {"$1F", 31, true},
      {"$1f", 31, true},
      {"2147483648", 0, false},
      {"2147483647", 2147483647, true},
      {"-2147483648", 0, false},
      {"70000", 70000, true},
      {"007", 7, true},
      {"$FFFFFFFF", -1, true},
      {"$100000000", 0, false},
      {"$000000001", 1, true},
      {"-$10", -16, true},
      {"-", 0, false},
      {"$", 0, false},
      {"+$", 0, false},
      {"1a", 0, false},
      {"\t1", 0, false},
      {"- 1", 0, false},
      {"$G", 0, false},
      {"-$80000000", INT32_MIN, true},
      {"$7FFFFFFF", 2147483647, true},
      {"$0000000FFFFFFFF", -1, true},
      {"00000000002147483647", 2147483647, true},
      {"99999999999999999999", 0, false},
      {"$ 1", 0, false},
      {"+-1", 0, false},
      {"1-", 0, false},
  };
  for (const ParseCase& c : cases) {
    ParsedInt p = ParseInt(c.text);
    EXPECT_EQ(p.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(p.ok, c.ok) << '"' << c.text << '"';
  }
  // A 16-bit field keeps the low 16 bits.
  EXPECT_EQ(static_cast<std::int16_t>(ParseInt("70000").value), 4464);
}

}  // namespace
}  // namespace msgsieve
