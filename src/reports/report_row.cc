#include "reports/report_row.h"

#include "core/run_state.h"

namespace msgsieve {

void FillReportRow(RunState& rs) {
  ReportRow& row = rs.row;
  Assign(row.MailNr, rs.params.MailNr);
  Assign(row.Type, rs.params.Type);
  Assign(row.Mark, rs.stats.SevenPlus ? "D" : " ");
  Assign(row.Size, Make<10>(FormatInt(rs.stats.MsgSize)));
  Assign(row.To, rs.params.To);
  Assign(row.From, rs.params.From);
  const SwapResult& swap = rs.swap;
  Assign(row.Bid1, BidSlot(rs.bids, swap.SwapAt != 0 ? swap.Bid1Idx : 1));
  Assign(row.Bid2, swap.SwapAt != 0 ? BidSlot(rs.bids, swap.Bid2Idx).View() : " ");

  const ErrorList& errors = rs.verdict.Errors;
  if (errors.ErrorCount <= 1) {
    Assign(row.Errors, " ");
    return;
  }
  Assign(row.Errors, "");
  for (int k = 2; k <= errors.ErrorCount; ++k) {
    Assign(row.Errors, Concat(Concat(row.Errors, Slot(rs.verdict, k).Tag), ", "));
  }
  Remove(row.Errors, row.Errors.length - 1, 2);
}

RowText BuildRowText(const ReportRow& row) {
  RowText text;
  Assign(text, std::string_view("                                                               "));
  Insert(row.MailNr, text, 7 - static_cast<long>(row.MailNr.length));
  Insert(row.Type, text, 8);
  Insert(row.Mark, text, 9);
  Insert(row.Size, text, 17 - static_cast<long>(row.Size.length));
  Insert(row.To, text, 18);
  Insert(row.From, text, 25);
  Insert(row.Bid1, text, 32);
  Insert(row.Bid2, text, 46);
  Insert(row.Errors, text, 60);
  Remove(text, 79, 100);
  return text;
}

}  // namespace msgsieve
