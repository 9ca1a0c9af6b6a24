// Fuzzes the row builder with arbitrary field texts and compares the row
// with one built from the insertion rule directly on std::string: each field
// is inserted into 63 blanks before its position (every intermediate cut to
// 255 characters, the text to 80), then the row is cut to 78.
//
// Input: bytes 0 to 9 give the lengths of the ten fields (modulo 21); the
// fields' characters follow in order.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "reports/report_row.h"

namespace {

// Insert (source, target, index) with a target of capacity 80.
void RefInsert(std::string_view source, std::string& target, long index) {
  std::size_t at = index < 1 ? 0 : static_cast<std::size_t>(index - 1);
  if (at > target.size()) at = target.size();
  std::string joined = (target.substr(0, at) + std::string(source)).substr(0, 255);
  joined = (joined + target.substr(at)).substr(0, 255);
  target = joined.substr(0, 80);
}

// The fields in row order (MailNr, Type, Mark, Size, To, Spare, From, Bid1,
// Bid2, Errors); Spare is never shown. MailNr and Size end before their
// position, the others start at it.
std::string RefRow(const std::string (&f)[10]) {
  struct Place {
    int field;
    long at;
  };
  const Place places[] = {{0, 7 - static_cast<long>(f[0].size())},
                          {1, 8},
                          {2, 9},
                          {3, 17 - static_cast<long>(f[3].size())},
                          {4, 18},
                          {6, 25},
                          {7, 32},
                          {8, 46},
                          {9, 60}};
  std::string text(63, ' ');
  for (const Place& p : places) RefInsert(f[p.field], text, p.at);
  return text.substr(0, 78);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  std::string fields[10];
  std::size_t pos = 10;
  for (int i = 0; i < 10; ++i) {
    std::size_t n = data[i] % 21;
    if (n > size - pos) n = size - pos;
    fields[i].assign(reinterpret_cast<const char*>(data) + pos, n);
    pos += n;
  }
  msgsieve::ReportRow row;
  msgsieve::BoundedString<20>* slots[10] = {&row.MailNr, &row.Type,  &row.Mark, &row.Size,
                                            &row.To,     &row.Spare, &row.From, &row.Bid1,
                                            &row.Bid2,   &row.Errors};
  for (int i = 0; i < 10; ++i) msgsieve::Assign(*slots[i], fields[i]);

  msgsieve::RowText text = msgsieve::BuildRowText(row);
  fuzz::Expect(text.length <= 78, "the row has at most 78 characters", text);
  fuzz::Expect(text.View() == RefRow(fields), "the row follows the insertion rule", text);
  return 0;
}
