/*
 * Holds the formatting and scanning routines to what snprintf and sscanf give for the same input.
 * A FormatBuffer is started over a caller's array, the Put calls append to it in order, and
 * EndFormat returns the full length, even where the text was cut. The Scan calls move one shared
 * pointer through the text, so they must run in field order, and a failed one ends the match.
 */
#include "base/format_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace msgsieve {
namespace {

// Every form is checked against the C library's own, which the program
// replaces with these.
TEST(FormatBufferTest, NumbersAsPrintfGivesThem) {
  // INT64_MIN is here because its positive counterpart does not fit in the type, so code that
  // negates before taking digits would overflow.
  const std::int64_t values[] = {0,
                                 1,
                                 -1,
                                 7,
                                 -7,
                                 99,
                                 -99,
                                 100,
                                 1000,
                                 65535,
                                 -65536,
                                 2147483647,
                                 -2147483647 - 1,
                                 INT64_MAX,
                                 INT64_MIN,
                                 123456789012345};
  const int widths[] = {0, 1, 3, 4, 20};
  for (std::int64_t v : values) {
    // The width is a minimum and counts the sign: -7 in width 3 gives "-07", while 1000 in width 3
    // stays "1000".
    for (int w : widths) {
      char want[64], got[64];
      std::snprintf(want, sizeof want, "%0*lld", w, static_cast<long long>(v));
      FormatBuffer b = StartFormat(got, sizeof got);
      PutDecimal(b, v, w);
      EXPECT_EQ(EndFormat(b), static_cast<int>(std::string(want).size()));
      EXPECT_STREQ(got, want) << v << " width " << w;

      // The conversion wraps negative values, so -1 also tests the top of the unsigned range,
      // 18446744073709551615.
      const auto u = static_cast<unsigned long long>(v);
      std::snprintf(want, sizeof want, "%0*llu", w, u);
      b = StartFormat(got, sizeof got);
      PutUnsigned(b, u, w);
      EndFormat(b);
      EXPECT_STREQ(got, want) << u << " width " << w;

      std::snprintf(want, sizeof want, "%0*llX", w, u);
      b = StartFormat(got, sizeof got);
      PutHex(b, u, w);
      EndFormat(b);
      EXPECT_STREQ(got, want) << u << " width " << w;
    }
  }
}

TEST(FormatBufferTest, ACutTextCountsWhatDidNotFit) {
  // The whole text, "run -1234 s", has 11 characters. Size 9 cuts inside the number to "run -123",
  // size 11 still loses the last character to the terminating NUL, and the returned count stays 11
  // throughout.
  for (std::size_t size : {1u, 2u, 5u, 9u, 10u, 11u, 40u}) {
    char want[40], got[40];
    const int want_n = std::snprintf(want, size, "%s%d%s", "run ", -1234, " s");
    FormatBuffer b = StartFormat(got, size);
    PutText(b, "run ");
    PutDecimal(b, -1234);
    PutText(b, " s");
    EXPECT_EQ(EndFormat(b), want_n) << size;
    EXPECT_STREQ(got, want) << size;
  }
}

// The journal's record is read as sscanf("%20llu %20lld %c%c") reads it.
TEST(FormatBufferTest, NumbersAsScanfReadsThem) {
  const char* texts[] = {
      "00000000000000000042 -0000000000000000007 w\n",
      "  \t42 7 p\n",
      "+5 -5 w\n",
      "-5 +5 w\n",
      "18446744073709551615 9223372036854775807 w\n",
      "18446744073709551616 9223372036854775808 w\n",
      "99999999999999999999 -9223372036854775808 w\n",
      "123456789012345678901234 5 w\n",  // the width ends the first number
      "x 5 w\n",
      "5 - w\n",
      "5 +",
      "5",
      "",
      "5 5",
      "5 5 w",
      "5 5\nw\n",
  };
  for (const char* text : texts) {
    unsigned long long want_u = 0;
    long long want_s = 0;
    char want_c1 = 0, want_c2 = 0;
    // The width limits digits, not the field: of 123456789012345678901234 the first number takes
    // 20 digits, the second reads the remaining 1234, and the two characters are then '5' and a
    // blank.
    const int want = std::sscanf(text, "%20llu %20lld %c%c", &want_u, &want_s, &want_c1, &want_c2);

    const char* p = text;
    std::uint64_t u = 0;
    std::int64_t s = 0;
    int got = 0;
    if (ScanUnsigned(&p, 20, &u)) {
      ++got;
      if (ScanSigned(&p, 20, &s)) {
        ++got;
        // A blank in the scanf format matches any run of white space, line ends included, so "5
        // 5\nw\n" gives 'w' as its first character.
        SkipWhiteSpace(&p);
        // p[1] may be read only once p[0] is known not to be the terminator.
        if (p[0] != '\0') {
          ++got;
          if (p[1] != '\0') ++got;
        }
      }
    }
    // sscanf returns a negative EOF for the empty text, where the count kept here is 0.
    EXPECT_EQ(got, want < 0 ? 0 : want) << text;
    if (want >= 1) {
      EXPECT_EQ(u, want_u) << text;
    }
    if (want >= 2) {
      EXPECT_EQ(s, want_s) << text;
    }
    if (want >= 3) {
      EXPECT_EQ(p[0], want_c1) << text;
    }
    if (want >= 4) {
      EXPECT_EQ(p[1], want_c2) << text;
    }
  }
}

}  // namespace
}  // namespace msgsieve
