// Opens the message file on WorkFile and takes its size.
//
// The size is the one the open found (the file is only read: a message the
// run may read but not write is judged like any other).
#ifndef MSGSIEVE_ANALYSIS_OPEN_MESSAGE_H_
#define MSGSIEVE_ANALYSIS_OPEN_MESSAGE_H_

#include <string_view>

#include "analysis/mail_stats.h"
#include "base/text_file.h"

namespace msgsieve {

// Binds work to path and leaves it open for reading at the start of the
// message file; sets MsgSize.
void OpenMessage(std::string_view path, TextFile& work, MailStats& stats);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_OPEN_MESSAGE_H_
