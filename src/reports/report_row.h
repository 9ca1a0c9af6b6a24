// The summary table shared by every report: its two header lines and the row
// builder.
//
// A row is made by inserting the nine shown fields into a text of 63 blanks, each
// before a fixed position, so fields that fit their columns line up under the
// header and longer ones push what follows to the right; the row is then cut
// to 78 characters. Trailing blanks belong to the row.
#ifndef MSGSIEVE_REPORTS_REPORT_ROW_H_
#define MSGSIEVE_REPORTS_REPORT_ROW_H_

#include <string_view>

#include "analysis/mail_stats.h"
#include "base/bounded_string.h"
#include "host/message_params.h"

namespace msgsieve {

inline constexpr std::string_view kTableHeader1 =
    "Mailnr TD Size   To     From   BID #1        BID #2        Error:";
inline constexpr std::string_view kTableHeader2 =
    "====== == ====== ====== ====== ============= ============= ===================";

struct ReportRow {
  BoundedString<20> MailNr;
  BoundedString<20> Type;
  BoundedString<20> Mark;  // "D" for a 7PLUS file, else " "
  BoundedString<20> Size;
  BoundedString<20> To;
  BoundedString<20> Spare;  // never shown
  BoundedString<20> From;
  BoundedString<20> Bid1;
  BoundedString<20> Bid2;
  BoundedString<20> Errors;
};

using RowText = BoundedString<80>;

// Fills the row's fields from the message and its analysis; Spare is left
// unchanged.
void FillReportRow(const MessageParams& params, const MessageAnalysis& analysis, ReportRow& row);

// Builds the row text of at most 78 characters from the row's fields.
RowText BuildRowText(const ReportRow& row);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_REPORT_ROW_H_
