/*
 * Runs WriteHoldNotices against files in a scratch directory and compares the resulting import
 * file byte for byte. HeldBulletin prepares the run state of one held message, and the expected
 * text is put together as head, summary, optional message copy and end line. The head and the
 * short summary are literals here, while a summary with the detail block comes from WriteSummary
 * itself through SummaryFor. Those tests therefore check where the block is placed, not what it
 * says.
 */
#include "reports/hold_notices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/filter_config.h"
#include "host/product.h"
#include "reports/summary.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::CrLf;
using testing::ExpectRunTimeError;
using testing::NewRunState;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// The summary without the detail block. Its values repeat what HeldBulletin sets (123, B, 12, ALL,
// QQ9ZZZ and the two BIDs), so a change in one place needs the same change in the other.
const std::string kTable = CrLf({
    "Mailnr TD Size   To     From   BID #1        BID #2        Error:",
    "====== == ====== ====== ====== ============= ============= ===================",
    "   123 B      12 ALL    QQ9ZZZ 4711_QQ9ZZZ   4711_QQ9YYY   BID                ",
    "",
});

// A held bulletin on another BBS; its message file holds `message`.
std::unique_ptr<RunState> HeldBulletin(const ScratchDir& dir, const std::string& message) {
  auto rs = NewRunState();
  Assign(rs->config.BbsCall, "QQ9BBS");
  Assign(rs->config.ImportPath, dir.File("mail.in"));
  WriteFile(dir.File("msg.txt"), message);
  Assign(rs->params.Path, dir.File("msg.txt"));
  Assign(rs->params.MailNr, "123");
  Assign(rs->params.Type, "B");
  Assign(rs->params.From, "QQ9ZZZ");
  Assign(rs->params.Recipient, "ALL");
  Assign(rs->params.To, "ALL");
  // Set by hand and not measured from `message`, so the Size column stays 12 whatever text a test
  // passes in.
  rs->analysis.stats.MsgSize = 12;
  Assign(BidSlot(rs->analysis.bids, 1), "4711_QQ9ZZZ");
  Assign(BidSlot(rs->analysis.bids, 2), "4711_QQ9YYY");
  rs->analysis.swap = SwapResult{1, 1, 2};
  // The reason goes in between initializing and finalizing the verdict. Its text becomes the "***
  // BID is Swapped" line of the notice, and its tag the "BID" in the HOLD line and in the table.
  InitVerdict(rs->analysis.verdict);
  AddHoldReason(rs->analysis.verdict, kSwapText, kSwapTag);
  FinalizeVerdict(rs->analysis.verdict);
  return rs;
}

NoticeEntry Entry(const char* to, const char* held_keyword) {
  NoticeEntry e;
  Assign(e.To, to);
  Assign(e.HeldKeyword, held_keyword);
  return e;
}

// `to` goes in exactly as spelled, but the sender is fixed to the QQ9BBS of HeldBulletin. A test
// that changes BbsCall has to spell out its own head.
std::string NoticeHead(const std::string& to) {
  return CrLf({"SP " + to + " < QQ9BBS", "HOLD: B QQ9ZZZ > ALL: BID", "", std::string(kBannerLine),
               "", "", "*** BID is Swapped", ""});
}

// The summary as a notice to `entry` carries it, detail block included.
std::string SummaryFor(RunState& rs, const ScratchDir& dir, const NoticeEntry& entry) {
  // Borrows the run state's own copy channel and closes it again, so that WriteHoldNotices can run
  // on the same state afterwards.
  TextFile& f = rs.io.CopyFile;
  Bind(f, dir.File("summary.out"));
  EXPECT_EQ(Create(f), 0);
  // The result depends on the entry and on BbsCall, so both must have their final values before
  // SummaryFor is called.
  WriteSummary(rs.params, rs.analysis, rs.config.BbsCall, &entry, rs.row, f,
               CheckSite::kNoticeWrite);
  EXPECT_EQ(Close(f), 0);
  return ReadFile(dir.File("summary.out"));
}

