// The header scan: counts the leading R: lines and positions the file at the
// body.
//
// The header block is the run of lines from the first on that begin with
// "R:". After it come the separator line and, when the next line begins with
// "From:", a sender block of that line and one more. The scan leaves the file
// after the sender block when there is one, else at the separator line (after
// a rewind), or at the end of input when it read everything. When it is given
// the R:-line log it also appends the header lines and one empty line to
// "c:\\FBB\\RLINES.TXT".
//
// The scan itself takes one line at a time (TakeHeaderLine), so it can be fed
// text without a file; ScanHeader drives it from a channel.
#ifndef MSGSIEVE_ANALYSIS_SCAN_HEADER_H_
#define MSGSIEVE_ANALYSIS_SCAN_HEADER_H_

#include <cstdint>
#include <string_view>

#include "analysis/mail_stats.h"
#include "base/text_file.h"

namespace msgsieve {

enum class HeaderPhase : std::uint8_t {
  kRLines,      // reading the header block (its first non-R: line is the separator)
  kAfterBlock,  // the separator was read: the next line may open a sender block
  kSender,      // "From:" was read: one more line belongs to the sender block
  kDone,
};

struct HeaderScan {
  HeaderPhase phase = HeaderPhase::kRLines;
  std::int64_t RLineCount = 0;
  // Set when the line after the separator opened no sender block: the body
  // begins at the separator, so the reader must go back to the line after
  // the header block.
  bool body_at_separator = false;
};

// Takes the next line of the message; gives true when the scan wants another
// one. When the input ends first, the scan is complete as it stands.
bool TakeHeaderLine(HeaderScan& scan, std::string_view line);

// Expects work open for reading at the start of the message file; reads
// through line. Sets RLineCount, clears GarbageChars and GarbagePct, and
// sets SevenPlus when one of the lines it reads is a 7PLUS marker line. A
// non-null rlines_log is bound to the R:-line log and gets the header lines.
void ScanHeader(TextFile& work, Text255& line, MailStats& stats, TextFile* rlines_log);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_SCAN_HEADER_H_
