/*
 * Checks the summary of a run: a table of two heading lines and one row, followed for some readers
 * by a detail block. SwappedBulletin builds a finished run by hand, without analysing a message,
 * and SummaryOf writes its summary to a file and returns the text. The tests then cover who gets
 * the detail block, what it prints with and without a hold reason, and the two ways out, the
 * console and the growing report file. The expected texts are compared byte for byte, trailing
 * blanks included.
 */
#include "reports/summary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/filter_config.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::CrLf;
using testing::NewRunState;
using testing::ReadFile;
using testing::ScratchDir;
using testing::SplitCrLf;

const std::string kHeader1 = "Mailnr TD Size   To     From   BID #1        BID #2        Error:";
// The runs of "=" give the width of each column: 6, 2, 6, 6, 6, 13, 13 and 19, which with seven
// blanks between them make 78, the greatest length of a row. They start at columns 1, 8, 11, 18,
// 25, 32, 46 and 60.
const std::string kHeader2 =
    "====== == ====== ====== ====== ============= ============= ===================";
// The blanks after "BID" belong to the row: the text is filled up to 78 characters.
const std::string kRow =
    " 12346 BD  10240 ALL    QQ9ZZZ 4712_QQ9ZZZ   4712_QQ9YYY   BID                ";

// A bulletin with a 7PLUS file, held for a swapped BID.
std::unique_ptr<RunState> SwappedBulletin() {
  auto rs = NewRunState();
  Assign(rs->config.BbsCall, "QQ9BBS");
  Assign(rs->params.MailNr, "12346");
  Assign(rs->params.Type, "B");
  Assign(rs->params.From, "QQ9ZZZ");
  Assign(rs->params.Recipient, "ALL");
  Assign(rs->params.To, "ALL");
  MailStats& s = rs->analysis.stats;
  // The summary prints these figures as they stand, so they are simply set. Each differs from its
  // neighbours where possible, which shows up two lines that were exchanged; CR and LF have the
  // same count.
  s.MsgSize = 10240;
  s.SevenPlus = true;
  s.TotalChars = 9000;
  s.AllChars = 8000;
  s.GarbageChars = 100;
  s.BoxChars = 50;
  s.GarbagePct = 1;
  s.CRChars = 475;
  s.LFChars = 475;
  s.RLineCount = 2;
  Assign(BidSlot(rs->analysis.bids, 1), "4712_QQ9ZZZ");
  Assign(BidSlot(rs->analysis.bids, 2), "4712_QQ9YYY");
  // A swap numbered 1, between slots 1 and 2. These three numbers come back in the detail block as
  // R_Bid_Swapp_Nr and behind the two BIDs.
  rs->analysis.swap = SwapResult{1, 1, 2};
  InitVerdict(rs->analysis.verdict);
  // The order is start, clear, add, finish. The detail block then shows an empty first text, the
  // swap reason as second text and exit code 3.
  ClearHold(rs->analysis.verdict);
  AddHoldReason(rs->analysis.verdict, kSwapText, kSwapTag);
  FinalizeVerdict(rs->analysis.verdict);
  return rs;
}

// Some lines depend on the run: the second error text is here because there is a reason, and the
// "Radretur" line is absent because OnlyCrLf is not set.
const std::vector<std::string> kSwappedDetail = {
    "",
    "Mailnr..............: 12346",
    "Mailtype............: B",
    "From................: QQ9ZZZ",
    "To in FBB...........: ALL",
    "Mail contains 7+....: YES",
    "Total...............: 9000 bytes",
    "Allatecken..........: 8000 bytes",
    "Garbage.............: 100 bytes",
    "Ruttecken...........: 50 bytes",
    "Percent of Garbage..: 1 %",
    "Return-tecken.......: 475 bytes",
    "Radmatning..........: 475 bytes",
    "Antal R:rader.......: 2",
    "Exitcode to FBB.....: 3",
    "Err_text #1         : ",
    "Err_text #2         : *** BID is Swapped",
    "R_Bid_Swapp_Nr......: 1",
    "R_Bid_1.............: \"4712_QQ9ZZZ\", 1",
    "R_Bid_2.............: \"4712_QQ9YYY\", 2",
    "Out10...............: BID",
    "T_Count.............: 0",
    "",
};

// rs.row is handed over unfilled; WriteSummary has to fill it from the parameters and the analysis
// before it can print the table. The file is closed before it is read, so that everything written
// is in it.
std::string SummaryOf(RunState& rs, const ScratchDir& dir, const NoticeEntry* recipient) {
  Bind(rs.io.WorkFile, dir.File("summary.out"));
  EXPECT_EQ(Create(rs.io.WorkFile), 0);
  WriteSummary(rs.params, rs.analysis, rs.config.BbsCall, recipient, rs.row, rs.io.WorkFile,
               CheckSite::kConsoleWrite);
  EXPECT_EQ(Close(rs.io.WorkFile), 0);
  return ReadFile(dir.File("summary.out"));
}

