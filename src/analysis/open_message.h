// Opens the message file on WorkFile and takes its size.
//
// The size is taken through a second, separate open for reading and writing,
// so a message file that may only be read fails with code 5.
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
