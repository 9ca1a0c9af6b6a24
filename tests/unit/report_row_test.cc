/*
 * Checks how one row of the report table comes about, in two stages that meet in a ReportRow.
 * FillReportRow copies the run's parameters and analysis into the row's fields, and BuildRowText
 * lays those fields out as one text of at most 78 characters. The layout is checked twice: against
 * rows written out by hand through Columns, and against ByInsertion, a plain model fed with random
 * fields. Both expect fields to be inserted into 63 blanks, so a field that is too long pushes
 * text to the right and never overwrites it.
 */
#include "reports/report_row.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::NewRunState;

// A row of `length` blanks with each text placed from its column (from 1).
std::string Columns(std::size_t length, const std::vector<std::pair<int, std::string>>& texts) {
  // Each text takes the place of as many blanks, so the row keeps its length as long as the text
  // ends inside it: {2, "12345"} fills columns 2 to 6. Columns start at 1, hence the column - 1
  // for the string index.
  std::string row(length, ' ');
  for (const auto& [column, text] : texts) row.replace(column - 1, text.size(), text);
  return row;
}

// The cases fill this by position, so the order of the members matters. An empty string and " "
// are different inputs: the blank is inserted as a character and makes the row one longer, the
// empty string adds nothing.
struct Fields {
  std::string mail_nr, type, mark, size, to, from, bid1, bid2, errors;
};

ReportRow MakeRow(const Fields& f) {
  ReportRow row;
  Assign(row.MailNr, f.mail_nr);
  Assign(row.Type, f.type);
  Assign(row.Mark, f.mark);
  Assign(row.Size, f.size);
  Assign(row.To, f.to);
  // BuildRowText must leave this field out. With a text in it, a layout that printed it would fail
  // every case.
  Assign(row.Spare, "never shown");
  Assign(row.From, f.from);
  Assign(row.Bid1, f.bid1);
  Assign(row.Bid2, f.bid2);
  Assign(row.Errors, f.errors);
  return row;
}

struct RowCase {
  const char* what;
  Fields fields;
  std::string row;
};

// Numbers are right-aligned by their length: the mail number starts at column 7 minus its length,
// the size at 17 minus its length. So a 7-digit size starts at 10, just behind the mark in column
// 9, while one of 8 digits starts at 9 and pushes the mark to 17. The split sender follows the
// same way: "QQ9ZZZ-15" goes in at 25, then BID #1 at 32, after seven of its characters, and "15"
// ends up behind the BID. Errors start at 60, so 19 characters fit before the cut at 78.
TEST(BuildRowTextTest, FieldsGoIntoBlanksAndSpillPastTheirColumns) {
  // clang-format off
  const RowCase cases[] = {
      {"accepted bulletin",
       {"12345", "B", " ", "2345", "ALL", "QQ9ZZZ", "4711_QQ9ZZZ", " ", " "},
       Columns(78, {{2, "12345"}, {8, "B"}, {13, "2345"}, {18, "ALL"}, {25, "QQ9ZZZ"},
                    {32, "4711_QQ9ZZZ"}})},
      {"held for a swapped BID",
       {"12346", "B", "D", "10240", "ALL", "QQ9ZZZ", "4712_QQ9ZZZ", "4712_QQ9YYY", "BID"},
       Columns(78, {{2, "12346"}, {8, "BD"}, {12, "10240"}, {18, "ALL"}, {25, "QQ9ZZZ"},
                    {32, "4712_QQ9ZZZ"}, {46, "4712_QQ9YYY"}, {60, "BID"}})},
      {"7-character sender runs into BID #1",
       {"1", "B", " ", "100", "ALL", "QQ9ZZZ-", "4713_QQ9ZZZ", " ", " "},
       Columns(78, {{6, "1"}, {8, "B"}, {14, "100"}, {18, "ALL"}, {25, "QQ9ZZZ-4713_QQ9ZZZ"}})},
      {"longer sender is split by BID #1",
       {"1", "B", " ", "100", "ALL", "QQ9ZZZ-15", "4713_QQ9ZZZ", " ", " "},
       Columns(78, {{6, "1"}, {8, "B"}, {14, "100"}, {18, "ALL"}, {25, "QQ9ZZZ-4713_QQ9ZZZ15"}})},
      {"type of two characters is split by the mark",
       {"1", "BX", "D", "100", "ALL", "QQ9ZZZ", "", " ", " "},
       Columns(78, {{6, "1"}, {8, "BDX"}, {14, "100"}, {18, "ALL"}, {25, "QQ9ZZZ"}})},
      {"7-digit size starts right after the mark",
       {"1", "B", "D", "1234567", "ALL", "QQ9ZZZ", "", " ", " "},
       Columns(78, {{6, "1"}, {8, "BD1234567"}, {18, "ALL"}, {25, "QQ9ZZZ"}})},
      {"8-digit size goes in front of the mark",
       {"1", "B", "D", "12345678", "ALL", "QQ9ZZZ", "", " ", " "},
       Columns(78, {{6, "1"}, {8, "B12345678DALL"}, {25, "QQ9ZZZ"}})},
      {"14-character BID #1 meets BID #2",
       {"1", "B", " ", "100", "ALL", "QQ9ZZZ", "ABCDEFGHIJKLMN", "XYZ", " "},
       Columns(78, {{6, "1"}, {8, "B"}, {14, "100"}, {18, "ALL"}, {25, "QQ9ZZZ"},
                    {32, "ABCDEFGHIJKLMNXYZ"}})},
      {"15-character BID #1 is split by BID #2",
       {"1", "B", " ", "100", "ALL", "QQ9ZZZ", "ABCDEFGHIJKLMNO", "XYZ", " "},
       Columns(78, {{6, "1"}, {8, "B"}, {14, "100"}, {18, "ALL"}, {25, "QQ9ZZZ"},
                    {32, "ABCDEFGHIJKLMNXYZO"}})},
      {"20-character errors lose their last character",
       {"1", "B", " ", "100", "ALL", "QQ9ZZZ", "", "", "ABCDEFGHIJKLMNOPQRST"},
       Columns(78, {{6, "1"}, {8, "B"}, {14, "100"}, {18, "ALL"}, {25, "QQ9ZZZ"},
                    {60, "ABCDEFGHIJKLMNOPQRS"}})},
      {"short number stays right-aligned",
       {"12", "B", " ", "5", "ALL", "QQ9ZZZ", "", " ", " "},
       Columns(78, {{5, "12"}, {8, "B"}, {16, "5"}, {18, "ALL"}, {25, "QQ9ZZZ"}})},
      {"all fields empty: the 63 blanks", {}, std::string(63, ' ')},
      {"short fields: 63 plus their lengths", {"7", "B", "", "1", "", "", "", "", ""},
       Columns(66, {{6, "7"}, {8, "B"}, {16, "1"}})},
  };
  // clang-format on
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildRowText(MakeRow(c.fields)).View(), c.row);
  }
}

