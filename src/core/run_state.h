// The state of one run, owned by the run driver from start to exit and
// passed by reference to every step.
#ifndef MSGSIEVE_CORE_RUN_STATE_H_
#define MSGSIEVE_CORE_RUN_STATE_H_

#include "analysis/mail_stats.h"
#include "config/filter_config.h"
#include "console/speaker.h"
#include "core/bounded_string.h"
#include "core/command_line.h"
#include "core/text_file.h"
#include "core/verdict.h"
#include "reports/report_row.h"

namespace msgsieve {

struct MessageParams {
  Text255 Path;             // parameter 1: the message file, or "/REPORT"
  Text255 Type;             // parameter 2
  Text255 From;             // parameter 3: the sender
  Text255 Recipient;        // parameter 4 in full
  BoundedString<6> To;      // the first 6 characters of parameter 4
  BoundedString<6> MailNr;  // characters 21 to 26 of parameter 1, less one leading "0"
};

struct RunState {
  CommandLine command_line;
  MessageParams params;
  FilterConfig config;
  MailStats stats;
  BidTable bids;
  SwapResult swap;
  Verdict verdict;
  bool LogRLines = false;
  ReportRow row;
  RowText row_text;
  Text255 LineBuffer;
  TextFile WorkFile;
  TextFile RLinesFile;
  TextFile CopyFile;
  TextFile ReportOut;
  Speaker speaker;
  int run_lock_fd = -1;  // the FBB directory, locked against our other runs
};

}  // namespace msgsieve

#endif  // MSGSIEVE_CORE_RUN_STATE_H_
