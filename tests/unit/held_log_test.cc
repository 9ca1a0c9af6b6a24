/*
 * Checks AppendHeldLog, which adds a ten-line record for a held message to HELDLOG.REP, and
 * WriteDateLine, which writes a date line such as the one that starts the log. The record draws on
 * the parameters, the analysis and the Errors column of the row, so all three must be filled
 * before the call. New records go after what the log already holds, and a log without content gets
 * its start line first.
 */
#include "reports/held_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::CrLf;
using testing::NewRunState;
using testing::ReadFile;
using testing::ScratchDir;

// A bulletin held for a swapped BID, with the Errors column its summary
// filled.
std::unique_ptr<RunState> HeldBulletin() {
  auto rs = NewRunState();
  Assign(rs->params.MailNr, "12346");
  Assign(rs->params.Type, "B");
  Assign(rs->params.From, "QQ9ZZZ");
  Assign(rs->params.To, "ALL");
  rs->analysis.stats.MsgSize = 10240;
  rs->analysis.stats.SevenPlus = true;
  Assign(BidSlot(rs->analysis.bids, 1), "4712_QQ9ZZZ");
  Assign(BidSlot(rs->analysis.bids, 2), "4712_QQ9YYY");
  // With a swap noted, the record takes BID #2 from slot 2; without one it would come from slot
  // 32.
  rs->analysis.swap = SwapResult{1, 1, 2};
  Assign(rs->row.Errors, "BID");
  return rs;
}

// The "D" on the third line stands for SevenPlus being set; without it that line is a single
// blank. The sixth line is empty.
const std::string kRecord =
    CrLf({"12346", "B", "D", "10240", "ALL", "", "QQ9ZZZ", "4712_QQ9ZZZ", "4712_QQ9YYY", "BID"});

TEST(HeldLogTest, FirstHoldCreatesTheLogAndLaterHoldsAppend) {
  // AppendHeldLog is given no path, so the scratch directory must be set up before the call for
  // the log to land in it.
  ScratchDir dir;
  auto rs = HeldBulletin();
  AppendHeldLog(rs->params, rs->analysis, rs->row, rs->io.WorkFile);
  // The start line written by a hold has an all-zero date rather than the time of the run.
  EXPECT_EQ(ReadFile(dir.File("HELDLOG.REP")), "0000-00-00, 00.00.00\r\n" + kRecord);
  AppendHeldLog(rs->params, rs->analysis, rs->row, rs->io.WorkFile);
  EXPECT_EQ(ReadFile(dir.File("HELDLOG.REP")), "0000-00-00, 00.00.00\r\n" + kRecord + kRecord);
  EXPECT_EQ(rs->io.WorkFile.state, ChannelState::kClosed);
}

TEST(HeldLogTest, AppendCutsATrailingEndOfFileMark) {
  ScratchDir dir;
  // Byte 26 ends a text file for the reader, so a record added behind it would not be seen.
  testing::WriteFile(dir.File("HELDLOG.REP"), "1999-12-31, 23.59.59\r\n\x1a");
  auto rs = HeldBulletin();
  AppendHeldLog(rs->params, rs->analysis, rs->row, rs->io.WorkFile);
  EXPECT_EQ(ReadFile(dir.File("HELDLOG.REP")), "1999-12-31, 23.59.59\r\n" + kRecord);
}

// A log that holds nothing has lost its start line (a failed first write, a
// killed run): it is made again with the start line before the record.
TEST(HeldLogTest, LogThatHoldsNothingIsMadeAgainWithItsStartLine) {
  // A file size above zero does not prove that the log has content: 300 bytes of 26 count as empty
  // too.
  for (const std::string& bytes : {std::string(), std::string("\x1a"), std::string(300, '\x1a')}) {
    SCOPED_TRACE(bytes.size());
    ScratchDir dir;
    testing::WriteFile(dir.File("HELDLOG.REP"), bytes);
    auto rs = HeldBulletin();
    AppendHeldLog(rs->params, rs->analysis, rs->row, rs->io.WorkFile);
    EXPECT_EQ(ReadFile(dir.File("HELDLOG.REP")), "0000-00-00, 00.00.00\r\n" + kRecord);
  }
}

TEST(HeldLogTest, RecordKeepsLongFieldsWholeAndTheFirstBidWithoutSwap) {
  ScratchDir dir;
  auto rs = NewRunState();
  // A short message path: no number. No swap: BID #1 is the first R: line's,
  // BID #2 what slot 32 holds.
  Assign(rs->params.Type, "B23456789012345678901234");
  Assign(rs->params.From, "QQ9ZZZ-15-ABCDEFGHIJKLMNOP");
  Assign(rs->params.To, "SYSOP");
  rs->analysis.stats.MsgSize = 0;
  Assign(BidSlot(rs->analysis.bids, 1), "FIRST");
  Assign(BidSlot(rs->analysis.bids, 32), "SLOT32");
  Assign(rs->row.Errors, "Garbage, tttt, BID");
  AppendHeldLog(rs->params, rs->analysis, rs->row, rs->io.WorkFile);
  // The missing mail number still takes up a line and size 0 is written as "0", because the record
  // is read back by line position.
  EXPECT_EQ(ReadFile(dir.File("HELDLOG.REP")),
            CrLf({"0000-00-00, 00.00.00", "", "B23456789012345678901234", " ", "0", "SYSOP", "",
                  "QQ9ZZZ-15-ABCDEFGHIJKLMNOP", "FIRST", "SLOT32", "Garbage, tttt, BID"}));
}

TEST(WriteDateLineTest, TwoDigitsForEveryFieldButTheYear) {
  // The readings are given as year, month, day, hour, minute, second: {1995, 7, 4, 9, 5, 3}
  // becomes "1995-07-04, 09.05.03".
  struct Case {
    ClockReading clock;
    const char* line;
  } cases[] = {
      {{2000, 1, 5, 0, 0, 7}, "2000-01-05, 00.00.07"},
      {{1995, 7, 4, 9, 5, 3}, "1995-07-04, 09.05.03"},
      {{2099, 12, 31, 23, 59, 59}, "2099-12-31, 23.59.59"},
      {{1980, 10, 10, 10, 10, 10}, "1980-10-10, 10.10.10"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    TextFile out;
    Bind(out, dir.File("date.out"));
    ASSERT_EQ(Create(out), 0);
    WriteDateLine(out, c.clock, CheckSite::kReportLogWrite);
    // The file is closed before it is read back, so that the whole line is sure to be in it.
    ASSERT_EQ(Close(out), 0);
    EXPECT_EQ(ReadFile(dir.File("date.out")), std::string(c.line) + "\r\n");
  }
}

}  // namespace
}  // namespace msgsieve
