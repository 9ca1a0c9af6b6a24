// The row builder lays out the usual row by placing the fields at their
// columns; it must give exactly what inserting them one by one gives, for
// every mix of field lengths, spilling ones included.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "reports/report_row.h"

namespace msgsieve {
namespace {

// The insertions themselves, without any length limit, cut to 78 at the end.
std::string ByInsertion(const ReportRow& r) {
  std::string t(63, ' ');
  auto insert = [&t](std::string_view f, long at) {
    std::size_t p = at <= 1 ? 0 : static_cast<std::size_t>(at - 1);
    if (p > t.size()) p = t.size();
    t.insert(p, f);
  };
  insert(r.MailNr, 7 - static_cast<long>(r.MailNr.length));
  insert(r.Type, 8);
  insert(r.Mark, 9);
  insert(r.Size, 17 - static_cast<long>(r.Size.length));
  insert(r.To, 18);
  insert(r.From, 25);
  insert(r.Bid1, 32);
  insert(r.Bid2, 46);
  insert(r.Errors, 60);
  return t.substr(0, 78);
}

TEST(RowLayoutTest, PlacingEqualsInserting) {
  std::mt19937 rng(11);
  auto field = [&rng](BoundedString<20>& f, int longest) {
    std::string s(rng() % (longest + 1), 'a');
    for (char& c : s) c = static_cast<char>('A' + rng() % 26);
    Assign(f, s);
  };
  for (int round = 0; round < 20000; ++round) {
    // Mostly lengths around the columns' widths, where the layout changes.
    bool wide = round % 4 == 0;
    ReportRow r;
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
