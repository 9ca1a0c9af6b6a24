// Hold notices: one message per selected recipient, appended to FBB's import
// file.
//
// Each notice is one import message (reports/import_message.h) from
// BbsCall. A notice names the held message, lists the reasons, carries the
// summary and, when addressed to QQ0AAA, a copy of every line of the held
// message. An empty import path writes to the console.
//
// The notices are written under FBB's import lock (host/run_lock.h), taken
// before the run lock, as the report run takes them: a filter run waits for
// it at most 3 s, and when another program still holds it then, the notices
// are given up with run-time error 032 (the hold stands), after the held-mail
// record.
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
#include "host/run_lock.h"
#include "reports/report_row.h"

namespace msgsieve {

// Takes FBB's import lock for the hold notices of config into lock, when
// there are notices to write to a regular import file; gives the IoCode of
// the take, for SendHoldNotices.
int TakeNoticeLock(const FilterConfig& config, ImportLock& lock);

// The hold notices of a held message: to the configured "HELDMAIL" entries,
// or on the default notice boards to the owner alone (entry 1 of config is
// made that entry); elsewhere none. lock_code is what TakeNoticeLock gave:
// a failure ends the run at once. Releases lock. title is the title FBB gave
// the message, empty when it is not known; the subject names the message
// (reports/notice_subject.h).
void SendHoldNotices(const MessageParams& params, const MessageAnalysis& analysis,
                     FilterConfig& config, int lock_code, ImportLock& lock, ReportRow& row,
                     RunChannels& io, std::string_view title = {});

// Appends the notices for entries[0, count) with "HELDMAIL" to the import
// file of config, through io.WorkFile (the message copy through io.CopyFile
// and io.LineBuffer), journaled in lock when it is held.
void WriteHoldNotices(const MessageParams& params, const MessageAnalysis& analysis,
                      const FilterConfig& config, const NoticeEntry* entries, int count,
                      ReportRow& row, RunChannels& io, const ImportLock& lock = ImportLock{},
                      std::string_view title = {});

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_HOLD_NOTICES_H_
