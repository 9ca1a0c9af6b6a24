// The body pass: counts the characters of the body by class and, in the
// same loop over each block of the file, looks for the end-of-file mark and
// a 7PLUS marker line, so that the body is read once.
//
// The first character is read and counted before the end is tested, so a
// scan that begins at the physical end counts one byte 26 as garbage, and a
// 26 standing as the first character read is counted and passed; any later
// 26 ends the count uncounted. TRun is the length of the run of "t" that
// ends the counted characters, less one; a final line end (CR LF, a lone CR
// or a lone LF as the last characters counted) is disregarded, every other
// line end ends the run.
//
// The marker search (analysis/find_seven_plus.h) covers what the count
// covers up to the first 26, which ends it even as the first character;
// the header before the body is the header scan's to look at.
#ifndef MSGSIEVE_ANALYSIS_COUNT_BODY_CHARS_H_
#define MSGSIEVE_ANALYSIS_COUNT_BODY_CHARS_H_

#include "analysis/mail_stats.h"
#include "base/text_file.h"

namespace msgsieve {

struct BodyPass {
  // Every well-formed UTF-8 sequence counts as one ordinary character
  // (analysis/utf8_chars.h).
  bool utf8_text = false;
  // Look for a 7PLUS marker line too (the body begins a line), and set
  // SevenPlus when one is found; SevenPlus is left as it is otherwise.
  bool find_marker = false;
};

// Expects work where the body begins; leaves it at the end of input. Sets
// the character counters, AllChars and TRun.
void CountBodyChars(TextFile& work, MailStats& stats, const BodyPass& pass = {});

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_COUNT_BODY_CHARS_H_
