// The one writer of a message in FBB's import file: the hold notices and
// the report run write theirs through it.
//
// A message is the send line "SP " + to + " < " + from, the subject line,
// the body lines and the end line "/EX", each ended by CR LF. Body lines go
// through the channel's import escaping (base/import_escape.h), so that no
// text taken from a message can end it early or start a message of its
// own. A message that follows another writer's last line without its line
// end starts on a line of its own: a CR LF goes before its send line.
//
// Each message goes to the import file as one whole write (base/text_file.h),
// so that a run that fails halfway is cut back; with FBB's import lock held
// (host/run_lock.h) the write is journaled in the lock first, so that a run
// killed during it leaves a message that the next run can prove its own and
// cut off. The message ends where its whole write ends: nothing but this
// writer needs to know its end line.
#ifndef MSGSIEVE_REPORTS_IMPORT_MESSAGE_H_
#define MSGSIEVE_REPORTS_IMPORT_MESSAGE_H_

#include <string_view>

#include "base/io_error.h"
#include "base/text_file.h"
#include "host/run_lock.h"

namespace msgsieve {

// Opens out, bound to the import path, for appending: the file is created
// when it is missing and never emptied. An import of FBB's may delete the
// file between the test and the open: it is then created too (a name with
// wildcards that matched another file is not). *created, when given, tells
// whether the file was missing.
int OpenImportFile(TextFile& out, std::string_view import_path, bool* created = nullptr);

// Begins a message on out (open on the import file): the send line and the
// subject; the channel is then in import mode for the body. lock is FBB's
// import lock of the run; when it is held, the message is journaled in it.
void BeginImportMessage(TextFile& out, const ImportLock& lock, std::string_view to,
                        std::string_view from, std::string_view subject, CheckSite site);

// Ends the message: leaves import mode, writes "/EX" and hands the whole
// message to the file.
void EndImportMessage(TextFile& out, CheckSite site);

// Gives the message up instead: leaves import mode and writes nothing more
// of it. What of it reached the file already is cut back when the journal
// proves it ours (base/whole_write.h); gives true when the file holds none
// of the message, false when part of it stays (then the message must still
// be ended).
bool AbandonImportMessage(TextFile& out, CheckSite site);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_IMPORT_MESSAGE_H_