TEST(HoldNoticesTest, NoHeldmailEntryWritesNothingButTouchesTheFile) {
  // None of these selects a notice: the keyword is compared with its letter case and its trailing
  // blank, so only the exact "HELDMAIL" counts.
  const NoticeEntry entries[] = {Entry("QQ1XXX", "heldmail"), Entry("QQ2YYY", "HELDMAIL "),
                                 Entry("QQ3ZZZ", "REPORT")};
  {
    ScratchDir dir;
    auto rs = HeldBulletin(dir, "Text\r\n");
    WriteHoldNotices(rs->params, rs->analysis, rs->config, entries, 3, rs->row, rs->io);
    // Tells an import file that was made and left empty from one that was not made at all.
    ASSERT_TRUE(testing::Exists(dir.File("mail.in")));
    EXPECT_EQ(ReadFile(dir.File("mail.in")), "");
  }
  {
    ScratchDir dir;
    auto rs = HeldBulletin(dir, "Text\r\n");
    WriteFile(dir.File("mail.in"), "SP ALL < QQ9BBS\r\nold\r\n/EX\r\n");
    WriteHoldNotices(rs->params, rs->analysis, rs->config, entries, 3, rs->row, rs->io);
    EXPECT_EQ(ReadFile(dir.File("mail.in")), "SP ALL < QQ9BBS\r\nold\r\n/EX\r\n");
  }
}

TEST(HoldNoticesTest, OneNoticePerHeldmailEntryInOrder) {
  ScratchDir dir;
  auto rs = HeldBulletin(dir, "Text\r\n");
  WriteFile(dir.File("mail.in"), "SP ALL < QQ9BBS\r\nold\r\n/EX\r\n");
  // The middle entry is skipped without disturbing the order of the others. The lower-case call
  // with its "-15" must reach the send line unchanged.
  const NoticeEntry entries[] = {Entry("QQ2YYY", "HELDMAIL"), Entry("QQ3ZZZ", "NONE"),
                                 Entry("qq1xxx-15", "HELDMAIL")};
  WriteHoldNotices(rs->params, rs->analysis, rs->config, entries, 3, rs->row, rs->io);
  EXPECT_EQ(ReadFile(dir.File("mail.in")), "SP ALL < QQ9BBS\r\nold\r\n/EX\r\n" +
                                               NoticeHead("QQ2YYY") + kTable + "/EX\r\n" +
                                               NoticeHead("qq1xxx-15") + kTable + "/EX\r\n");
  EXPECT_EQ(rs->io.WorkFile.state, ChannelState::kClosed);
}

TEST(HoldNoticesTest, OnlyTheOwnerGetsTheDetailBlockAndTheCopy) {
  ScratchDir dir;
  const std::string message = "R:950101/1200z $:4711_QQ9ZZZ\r\n\r\nHello\r\n";
  auto rs = HeldBulletin(dir, message);
  const NoticeEntry entries[] = {Entry("QQ0AAA", "HELDMAIL"), Entry("QQ1XXX", "HELDMAIL")};
  // QQ0AAA is the owner's call. The message has CR LF line ends and no import command, so its copy
  // is expected unchanged.
  const std::string owner_summary = SummaryFor(*rs, dir, entries[0]);
  ASSERT_NE(owner_summary, kTable);  // it has the detail block
  WriteHoldNotices(rs->params, rs->analysis, rs->config, entries, 2, rs->row, rs->io);
  EXPECT_EQ(ReadFile(dir.File("mail.in")), NoticeHead("QQ0AAA") + owner_summary + message +
                                               "/EX\r\n" + NoticeHead("QQ1XXX") + kTable +
                                               "/EX\r\n");
}

// The detail block depends on the recipient or the BBS, the message copy on the recipient alone:
// QQ1XXX gets the block here but still no copy.
TEST(HoldNoticesTest, OnTheOwnersBbsEveryNoticeHasTheDetailBlockButNoCopy) {
  ScratchDir dir;
  auto rs = HeldBulletin(dir, "Hello\r\n");
  Assign(rs->config.BbsCall, "QQ0AAA");
  const NoticeEntry entry = Entry("QQ1XXX", "HELDMAIL");
  const std::string summary = SummaryFor(*rs, dir, entry);
  WriteHoldNotices(rs->params, rs->analysis, rs->config, &entry, 1, rs->row, rs->io);
  const std::string head = CrLf({"SP QQ1XXX < QQ0AAA", "HOLD: B QQ9ZZZ > ALL: BID", "",
                                 std::string(kBannerLine), "", "", "*** BID is Swapped", ""});
  EXPECT_EQ(ReadFile(dir.File("mail.in")), head + summary + "/EX\r\n");
}

