/*
 * Checks that a held message looks the same whether its row comes straight from the run state or
 * by way of the log. FillReportRow makes the first row; the other is written by WriteHeldLogRecord
 * and read back by ReadHeldLogRecord. The record's lines carry no labels, so their order gives
 * them meaning and an empty field must keep its line. The last test reads hand-written records to
 * fix how equal BID lines are shown.
 */
#include "reports/held_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/extract_bids.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::CrLf;
using testing::NewRunState;
using testing::ReadFile;
using testing::ScratchDir;

// Writes the record of rs's message to a file and reads it back.
ReportRow RoundTrip(const ScratchDir& dir, RunState& rs, std::string* bytes) {
  TextFile& log = rs.io.WorkFile;
  Bind(log, dir.File("record"));
  // The checks here are EXPECT because ASSERT can only be used in functions that return void.
  EXPECT_EQ(Create(log), kIoOk);
  // Declared outside the call so that the size text is still there while the record is written.
  Text255 size_text;
  EXPECT_EQ(WriteHeldLogRecord(log, MakeHeldLogRecord(rs.params, rs.analysis, rs.row, size_text)),
            kIoOk);
  EXPECT_EQ(Close(log), kIoOk);
  *bytes = ReadFile(dir.File("record"));
  ReportRow read;
  // The channel keeps its file name after Close, so it is opened again without another Bind.
  EXPECT_EQ(OpenRead(log), kIoOk);
  EXPECT_EQ(ReadHeldLogRecord(log, read), kIoOk);
  bool at_end = false;
  // Being at the end shows that the reader took exactly the lines written; one too few or too many
  // would shift every later record in a log.
  EXPECT_EQ(AtEnd(log, &at_end), kIoOk);
  EXPECT_TRUE(at_end);
  EXPECT_EQ(Close(log), kIoOk);
  return read;
}

std::string Row(const ReportRow& row) {
  return std::string(BuildRowText(row).View());
}

// Whatever the BIDs, the row the report run reads from a record is the row
// the filter run's summary showed for the message.
TEST(HeldRecordTest, RecordReadsBackAsTheSummaryRow) {
  // Without a swap the BID lines come from slots 1 and 32, even if one is empty. With a swap they
  // hold the two differing BIDs, and an empty slot between them is passed over: slots 2 and 4 give
  // AAAA and BBBB.
  struct Case {
    const char* what;
    std::vector<std::pair<int, const char*>> slots;
    std::string bid1_line, bid2_line;
  } cases[] = {
      {"no R: line", {}, "", ""},
      {"one BID, no swap", {{1, "4712_QQ9ZZZ"}}, "4712_QQ9ZZZ", ""},
      {"first R: line without a BID", {{2, "4712_QQ9ZZZ"}}, "", ""},
      {"32 R: lines, no swap",
       {{1, "4712_QQ9ZZZ"}, {32, "4712_QQ9ZZZ"}},
       "4712_QQ9ZZZ",
       "4712_QQ9ZZZ"},
      {"32 R: lines, the first without a BID",
       {{2, "4712_QQ9ZZZ"}, {32, "4712_QQ9ZZZ"}},
       "",
       "4712_QQ9ZZZ"},
      {"swap",
       {{1, "4712_QQ9ZZZ"}, {2, "4712_QQ9ZZZ"}, {3, "4712_QQ9YYY"}},
       "4712_QQ9ZZZ",
       "4712_QQ9YYY"},
      {"swap after a line without a BID", {{2, "AAAA"}, {4, "BBBB"}}, "AAAA", "BBBB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    auto rs = NewRunState();
    Assign(rs->params.MailNr, "12346");
    Assign(rs->params.Type, "B23456789012345678901234");
    Assign(rs->params.From, "QQ9ZZZ-15-ABCDEFGHIJKLMNOP");
    Assign(rs->params.To, "ALL");
    rs->analysis.stats.MsgSize = 40000;
    rs->analysis.stats.SevenPlus = true;
    for (const auto& [n, bid] : c.slots) Assign(BidSlot(rs->analysis.bids, n), bid);
    // FindSwap needs the slots filled, and its result must be in place before the row and the
    // record are made.
    rs->analysis.swap = FindSwap(rs->analysis.bids);
    FillReportRow(rs->params, rs->analysis, rs->row);
    // The record takes its last line from the row, so the reasons must be set before RoundTrip.
    Assign(rs->row.Errors, "Garbage, tttt, BID");
    std::string bytes;
    const ReportRow read = RoundTrip(dir, *rs, &bytes);
    // The bytes are checked as well, since matching mistakes in writer and reader would cancel out
    // in the row.
    EXPECT_EQ(bytes,
              CrLf({"12346", "B23456789012345678901234", "D", "40000", "ALL", "",
                    "QQ9ZZZ-15-ABCDEFGHIJKLMNOP", c.bid1_line, c.bid2_line, "Garbage, tttt, BID"}));
    EXPECT_EQ(Row(read), Row(rs->row));
    // Padding in the row text hides the difference between an empty BID and a single blank, so the
    // fields are compared too.
    EXPECT_EQ(read.Bid1.View(), rs->row.Bid1.View());
    EXPECT_EQ(read.Bid2.View(), rs->row.Bid2.View());
    EXPECT_TRUE(read.Spare.Empty());
  }
}

// Records written before BID #1 took the first R: line's BID hold the same
// slot twice without a swap; they read as they always did.
TEST(HeldRecordTest, OldRecordsReadAsBefore) {
  // Two equal BID lines, both empty included, make the reader show BID #2 as one blank: SLOT32
  // twice gives "SLOT32" and " ".
  struct Case {
    const char* bid1;
    const char* bid2;
    const char* shown1;
    const char* shown2;
  } cases[] = {
      {"", "", "", " "},
      {"SLOT32", "SLOT32", "SLOT32", " "},
      {"4712_QQ9ZZZ", "4712_QQ9YYY", "4712_QQ9ZZZ", "4712_QQ9YYY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bid1);
    ScratchDir dir;
    // The file has no start line, as ReadHeldLogRecord reads a record from wherever the channel
    // stands.
    testing::WriteFile(dir.File("log"),
                       CrLf({"1", "B", " ", "10", "ALL", "", "QQ9ZZZ", c.bid1, c.bid2, "BID"}));
    auto log = testing::NewChannel(dir.File("log"));
    ASSERT_EQ(OpenRead(*log), kIoOk);
    ReportRow row;
    ASSERT_EQ(ReadHeldLogRecord(*log, row), kIoOk);
    EXPECT_EQ(row.Bid1.View(), c.shown1);
    EXPECT_EQ(row.Bid2.View(), c.shown2);
    EXPECT_EQ(Close(*log), kIoOk);
  }
}

}  // namespace
}  // namespace msgsieve
