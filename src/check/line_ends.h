// The line ends of a text file, as the configuration reader meets them.
//
// The reader ends a line at a CR (an LF right after it belongs to it); a
// lone LF is an ordinary character, and the byte 26 ends the text. The
// counts tell the three kinds apart up to that 26: CR LF, a CR alone and an
// LF alone. A file of one kind is "CR LF", "CR" or "LF only"; more than one
// kind is mixed (a CR LF file that had a CR added to each line a second time
// shows CR LF and CR).
#ifndef MSGSIEVE_CHECK_LINE_ENDS_H_
#define MSGSIEVE_CHECK_LINE_ENDS_H_

#include <cstdint>
#include <string_view>

namespace msgsieve {

struct LineEndCounts {
  std::int64_t crlf = 0;
  std::int64_t cr = 0;      // a CR not followed by LF
  std::int64_t lf = 0;      // an LF not preceded by CR
  bool pending_cr = false;  // the last byte counted was a CR
  bool ended = false;       // a 26 was seen: nothing after it counts
};

// Counts the line ends in bytes, which go on from the bytes counted before.
void CountLineEnds(LineEndCounts& counts, std::string_view bytes);
// The text is over: a CR at its very end is a CR alone.
void FinishLineEnds(LineEndCounts& counts);

enum class LineEnds : std::uint8_t { kNone, kCrLf, kCr, kLfOnly, kMixed };

LineEnds ClassifyLineEnds(const LineEndCounts& counts);
// "no line end", "CR LF", "CR", "LF only", "mixed".
std::string_view LineEndsName(LineEnds kind);

// Counts the line ends of the file at path; gives 0 or the errno of a failed
// open or read.
int CountFileLineEnds(const char* path, LineEndCounts& counts);

}  // namespace msgsieve

#endif  // MSGSIEVE_CHECK_LINE_ENDS_H_
