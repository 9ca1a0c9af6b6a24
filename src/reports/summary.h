// The summary of a filter run: the two table header lines, the row, an empty
// line and, for the owner, the detail block with every counter and flag of
// the analysis.
//
// The detail block is written when BbsCall is QQ0AAA, or when the summary is
// part of a hold notice to QQ0AAA. The console gets the summary on every
// filter run; on the owner's BBS it is also appended to "c:\FBB\MSGSIEVE.RPT".
#ifndef MSGSIEVE_REPORTS_SUMMARY_H_
#define MSGSIEVE_REPORTS_SUMMARY_H_

#include <string_view>

#include "analysis/mail_stats.h"
#include "base/io_error.h"
#include "base/text_file.h"
#include "config/filter_config.h"
#include "host/message_params.h"
#include "reports/report_row.h"

namespace msgsieve {

void WriteTableHeader(TextFile& out, CheckSite site);

// The whole summary on out. Fills row first, so that the held-mail log can
// take the reason tags from it. recipient is the entry of the hold notice
// being written, or null; bbs_call is the configured BBS call.
void WriteSummary(const MessageParams& params, const MessageAnalysis& analysis,
                  std::string_view bbs_call, const NoticeEntry* recipient, ReportRow& row,
                  TextFile& out, CheckSite site);

// The summary on the console, and appended to the summary file; both bind
// work anew.
void WriteConsoleSummary(const MessageParams& params, const MessageAnalysis& analysis,
                         std::string_view bbs_call, ReportRow& row, TextFile& work);
void AppendSummaryFile(const MessageParams& params, const MessageAnalysis& analysis,
                       std::string_view bbs_call, ReportRow& row, TextFile& work);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_SUMMARY_H_
