// The held-mail log "c:\FBB\HELDLOG.REP": the filter run's append of a
// record, and the date line that starts a log a report run makes. The
// record's lines are those of reports/held_record.h.
#ifndef MSGSIEVE_REPORTS_HELD_LOG_H_
#define MSGSIEVE_REPORTS_HELD_LOG_H_

#include <string_view>

#include "analysis/mail_stats.h"
#include "base/clock.h"
#include "base/io_error.h"
#include "base/text_file.h"
#include "host/message_params.h"
#include "reports/held_record.h"
#include "reports/report_row.h"

namespace msgsieve {

// Appends the record of the message to the log, through work (closed before
// and after). The reason tags come from row.Errors, which WriteSummary fills:
// the summary is written first.
void AppendHeldLog(const MessageParams& params, const MessageAnalysis& analysis,
                   const ReportRow& row, TextFile& work);

// True when the log bound to the closed channel log holds nothing at all or
// only bytes 26: it has lost its start line and counts as missing. The
// channel is closed again; the sites are those of its open, read and close.
bool LogHoldsNothing(TextFile& log, CheckSite open, CheckSite read, CheckSite close);

// Writes "YYYY-MM-DD, HH.MM.SS" of clock and ends the line.
void WriteDateLine(TextFile& out, const ClockReading& clock, CheckSite site);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_HELD_LOG_H_
