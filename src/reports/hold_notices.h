// Hold notices: one message per selected recipient, appended to FBB's import
// file.
//
// Each message is framed "SP <to> < <BbsCall>", a subject line, the body and
// "/EX". A notice names the held message, lists the reasons, carries the
// summary and, when addressed to QQ0AAA, a copy of every line of the held
// message. Body lines go through the import escaping of the channel (see
// core/import_escape.h), so message text cannot end the notice early or start
// a message of its own. An empty import path writes to the standard output.
#ifndef MSGSIEVE_REPORTS_HOLD_NOTICES_H_
#define MSGSIEVE_REPORTS_HOLD_NOTICES_H_

#include <string_view>

#include "core/io_error.h"

namespace msgsieve {

struct RunState;
struct TextFile;
struct NoticeEntry;

// Writes "SP " + to + " < " + from, then the subject, and puts the channel in
// import mode for the body.
void BeginImportMessage(TextFile& out, std::string_view to, std::string_view from,
                        std::string_view subject, CheckSite site);
// Leaves import mode and writes "/EX".
void EndImportMessage(TextFile& out, CheckSite site);

// Lines 1 to 7 of one notice: framing, subject, banner, reasons.
void WriteNoticeHead(RunState& rs, TextFile& out, const NoticeEntry& entry);

// Appends the notices for entries[0, count) with "HELDMAIL" to ImportPath.
void WriteHoldNotices(RunState& rs, const NoticeEntry* entries, int count);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_HOLD_NOTICES_H_
