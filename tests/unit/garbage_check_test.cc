/*
 * Checks how GarbageTest turns the counts in MailStats into a percentage, a hold or accept
 * verdict, and the note that a message is nothing but line ends. InitVerdict has to come first,
 * since the test adds its error to the list in the verdict. A separate test covers a garbage count
 * with no characters to divide by.
 */
#include "analysis/garbage_check.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::NewRunState;

// all is the divisor of the percentage and leaves out line ends and box drawing, which total
// includes; hence CR LF alone has all 0 and total 2.
struct GarbageCase {
  const char* what;
  std::int64_t garbage, all, total, cr, lf;
  int pct;
  bool held, only_cr_lf;
};

TEST(GarbageTestTest, HoldsFromTenPercentAndNotesLineEndsOnly) {
  // Fractions are cut, not rounded: 999 in 10,000 is 9.99 %, gives 9 and clears. Plain integer
  // division would not reproduce the 60 expected for 61 %.
  const GarbageCase cases[] = {
      {"1 in 10 holds", 1, 10, 10, 0, 0, 10, true, false},
      {"1 in 11 clears", 1, 11, 11, 0, 0, 9, false, false},
      {"999 in 10,000", 999, 10000, 10000, 0, 0, 9, false, false},
      {"61 % gives 60", 61, 100, 100, 0, 0, 60, true, false},
      {"29 %", 29, 100, 100, 0, 0, 29, true, false},
      {"57 %", 57, 100, 100, 0, 0, 57, true, false},
      {"58 %", 58, 100, 100, 0, 0, 58, true, false},
      {"all garbage", 4, 4, 4, 0, 0, 100, true, false},
      {"empty file: the one 26", 1, 1, 1, 0, 0, 100, true, false},
      {"no garbage", 0, 50, 60, 5, 5, 0, false, false},
      {"CR LF only", 0, 0, 2, 1, 1, 0, false, true},
      {"box drawing and line ends", 0, 0, 5, 1, 1, 0, false, false},
      {"line ends among garbage", 1, 1, 3, 1, 1, 100, true, false},
      // Past 16 bits: the same percentages, exact.
      {"10 % of a million", 100000, 1000000, 1000000, 0, 0, 10, true, false},
      {"just under 10 % of a million", 99999, 1000000, 1000000, 0, 0, 9, false, false},
      {"61 % of 100,000 gives 60", 61000, 100000, 100000, 0, 0, 60, true, false},
  };
  for (const GarbageCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto rs = NewRunState();
    InitVerdict(rs->analysis.verdict);
    rs->analysis.verdict.ExitCode = kExitHold;  // a hold that the test must clear or confirm
    // The flag starts out wrong, so GarbageTest must write it in both directions.
    rs->analysis.stats.OnlyCrLf = !c.only_cr_lf;
    MailStats& s = rs->analysis.stats;
    s.GarbageChars = c.garbage;
    s.AllChars = c.all;
    s.TotalChars = c.total;
    s.CRChars = c.cr;
    s.LFChars = c.lf;
    GarbageTest(rs->analysis.stats, rs->analysis.verdict);
    EXPECT_EQ(s.GarbagePct, c.pct);
    EXPECT_EQ(s.OnlyCrLf, c.only_cr_lf);
    EXPECT_EQ(rs->analysis.verdict.ExitCode, c.held ? kExitHold : kExitAccept);
    // The list holds one entry even when the mail clears, so the garbage error lands in slot 2.
    ASSERT_EQ(rs->analysis.verdict.Errors.ErrorCount, c.held ? 2 : 1);
    if (c.held) {
      EXPECT_EQ(Slot(rs->analysis.verdict, 2).Text.View(), "*** Mail Contains Garbage!");
      EXPECT_EQ(Slot(rs->analysis.verdict, 2).Tag.View(), "Garbage");
    }
  }
}

TEST(GarbageTestTest, GarbageWithoutCountedCharactersIsADivisionByZero) {
  testing::ScratchDir dir;
  auto rs = NewRunState();
  InitVerdict(rs->analysis.verdict);
  rs->analysis.stats.GarbageChars = 1;
  // A zero divisor matters only with a nonzero garbage count; the "CR LF only" case has zero in
  // both and gets 0 %.
  rs->analysis.stats.AllChars = 0;
  testing::ExpectRunTimeError(
      dir, [&] { GarbageTest(rs->analysis.stats, rs->analysis.verdict); }, 200, "0003:0601");
}

}  // namespace
}  // namespace msgsieve
