// The search for a 7PLUS marker line: a line beginning with " go_7+" or
// " go_text.", anywhere in the message file, header included.
#ifndef MSGSIEVE_ANALYSIS_FIND_SEVEN_PLUS_H_
#define MSGSIEVE_ANALYSIS_FIND_SEVEN_PLUS_H_

#include "analysis/mail_stats.h"
#include "base/text_file.h"

namespace msgsieve {

// Expects work at the start of the message file; sets SevenPlus. The marker
// line, when there is one, is read into line.
void FindSevenPlus(TextFile& work, Text255& line, MailStats& stats);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_FIND_SEVEN_PLUS_H_
