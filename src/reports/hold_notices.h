// Hold notices: one message per selected recipient, appended to FBB's import
// file.
//
// Each message is framed "SP <to> < <BbsCall>", a subject line, the body and
// "/EX". A notice names the held message, lists the reasons, carries the
// summary and, when addressed to QQ0AAA, a copy of every line of the held
// message. Body lines go through the import escaping of the channel (see
// base/import_escape.h), so message text cannot end the notice early or start
// a message of its own. An empty import path writes to the console.
#ifndef MSGSIEVE_REPORTS_HOLD_NOTICES_H_
#define MSGSIEVE_REPORTS_HOLD_NOTICES_H_

#include <string_view>

#include "analysis/mail_stats.h"
#include "base/io_error.h"
#include "base/text_file.h"
#include "config/filter_config.h"
#include "config/notice_recipients.h"
#include "host/fbb_host.h"
#include "host/message_params.h"
#include "host/run_channels.h"
#include "reports/report_row.h"

namespace msgsieve {

// Writes "SP " + to + " < " + from, then the subject, and puts the channel in
// import mode for the body.
void BeginImportMessage(TextFile& out, std::string_view to, std::string_view from,
                        std::string_view subject, CheckSite site);
// Leaves import mode and writes "/EX".
void EndImportMessage(TextFile& out, CheckSite site);

// The hold notices of a held message: to the configured "HELDMAIL" entries,
// or on the default notice boards to the owner alone (entry 1 of config is
// made that entry); elsewhere none. title is the title FBB gave the message,
// empty when it is not known; the subject names the message
// (reports/notice_subject.h).
void SendHoldNotices(const MessageParams& params, const MessageAnalysis& analysis,
                     FilterConfig& config, ReportRow& row, RunChannels& io,
                     std::string_view title = {});

// Appends the notices for entries[0, count) with "HELDMAIL" to the import
// file of config, through io.WorkFile (the message copy through io.CopyFile
// and io.LineBuffer).
void WriteHoldNotices(const MessageParams& params, const MessageAnalysis& analysis,
                      const FilterConfig& config, const NoticeEntry* entries, int count,
                      ReportRow& row, RunChannels& io, std::string_view title = {});

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_HOLD_NOTICES_H_
