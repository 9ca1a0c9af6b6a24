// One record of the held-mail log "c:\FBB\HELDLOG.REP": the filter run's
// writer and the report run's reader in one place, so that the ten lines
// are written and read in the same order.
//
// The log is a start line, then ten lines per held message, oldest first:
// number, type, 7PLUS mark, size, recipient, an empty reserved line,
// sender, BID #1, BID #2 and the reason tags of the summary row. Lines end
// in CR LF; the file keeps every field whole, the reader keeps the first 20
// characters of each line.
//
// BID #1 is the BID the summary row shows: the first of the two differing
// BIDs when a swap was found, else the BID of the first R: line. BID #2 is
// the second of the differing BIDs, or what the last BID slot holds when
// there is no swap (empty unless the message has 32 R: lines or more).
// Logs written before BID #1 took the first R: line's BID hold the same
// slot in both lines when there is no swap; both kinds read alike.
#ifndef MSGSIEVE_REPORTS_HELD_RECORD_H_
#define MSGSIEVE_REPORTS_HELD_RECORD_H_

#include <string_view>

#include "analysis/mail_stats.h"
#include "base/bounded_string.h"
#include "base/text_file.h"
#include "host/message_params.h"
#include "reports/report_row.h"

namespace msgsieve {

inline constexpr int kRecordLines = 10;
// The start line of a log that a filter run creates; a report run starts
// it with its date line instead.
inline constexpr std::string_view kFilterStartLine = "0000-00-00, 00.00.00";

// A record as the filter run writes it, every field whole.
struct HeldLogRecord {
  std::string_view MailNr;
  std::string_view Type;
  std::string_view Mark;
  std::string_view Size;
  std::string_view To;
  std::string_view Spare;
  std::string_view From;
  std::string_view Bid1;
  std::string_view Bid2;
  std::string_view Errors;
};

// The record of a held message; row.Errors holds the reason tags of its
// summary. The fields point into params, analysis, row and size_text, which
// gets the size in decimal.
HeldLogRecord MakeHeldLogRecord(const MessageParams& params, const MessageAnalysis& analysis,
                                const ReportRow& row, Text255& size_text);

// Writes the ten lines of record on log; gives the IoCode of a failure.
int WriteHeldLogRecord(TextFile& log, const HeldLogRecord& record);

// Reads the next ten lines of log into the fields of row, each cut to its
// first 20 characters; lines missing at the end read as empty. BID #2 then
// becomes " " (the summary row's blank) unless both BID lines hold a BID and
// the two differ as read. *whole, when given, tells whether all ten lines
// were there. Gives the IoCode of a failure.
int ReadHeldLogRecord(TextFile& log, ReportRow& row, bool* whole = nullptr);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_HELD_RECORD_H_
