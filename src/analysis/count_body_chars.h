// Body statistics: counts the characters of the body by class.
//
// The first character is read and counted before the end is tested, so a
// scan that begins at the physical end counts one byte 26 as garbage, and a
// 26 standing as the first character read is counted and passed; any later
// 26 ends the count uncounted. TRun is the length of the run of "t" that
// ends the counted characters, less one; a final line end (CR LF, a lone CR
// or a lone LF as the last characters counted) is disregarded, every other
// line end ends the run.
#ifndef MSGSIEVE_ANALYSIS_COUNT_BODY_CHARS_H_
#define MSGSIEVE_ANALYSIS_COUNT_BODY_CHARS_H_

#include "analysis/mail_stats.h"
#include "base/text_file.h"

namespace msgsieve {

// Expects work where the body begins; leaves it at the end of input. Sets
// the character counters, AllChars and TRun.
void CountBodyChars(TextFile& work, MailStats& stats);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_COUNT_BODY_CHARS_H_
