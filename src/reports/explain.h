// "msgsieve --explain": judges one message with the analysis and the hold
// rules of a filter run and tells a person why, line by line: the message
// and its header, each R: line's BID, every test with the figure behind it
// (garbage against the garbage limit, the t-run, only line ends, one garbage
// character in a private message, the 7PLUS marker line, the swapped BID),
// which rule cleared a hold, the verdict, and what a real run would write
// under the configuration (the owner's files, the held-mail record, the hold
// notices and to whom, its lines on the standard error, the alarm).
//
// It writes no file (the R:-line log stays off), takes no lock and sounds
// nothing. A message file that cannot be read ends it with the run-time
// error a filter run would give.
#ifndef MSGSIEVE_REPORTS_EXPLAIN_H_
#define MSGSIEVE_REPORTS_EXPLAIN_H_

#include "analysis/mail_stats.h"
#include "base/plain_text.h"
#include "config/filter_config.h"
#include "host/message_params.h"
#include "host/run_channels.h"
#include "reports/report_row.h"

namespace msgsieve {

// The records a filter run works on, for one explanation.
struct ExplainRun {
  const MessageParams& params;
  FilterConfig& config;
  MessageAnalysis& analysis;
  ReportRow& row;
  RunChannels& io;  // out writes through io.ReportOut
};

// Gives the exit code a filter run would give: 0 or 3.
int ExplainMessage(ExplainRun& run, PlainOut& out);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_EXPLAIN_H_