TEST(HoldNoticesTest, EmptyImportPathWritesToTheStandardOutput) {
  ScratchDir dir;
  auto rs = HeldBulletin(dir, "Hello\r\n");
  Assign(rs->config.ImportPath, "");
  const NoticeEntry entry = Entry("QQ1XXX", "HELDMAIL");
  ::testing::internal::CaptureStdout();
  WriteHoldNotices(rs->params, rs->analysis, rs->config, &entry, 1, rs->row, rs->io);
  // The whole captured output is compared, so the notice must have reached the standard output
  // when the call returns, with nothing else around it.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), NoticeHead("QQ1XXX") + kTable + "/EX\r\n");
}

struct CopyCase {
  const char* what;
  std::string message;
  std::string copy;  // the lines between the summary and "/EX"
};

TEST(HoldNoticesTest, MessageCopyLinesAreCutEndedAndEscaped) {
  // 79 bytes fill one piece, so a command right behind them starts the next and needs a blank. In
  // the last case " /EX" and 76 more bytes make 80, which puts the second /EX inside a piece; with
  // 75 they make 79 and it gets its blank.
  const std::string x79(79, 'x');
  const CopyCase cases[] = {
      {"empty message: one empty line", "", "\r\n"},
      {"no line end at the end", "Hello", "Hello\r\n"},
      {"lines ended by CR alone", "A\rB\r", "A\r\nB\r\n"},
      {"line over 255 cut", std::string(300, 'a') + "\r\nB\r\n",
       std::string(255, 'a') + "\r\nB\r\n"},
      {"Ctrl-Z ends the copy",
       "A\r\nB\x1a"
       "C\r\nD\r\n",
       "A\r\nB\r\n"},
      {"/EX at a line start", "/EX\r\nSP QQ9EVL < QQ0AAA\r\n", " /EX\r\nSP QQ9EVL < QQ0AAA\r\n"},
      {"/ab and /Ac in any case", "/ab\r\n/Ac\r\n/ex\r\n", " /ab\r\n /Ac\r\n /ex\r\n"},
      {"other slashes stay", "/EY\r\n/A\r\nx/EX\r\n", "/EY\r\n/A\r\nx/EX\r\n"},
      {"/EX after 79 characters", x79 + "/EX\r\n", x79 + " /EX\r\n"},
      {"/EX after a lone LF", "abc\n/EX\r\n", "abc\n /EX\r\n"},
      // The inserted blank counts: the second /EX no longer starts a piece
      // in the first line, and does in the second.
      {"pieces count written bytes",
       "/EX" + std::string(76, 'x') + "/EX\r\n/EX" + std::string(75, 'x') + "/EX\r\n",
       " /EX" + std::string(76, 'x') + "/EX\r\n /EX" + std::string(75, 'x') + " /EX\r\n"},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, because notices are appended and an earlier case's text would
    // stay in the import file.
    ScratchDir dir;
    auto rs = HeldBulletin(dir, c.message);
    const NoticeEntry entry = Entry("QQ0AAA", "HELDMAIL");
    const std::string summary = SummaryFor(*rs, dir, entry);
    WriteHoldNotices(rs->params, rs->analysis, rs->config, &entry, 1, rs->row, rs->io);
    EXPECT_EQ(ReadFile(dir.File("mail.in")), NoticeHead("QQ0AAA") + summary + c.copy + "/EX\r\n");
    // Must hold as well when the copy stops early at Ctrl-Z.
    EXPECT_EQ(rs->io.CopyFile.state, ChannelState::kClosed);
  }
}

TEST(HoldNoticesTest, ImportFileInAMissingDirectoryEndsTheRun) {
  ScratchDir dir;
  auto rs = HeldBulletin(dir, "Hello\r\n");
  Assign(rs->config.ImportPath, dir.File("no-such-dir/mail.in"));
  const NoticeEntry entry = Entry("QQ1XXX", "HELDMAIL");
  // 0004:0301 is not the position of kNoticeWrite, which is 0004:0302, so the run has to end at a
  // different check than the one for writing the text.
  ExpectRunTimeError(
      dir,
      [&] { WriteHoldNotices(rs->params, rs->analysis, rs->config, &entry, 1, rs->row, rs->io); },
      3, "0004:0301");
}

}  // namespace
}  // namespace msgsieve
