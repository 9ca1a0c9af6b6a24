#include "reports/held_record.h"

#include "base/read_lines.h"

namespace msgsieve {

namespace {

// The ten lines of a record, in the order of the file: the field each line
// is written from and the row field it is read into.
struct RecordLine {
  std::string_view HeldLogRecord::*written;
  BoundedString<20> ReportRow::*read;
};

constexpr RecordLine kLines[kRecordLines] = {
    {&HeldLogRecord::MailNr, &ReportRow::MailNr}, {&HeldLogRecord::Type, &ReportRow::Type},
    {&HeldLogRecord::Mark, &ReportRow::Mark},     {&HeldLogRecord::Size, &ReportRow::Size},
    {&HeldLogRecord::To, &ReportRow::To},         {&HeldLogRecord::Spare, &ReportRow::Spare},
    {&HeldLogRecord::From, &ReportRow::From},     {&HeldLogRecord::Bid1, &ReportRow::Bid1},
    {&HeldLogRecord::Bid2, &ReportRow::Bid2},     {&HeldLogRecord::Errors, &ReportRow::Errors},
};

}  // namespace

HeldLogRecord MakeHeldLogRecord(const MessageParams& p, const MessageAnalysis& a,
                                const ReportRow& row, Text255& size_text) {
  size_text = FormatInt(a.stats.MsgSize);
  const bool swapped = a.swap.SwapAt != 0;
  HeldLogRecord r;
  r.MailNr = p.MailNr;
  r.Type = p.Type;
  r.Mark = a.stats.SevenPlus ? "D" : " ";
  r.Size = size_text;
  r.To = p.To;
  r.Spare = "";
  r.From = p.From;
  r.Bid1 = BidSlot(a.bids, swapped ? a.swap.Bid1Idx : 1);
  r.Bid2 = BidSlot(a.bids, a.swap.Bid2Idx);
  r.Errors = row.Errors;
  return r;
}

int WriteHeldLogRecord(TextFile& log, const HeldLogRecord& record) {
  for (const RecordLine& line : kLines) {
    if (int code = WriteLine(log, record.*line.written)) return code;
  }
  return kIoOk;
}

int ReadHeldLogRecord(TextFile& log, ReportRow& row, bool* whole) {
  LineTarget targets[kRecordLines];
  for (int i = 0; i < kRecordLines; ++i) {
    BoundedString<20>& field = row.*kLines[i].read;
    targets[i] = {field.chars, sizeof field.chars, &field.length};
  }
  int present = 0;
  if (int code = ReadLines(log, targets, kRecordLines, &present)) return code;
  if (whole != nullptr) *whole = present == kRecordLines;
  // A swap has two BIDs; a record without one holds the first R: line's BID
  // and the last slot's (usually empty), or, written before, the same slot
  // twice. Either way the row shows no second BID, as the summary did.
  if (row.Bid1.Empty() || row.Bid2.Empty() || Equal(row.Bid1, row.Bid2)) Assign(row.Bid2, " ");
  return kIoOk;
}

}  // namespace msgsieve
