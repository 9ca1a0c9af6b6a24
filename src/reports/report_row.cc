#include "reports/report_row.h"

#include <cstring>

#include "base/byte_vectors.h"

namespace msgsieve {

void FillReportRow(const MessageParams& p, const MessageAnalysis& a, ReportRow& row) {
  Assign(row.MailNr, p.MailNr);
  Assign(row.Type, p.Type);
  Assign(row.Mark, a.stats.SevenPlus ? "D" : " ");
  Assign(row.Size, Make<10>(FormatInt(a.stats.MsgSize)));
  Assign(row.To, p.To);
  Assign(row.From, p.From);
  const SwapResult& swap = a.swap;
  Assign(row.Bid1, BidSlot(a.bids, swap.SwapAt != 0 ? swap.Bid1Idx : 1));
  Assign(row.Bid2, swap.SwapAt != 0 ? BidSlot(a.bids, swap.Bid2Idx).View() : " ");

  const ErrorList& errors = a.verdict.Errors;
  if (errors.ErrorCount <= 1) {
    Assign(row.Errors, " ");
    return;
  }
  Assign(row.Errors, "");
  for (int k = 2; k <= errors.ErrorCount; ++k) {
    Assign(row.Errors, Concat(Concat(row.Errors, Slot(a.verdict, k).Tag), ", "));
  }
  Remove(row.Errors, row.Errors.length - 1, 2);
}

namespace {

constexpr std::size_t kRowLength = 78;
constexpr std::size_t kTemplateBlanks = 63;
constexpr long kLastFieldAt = 60;  // the position of the reason tags

struct Placed {
  const BoundedString<20>* text;
  long at;  // insertion position, from 1
};

// The fields in insertion order, each with its position.
void FieldsInOrder(const ReportRow& row, Placed (&fields)[9]) {
  fields[0] = {&row.MailNr, 7 - static_cast<long>(row.MailNr.length)};
  fields[1] = {&row.Type, 8};
  fields[2] = {&row.Mark, 9};
  fields[3] = {&row.Size, 17 - static_cast<long>(row.Size.length)};
  fields[4] = {&row.To, 18};
  fields[5] = {&row.From, 25};
  fields[6] = {&row.Bid1, 32};
  fields[7] = {&row.Bid2, 46};
  fields[8] = {&row.Errors, kLastFieldAt};
}

// Puts the n first bytes of field at out, which has room for 16 bytes at
// least; the bytes of those 16 after the field may become blanks.
inline void PutField(char* out, const BoundedString<20>& field, std::size_t n) {
#if MSGSIEVE_BYTE_VECTORS
  static_assert(sizeof field.chars >= kVectorBytes, "a field is read 16 bytes at a time");
  if (n <= kVectorBytes) {
    // One block: the field's bytes, blanks in the lanes past them.
    const Bytes lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const Bytes keep = (Bytes)(lane < static_cast<unsigned char>(n));
    const Bytes v = (LoadBytes(field.chars) & keep) | (SplatBytes(' ') & ~keep);
    std::memcpy(out, &v, sizeof v);
    return;
  }
#endif
  std::memcpy(out, field.chars, n);
}

}  // namespace

RowText BuildRowText(const ReportRow& row) {
  Placed fields[9];
  FieldsInOrder(row, fields);
  RowText text;
  // When no field reaches past the next one's position (the usual row),
  // every insertion leaves the fields before it in place: each field stands
  // at its position, blanks everywhere else, and the row is as long as the
  // blanks and the fields together, cut to 78.
  bool in_place = fields[0].at >= 1;
  std::size_t total = kTemplateBlanks;
  for (int k = 0; k < 9; ++k) {
    total += fields[k].text->length;
    if (k < 8 && fields[k].at + static_cast<long>(fields[k].text->length) > fields[k + 1].at) {
      in_place = false;
    }
  }
  if (in_place) {
    // Fields go in from left to right, so the blanks a field's block puts
    // after it are where the next field or the blanks between them go.
    // Every field starts inside the row (at 60 at the most, the row being
    // 63 long at the least), and its block inside the text.
    static_assert(kLastFieldAt <= kTemplateBlanks, "every field starts inside the row");
    static_assert(kLastFieldAt - 1 + 16 <= sizeof text.chars, "room for the last field's block");
    const std::size_t length = total < kRowLength ? total : kRowLength;
    std::memset(text.chars, ' ', sizeof text.chars);
    for (const Placed& f : fields) {
      const std::size_t from = static_cast<std::size_t>(f.at - 1);
      const std::size_t room = length - from;
      PutField(text.chars + from, *f.text, f.text->length < room ? f.text->length : room);
    }
    text.length = static_cast<unsigned char>(length);
    return text;
  }
  // Otherwise the insertions themselves, into a text of 63 blanks.
  Assign(text, std::string_view("                                                               "));
  for (const Placed& f : fields) Insert(f.text->View(), text, f.at);
  Remove(text, kRowLength + 1, 100);
  return text;
}

}  // namespace msgsieve