// Fields are cut at their own capacity, not at the width of their column: the 24-character type
// keeps 20 characters, and the 9-character sender stays whole although BID #1 starts seven columns
// after it. Spilling is left to BuildRowText.
TEST(FillReportRowTest, FillsTheFieldsFromTheRun) {
  auto rs = NewRunState();
  Assign(rs->params.MailNr, "12346");
  Assign(rs->params.Type, "B23456789012345678901234");
  Assign(rs->params.From, "QQ9ZZZ-15");
  Assign(rs->params.To, "ALL");
  rs->analysis.stats.MsgSize = 10240;
  rs->analysis.stats.SevenPlus = true;
  Assign(BidSlot(rs->analysis.bids, 1), "FIRST");
  Assign(BidSlot(rs->analysis.bids, 2), "4712_QQ9ZZZ");
  Assign(BidSlot(rs->analysis.bids, 3), "4712_QQ9YYY");
  // The last two numbers pick the BID slots for the row, here 2 and 3. Slot 1 holds "FIRST" so
  // that a row that ignored the swap would show it.
  rs->analysis.swap = SwapResult{2, 2, 3};
  InitVerdict(rs->analysis.verdict);
  // Set before the fill to show that FillReportRow leaves this field as it finds it.
  Assign(rs->row.Spare, "kept");

  FillReportRow(rs->params, rs->analysis, rs->row);
  const ReportRow& row = rs->row;
  EXPECT_EQ(row.MailNr.View(), "12346");
  EXPECT_EQ(row.Type.View(), "B2345678901234567890");
  EXPECT_EQ(row.Mark.View(), "D");
  EXPECT_EQ(row.Size.View(), "10240");
  EXPECT_EQ(row.To.View(), "ALL");
  EXPECT_EQ(row.Spare.View(), "kept");
  EXPECT_EQ(row.From.View(), "QQ9ZZZ-15");
  EXPECT_EQ(row.Bid1.View(), "4712_QQ9ZZZ");
  EXPECT_EQ(row.Bid2.View(), "4712_QQ9YYY");
  EXPECT_EQ(row.Errors.View(), " ");

  // Without a swap: the first R: line's BID and a blank BID #2.
  rs->analysis.swap = SwapResult{};
  rs->analysis.stats.SevenPlus = false;
  // The same row is filled a second time, so the "D" and the second BID of the first fill have to
  // be overwritten. The mark and BID #2 become one blank, not an empty string, which counts for
  // the layout.
  FillReportRow(rs->params, rs->analysis, rs->row);
  EXPECT_EQ(rs->row.Mark.View(), " ");
  EXPECT_EQ(rs->row.Bid1.View(), "FIRST");
  EXPECT_EQ(rs->row.Bid2.View(), " ");
}