// The first list is taken by value, so the caller's list stays as it was.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The detail block appears when the BBS call or the recipient of the notice is "QQ0AAA"; one of
// the two is enough. The comparison is case-sensitive, so "qq0aaa" gets the table alone.
TEST(SummaryTest, DetailBlockOnlyForTheOwner) {
  const std::string table = CrLf({kHeader1, kHeader2, kRow, ""});
  const std::string with_detail = table + CrLf(kSwappedDetail);
  struct Case {
    const char* what;
    const char* bbs_call;
    const char* recipient;  // null: no recipient
    bool detail;
  } cases[] = {
      {"another BBS, console", "QQ9BBS", nullptr, false},
      {"another BBS, notice to another call", "QQ9BBS", "QQ1XXX", false},
      {"another BBS, notice to the owner", "QQ9BBS", "QQ0AAA", true},
      {"another BBS, notice to the owner in lower case", "QQ9BBS", "qq0aaa", false},
      {"the owner's BBS, console", "QQ0AAA", nullptr, true},
      {"the owner's BBS, notice to another call", "QQ0AAA", "QQ1XXX", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    auto rs = SwappedBulletin();
    Assign(rs->config.BbsCall, c.bbs_call);
    // The console has no recipient, which is a null pointer and not an entry with an empty call.
    NoticeEntry entry;
    if (c.recipient != nullptr) Assign(entry.To, c.recipient);
    EXPECT_EQ(SummaryOf(*rs, dir, c.recipient != nullptr ? &entry : nullptr),
              c.detail ? with_detail : table);
  }
}

TEST(SummaryTest, DetailBlockWithoutReasonShowsSlot32AndTheLineEndsFlag) {
  ScratchDir dir;
  auto rs = SwappedBulletin();
  Assign(rs->config.BbsCall, "QQ0AAA");
  // The detail block shows type and sender from the parameters in full, 24 and 26 characters,
  // although the type in the table row is cut to 20.
  Assign(rs->params.Type, "B23456789012345678901234");
  Assign(rs->params.From, "QQ9ZZZ-15-ABCDEFGHIJKLMNOP");
  MailStats& s = rs->analysis.stats;
  s.SevenPlus = false;
  s.TotalChars = 64;
  s.AllChars = 0;
  s.GarbageChars = 0;
  s.BoxChars = 0;
  s.GarbagePct = 0;
  s.CRChars = 32;
  s.LFChars = 32;
  s.RLineCount = 40;
  // This adds the "Radretur" line, between the line feed count and the number of R: lines.
  s.OnlyCrLf = true;
  s.TRun = 0;
  // Without a swap both BID lines of the detail block read slot 32, so this text is expected
  // twice.
  Assign(BidSlot(rs->analysis.bids, 32), "BID32");
  rs->analysis.swap = SwapResult{};
  // Starting the verdict again drops the swap reason that SwappedBulletin added. With no reason
  // the exit code is 0, the only error text says that no error occurred, and Out10 is one blank.
  InitVerdict(rs->analysis.verdict);
  FinalizeVerdict(rs->analysis.verdict);

  const std::vector<std::string> lines = SplitCrLf(SummaryOf(*rs, dir, nullptr));
  // The first four lines are the table: two headings, the row and an empty line.
  const std::vector<std::string> detail(lines.begin() + 4, lines.end());
  EXPECT_EQ(detail, (std::vector<std::string>{
                        "",
                        "Mailnr..............: 12346",
                        "Mailtype............: B23456789012345678901234",
                        "From................: QQ9ZZZ-15-ABCDEFGHIJKLMNOP",
                        "To in FBB...........: ALL",
                        "Mail contains 7+....: NO",
                        "Total...............: 64 bytes",
                        "Allatecken..........: 0 bytes",
                        "Garbage.............: 0 bytes",
                        "Ruttecken...........: 0 bytes",
                        "Percent of Garbage..: 0 %",
                        "Return-tecken.......: 32 bytes",
                        "Radmatning..........: 32 bytes",
                        "Radretur............: TRUE",
                        "Antal R:rader.......: 40",
                        "Exitcode to FBB.....: 0",
                        "Err_text #1         : *** No Error Occured",
                        "R_Bid_Swapp_Nr......: 0",
                        "R_Bid_1.............: \"BID32\", 32",
                        "R_Bid_2.............: \"BID32\", 32",
                        "Out10...............:  ",
                        "T_Count.............: 0",
                        "",
                    }));
}

TEST(SummaryTest, ConsoleSummaryGoesToTheStandardOutput) {
  ScratchDir dir;
  auto rs = SwappedBulletin();
  // Made before the capture starts, through the same WorkFile that the console summary then uses.
  // WriteConsoleSummary therefore has to direct the channel to the standard output itself, and it
  // must leave it closed.
  const std::string expected = SummaryOf(*rs, dir, nullptr);
  ::testing::internal::CaptureStdout();
  WriteConsoleSummary(rs->params, rs->analysis, rs->config.BbsCall, rs->row, rs->io.WorkFile);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
  EXPECT_EQ(rs->io.WorkFile.state, ChannelState::kClosed);
}

TEST(SummaryTest, SummaryFileGrowsByOneSummaryPerRun) {
  ScratchDir dir;
  auto rs = SwappedBulletin();
  Assign(rs->config.BbsCall, "QQ0AAA");
  // The owner's BBS call brings in the detail block, although the report file has no recipient.
  const std::string one = CrLf(Joined({kHeader1, kHeader2, kRow, ""}, kSwappedDetail));
  AppendSummaryFile(rs->params, rs->analysis, rs->config.BbsCall, rs->row, rs->io.WorkFile);
  EXPECT_EQ(ReadFile(dir.File("MSGSIEVE.RPT")), one);
  AppendSummaryFile(rs->params, rs->analysis, rs->config.BbsCall, rs->row, rs->io.WorkFile);
  EXPECT_EQ(ReadFile(dir.File("MSGSIEVE.RPT")), one + one);

  // An end-of-file mark left by an editor goes before the next summary.
  testing::WriteFile(dir.File("MSGSIEVE.RPT"), "old\r\n\x1a");
  // "old" stays, byte 26 is gone and the new summary starts in its place.
  AppendSummaryFile(rs->params, rs->analysis, rs->config.BbsCall, rs->row, rs->io.WorkFile);
  EXPECT_EQ(ReadFile(dir.File("MSGSIEVE.RPT")), "old\r\n" + one);
}

}  // namespace
}  // namespace msgsieve