struct TagCase {
  std::vector<std::string> tags;
  std::string errors;
};

// Tags are joined with ", " in the order they were added. The longest result here has 18
// characters: "Garbage, tttt, BID" just fits (7 + 2 + 4 + 2 + 3), "CR+LF" in the third place is
// cut to "CR+", and a fourth tag then adds nothing. Without a tag the field is one blank.
TEST(FillReportRowTest, JoinsTagsAndCutsAtEachStep) {
  const TagCase cases[] = {
      {{}, " "},
      {{"BID"}, "BID"},
      {{"tttt", "BID"}, "tttt, BID"},
      {{"Garbage", "tttt", "BID"}, "Garbage, tttt, BID"},
      {{"Garbage", "tttt", "CR+LF"}, "Garbage, tttt, CR+"},
      {{"Garbage", "tttt", "CR+LF", "BID"}, "Garbage, tttt, CR+"},
  };
  for (const TagCase& c : cases) {
    auto rs = NewRunState();
    InitVerdict(rs->analysis.verdict);
    // Only the tag reaches the Errors field; the reason's text does not. Reasons go in between
    // InitVerdict and FinalizeVerdict, before the row is filled.
    for (const std::string& tag : c.tags) AddHoldReason(rs->analysis.verdict, "text", tag);
    FinalizeVerdict(rs->analysis.verdict);
    FillReportRow(rs->params, rs->analysis, rs->row);
    EXPECT_EQ(rs->row.Errors.View(), c.errors) << c.errors;
  }
}

// The row builder lays out the usual row by placing the fields at their
// columns; it must give exactly what inserting them one by one gives, for
// every mix of field lengths, spilling ones included.

// The insertions themselves, without any length limit, cut to 78 at the end.
std::string ByInsertion(const ReportRow& r) {
  std::string t(63, ' ');
  auto insert = [&t](std::string_view f, long at) {
    // A long right-aligned number asks for a column before the first: 20 characters of mail number
    // give 7 - 20 = -13. Such a field goes to the very front.
    std::size_t p = at <= 1 ? 0 : static_cast<std::size_t>(at - 1);
    if (p > t.size()) p = t.size();
    t.insert(p, f);
  };
  // The order is part of the result. Each column is counted in the row as the earlier insertions
  // left it, so a field that runs past the next column is split there by the next insertion.
  insert(r.MailNr, 7 - static_cast<long>(r.MailNr.length));
  insert(r.Type, 8);
  insert(r.Mark, 9);
  insert(r.Size, 17 - static_cast<long>(r.Size.length));
  insert(r.To, 18);
  insert(r.From, 25);
  insert(r.Bid1, 32);
  insert(r.Bid2, 46);
  insert(r.Errors, 60);
  // Without any field text the row has 63 characters and stays that short; the cut only shortens,
  // it never pads.
  return t.substr(0, 78);
}

TEST(RowLayoutTest, PlacingEqualsInserting) {
  // The fixed seed gives the same rows on every run, so the round number in a failure is enough to
  // find the row again.
  std::mt19937 rng(11);
  auto field = [&rng](BoundedString<20>& f, int longest) {
    // Lengths run from 0 to longest, both included. The letters are random, so text that lands in
    // the wrong place shows up as a difference.
    std::string s(rng() % (longest + 1), 'a');
    for (char& c : s) c = static_cast<char>('A' + rng() % 26);
    Assign(f, s);
  };
  for (int round = 0; round < 20000; ++round) {
    // Mostly lengths around the columns' widths, where the layout changes.
    bool wide = round % 4 == 0;
    ReportRow r;
    // The narrow limits reach just past the point where a field stops fitting: a mail number of 7
    // starts at column 0 and is moved to the front, a size of 9 starts at column 8, before the
    // mark. The wide limit of 20 is the fields' capacity, so Assign cuts nothing.
    field(r.MailNr, wide ? 20 : 7);
    field(r.Type, wide ? 20 : 2);
    field(r.Mark, wide ? 20 : 2);
    field(r.Size, wide ? 20 : 9);
    field(r.To, wide ? 20 : 8);
    field(r.From, wide ? 20 : 8);
    field(r.Bid1, wide ? 20 : 15);
    field(r.Bid2, wide ? 20 : 15);
    field(r.Errors, 20);
    ASSERT_EQ(BuildRowText(r).View(), ByInsertion(r)) << "round " << round;
  }
}

}  // namespace
}  // namespace msgsieve
